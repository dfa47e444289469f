#include "ui/address_input.h"

#include <string_view>

#include "primitives/text/ascii.h"

namespace lumivex::ui {
namespace {

// The length of a leading "http://" or "https://", letter case ignored; 0 when
// there is none.
std::size_t WebSchemeLength(std::string_view address) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (ascii::StartsWithIgnoringCase(address, scheme)) return scheme.size();
  }
  return 0;
}

}  // namespace

Text WithoutDoubledScheme(const Text& address) {
  std::string_view rest = address.view();
  for (std::size_t outer = WebSchemeLength(rest); outer > 0; outer = WebSchemeLength(rest)) {
    const std::string_view inner = rest.substr(outer);
    if (WebSchemeLength(inner) == 0) break;
    rest = inner;
  }
  return Text::FromBytesUpToZero(rest);
}

}  // namespace lumivex::ui
