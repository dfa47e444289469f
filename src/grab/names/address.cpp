#include "grab/names/address.h"

#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// "scheme://" at the start of the address.
bool HasScheme(const Text& address) {
  const std::string_view text = address.view();
  const std::size_t colon = text.find(':');
  return BeginsWithScheme(text) && text.substr(colon, 3) == "://";
}

}  // namespace

Text WithDefaultScheme(const Text& address) {
  if (address.empty() || HasScheme(address)) return address;
  return ConcatText("http://", address);
}

Text DeriveSiteRoot(const Text& address) {
  Text scheme = "http://";
  Text rest = address;
  if (FindText(address, "https://", true) == 1) {
    scheme = "https://";
    rest = RightPart(address, TextLength(address) - TextLength(scheme));
  }
  rest = ReplaceText(rest, "http://", "", false);
  const int slash = FindText(rest, "/", false);
  if (slash != -1) rest = LeftPart(rest, slash - 1);
  return ConcatText(scheme, rest);
}

bool BeginsWithScheme(std::string_view value) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!ascii::IsAlpha(value[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = value[i];
    if (!ascii::IsAlnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

Text LinkPath(const Text& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : path.view()) {
    if (std::string_view(" #?%\"'&<>()").find(c) != std::string_view::npos) {
      link += '%';
      // Writes the high nibble, then the low nibble, in upper-case hex: a space (0x20) becomes
      // "%20"; "%" is in the set too, so an existing escape becomes "%25" plus its digits.
      link += kHex[static_cast<unsigned char>(c) >> 4];
      link += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      link += c;
    }
  }
  return Text::FromBytesUpToZero(link);
}

}  // namespace lumivex
