/*
 * Turns a page address into the file name a batch saves it under: the address's local document
 * name, or its host's when the path names neither file nor folder, tagged with a short hash of the
 * whole address.
 */
#include "batch/page_name.h"

#include "grab/names/resolve.h"
#include "grab/names/short_hash.h"

namespace lumivex::batch {

Text PageFileName(const Text& address) {
  const Text forNaming = AddressForNaming(address);
  Text local = LocalName(forNaming, NameKind::document, CodePage::Utf8);
  if (FileSegment(forNaming).empty() && ParentSegment(forNaming).empty()) {
    // "http://host:8080/": the host names the page ("host_8080.html").
    const std::string_view url = forNaming.view();
    const std::size_t start = url.find("//") == std::string_view::npos ? 0 : url.find("//") + 2;
    const std::string_view host = url.substr(start, url.find_first_of("/?#", start) - start);
    local = LocalName(ConcatText("http://h/", Text::FromBytesUpToZero(host)), NameKind::document, CodePage::Utf8);
  }
  // The hash is of the address as given, not of forNaming.
  return TaggedName(local, ShortHash(address.view()), CodePage::Utf8);
}

}  // namespace lumivex::batch
