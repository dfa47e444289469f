/*
 * Builds the comparison key of an absolute address: SplitFragment drops the fragment, then
 * everything up to the end of the host is lower-cased.
 */
#include "grab/names/address_key.h"

#include "primitives/text/ascii.h"

namespace lumivex {

WithFragment SplitFragment(std::string_view reference) {
  const std::size_t hash = reference.find('#');
  if (hash == std::string_view::npos) return {reference, {}};
  return {reference.substr(0, hash), reference.substr(hash)};
}

std::string AddressKey(std::string_view absoluteUrl) {
  std::string key(SplitFragment(absoluteUrl).address);
  const std::size_t schemeEnd = key.find("://");
  if (schemeEnd == std::string::npos) return key;
  std::size_t hostEnd = key.find_first_of("/?", schemeEnd + 3);
  if (hostEnd == std::string::npos) hostEnd = key.size();
  for (std::size_t i = 0; i < hostEnd; ++i) {
    key[i] = ascii::Lower(key[i]);
  }
  return key;
}

}  // namespace lumivex
