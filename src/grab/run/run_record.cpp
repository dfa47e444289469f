/*
 * Keeps one run's record of what it saved and what failed: counters and lists that the summary and
 * progress read, an outcome per address key that link rewriting looks up, and the page's module
 * and runtime findings. The sites of framed documents are scanned again from their files on demand
 * rather than kept.
 */
#include "grab/run/run_record.h"

#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

// Adds each module limit count of one finding into the run's totals.
void AddLimits(ModuleLimits& total, const ModuleLimits& found) {
  total.computedImports += found.computedImports;
  total.dataFetches += found.dataFetches;
  total.attributeImports += found.attributeImports;
  total.moduleWorkers += found.moduleWorkers;
  total.unsaved += found.unsaved;
  total.unreadable += found.unreadable;
}

}  // namespace

Sites FramedDocumentSites(const SavedDocument& document, std::string_view text, int pauseMs) {
  // The document's own charset goes to the scan, so its references are read as the page's would
  // be.
  return CollectPageReferences(ScanPage(text), ScanContext{.pauseMs = pauseMs, .charset = document.base.charset});
}

Sites FramedDocumentSites(const SavedDocument& document) {
  const Bytes text = ReadWholeFile(document.path);
  return FramedDocumentSites(document, text.view());
}

const AddressOutcome* RunRecord::OutcomeFor(const SavedDocument& document,
                                            const ReferenceSite& site) const {
  // The site's written text is resolved against the document's base, so a relative reference finds
  // the same key that RecordSaved stored under.
  const Text url = ResolveUrl(Text::FromBytesUpToZero(site.written), document.base);
  const auto found = outcomes_.find(AddressKey(url.view()));
  return found == outcomes_.end() ? nullptr : &found->second;
}

void RunRecord::RecordPageSaved(std::uint64_t bytes) {
  // The counts are set, not added to: the page is the run's first saved file, so this must come
  // before any RecordSaved or their counts are lost.
  savedFiles_ = 1;
  bytesSaved_ = bytes;
}

void RunRecord::RecordPageFailed(const Text& url, const Text& reason) {
  failures_ = 1;
  failedList_.push_back({url, reason});
}

// The byte total stays as it was; only the saved count drops to zero, and the failure count grows
// by one.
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
  // A later record of the same key overwrites the earlier outcome. The page links through the data
  // folder, while a stylesheet, which lies in that folder, links by the local name alone.
  outcomes_[key] = {true, ConcatText(LinkPath(dataFolderName), localName), localName};
}

void RunRecord::RecordStylesheetSaved(const Text& reference, SavedDocument stylesheet) {
  stylesheetList_.Append(reference);
  stylesheets_.push_back(std::move(stylesheet));
}

void RunRecord::RecordFailed(const Text& url, const Text& reason) {
  ++failures_;
  failedList_.push_back({url, reason});
}

void RunRecord::RecordNotFetched() { ++failures_; }

void RunRecord::RecordPlanned(int count) { plannedFiles_ += count; }

void RunRecord::RecordPageAddress(const std::string& key, const Text& fileName) {
  // A stylesheet lies one folder below the page, so it reaches the page with "../" before the file
  // name; the page itself links the bare name (each after LinkPath).
  outcomes_[key] = {true, LinkPath(fileName), ConcatText("../", LinkPath(fileName))};
}

void RunRecord::RecordFramedDocumentSaved(SavedDocument document) { documents_.push_back(std::move(document)); }

void RunRecord::RecordPageRan(const std::vector<RuntimeRequest>& requests) {
  for (const RuntimeRequest& request : requests) {
    // Only data requests are kept. The discovered flag is set even when the list is empty, since
    // the page did run.
    if (request.kind == RuntimeKind::Data) runtime_.dataKeys.insert(AddressKey(request.url.view()));
  }
  runtime_.discovered = true;
}

void RunRecord::RecordPageModules(ModuleRecord page) {
  modules_.pageParts = std::move(page.pageParts);
  modules_.pageImports = std::move(page.pageImports);
  modules_.pageHasModules = page.pageHasModules;
  AddLimits(modules_.limits, page.limits);
}

void RunRecord::RecordModuleReference(const ReferenceSite& site, const PageBase& base) {
  // Sites that are not modules, and written text holding a control byte, add no key.
  if (!site.module || HasControlByte(site.written)) return;
  modules_.keys.insert(AddressKey(ResolveUrl(Text::FromBytesUpToZero(site.written), base).view()));
}

void RunRecord::RecordModuleSaved(SavedModule module, const ModuleLimits& found,
                                  const std::vector<ModuleImport>& imports) {
  AddLimits(modules_.limits, found);
  for (const ModuleImport& import : imports) RecordModuleReference(import.site, import.base);
  // The index is taken before push_back, so it is the new module's position; emplace leaves the
  // first index of a key already present.
  modules_.savedIndex.emplace(module.key, modules_.saved.size());
  modules_.saved.push_back(std::move(module));
}

void RunRecord::RecordModuleNotSaved() { ++modules_.limits.unsaved; }

void RunRecord::RecordDataFilesNamed(int count) { modules_.limits.dataFetches += count; }

void RunRecord::RecordModuleFileFound(ModuleFileString file) { modules_.files.push_back(std::move(file)); }

}  // namespace lumivex
