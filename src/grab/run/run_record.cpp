#include "grab/run/run_record.h"

#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "primitives/files/files.h"

namespace lumivex {

Sites FramedDocumentSites(const SavedDocument& document, std::string_view text, int pauseMs) {
  return CollectPageReferences(ScanPage(text), ScanContext{.pauseMs = pauseMs, .charset = document.base.charset});
}

Sites FramedDocumentSites(const SavedDocument& document) {
  const Bytes text = ReadWholeFile(document.path);
  return FramedDocumentSites(document, text.view());
}

const AddressOutcome* RunRecord::OutcomeFor(const SavedDocument& document,
                                            const ReferenceSite& site) const {
  const Text url = ResolveUrl(Text::FromBytesUpToZero(site.written), document.base);
  const auto found = outcomes.find(AddressKey(url.view()));
  return found == outcomes.end() ? nullptr : &found->second;
}

void RunRecord::RecordPageSaved(std::uint64_t bytes) {
  savedFiles_ = 1;
  bytesSaved_ = bytes;
}

void RunRecord::RecordPageFailed(const Text& url, const Text& reason) {
  failures_ = 1;
  failedList_.push_back({url, reason});
}

void RunRecord::RecordCopyNotCommitted() {
  savedFiles_ = 0;
  ++failures_;
}

void RunRecord::RecordCopyDiscarded() { savedFiles_ = 0; }

void RunRecord::RecordSaved(const std::string& key, const Text& reference, std::uint64_t bytes,
                            const Text& dataFolderName, const Text& localName) {
  ++savedFiles_;
  bytesSaved_ += bytes;
  entryList_.Append(reference);
  outcomes[key] = {true, ConcatText(LinkPath(dataFolderName), localName), localName};
}

void RunRecord::RecordStylesheetSaved(const Text& reference, SavedDocument stylesheet) {
  stylesheetList_.Append(reference);
  stylesheets.push_back(std::move(stylesheet));
}

void RunRecord::RecordFailed(const Text& url, const Text& reason) {
  ++failures_;
  failedList_.push_back({url, reason});
}

void RunRecord::RecordNotFetched() { ++failures_; }

void RunRecord::RecordPlanned(int count) { plannedFiles_ += count; }

}  // namespace lumivex
