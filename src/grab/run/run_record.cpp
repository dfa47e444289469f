#include "grab/run/run_record.h"

#include "grab/names/address.h"
#include "grab/names/address_key.h"

namespace lumivex {

const AddressOutcome* RunRecord::OutcomeFor(const SavedDocument& document,
                                            const ReferenceSite& site) const {
  const Text url = ResolveUrl(Text::FromBytesUpToZero(site.written), document.base);
  const auto found = outcomes.find(AddressKey(url.view()));
  return found == outcomes.end() ? nullptr : &found->second;
}

void RunRecord::RecordSaved(const std::string& key, const Text& reference, std::uint64_t bytes,
                            const Text& dataFolderName, const Text& localName) {
  ++savedFiles;
  bytesSaved += bytes;
  entryList.Append(reference);
  outcomes[key] = {true, ConcatText(LinkPath(dataFolderName), localName), localName};
}

void RunRecord::RecordFailed(const Text& url, const Text& reason) {
  ++failures;
  failedList.push_back({url, reason});
}

}  // namespace lumivex
