/*
 * Looks up the recorded outcome of the address that a document's reference names.
 */
#include "grab/download/run_record.h"

#include "grab/names/address_key.h"

namespace lumivex {

const AddressOutcome* RunRecord::OutcomeFor(const SavedDocument& document,
                                            const ReferenceSite& site) const {
  // Resolved against the document's base first, since outcomes are keyed by the AddressKey of a
  // resolved address.
  const Text url = ResolveUrl(Text::FromBytesUpToZero(site.written), document.base);
  const auto found = outcomes.find(AddressKey(url.view()));
  return found == outcomes.end() ? nullptr : &found->second;
}

}  // namespace lumivex
