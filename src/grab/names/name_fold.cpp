#include "grab/names/name_fold.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>

#include "grab/names/canonical_decomposition.h"
#include "primitives/text/ascii.h"
#include "primitives/text/char_units.h"
#include "primitives/text/code_points.h"

namespace lumivex {
namespace {

// The C library's Unicode character classes and case mappings (Debian's
// libc-bin always installs this locale); ASCII folding alone without it.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

char32_t DecodeUtf8(std::string_view unit) {
  const auto byte = [&](std::size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(unit[at])); };
  switch (unit.size()) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// A byte that forms no character rides along as a value above Unicode's
// range, so that it neither decomposes nor moves and is written back as it was.
constexpr char32_t kLoneByteBase = 0x110000;

// Each character mapped to upper case and back to lower case: "ς" and "σ"
// both become "σ", the Kelvin sign becomes "k", as a file system's table of
// capitals would take them for one. Then each is canonically decomposed and
// the combining marks put in canonical order, so that "é" as one character
// and "e" + U+0301 fold alike, as a file system that normalises names (or a
// browser showing either) takes them for one.
std::string FoldUtf8(std::string_view text) {
  const locale_t locale = UnicodeLocale();
  std::u32string decomposed;
  decomposed.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t unit = units::Utf8UnitLength(text, at);
    const auto lead = static_cast<unsigned char>(text[at]);
    if (unit == 1) {
      decomposed += lead < 0x80 ? static_cast<char32_t>(ascii::Lower(text[at])) : kLoneByteBase + lead;
    } else {
      auto c = static_cast<wint_t>(DecodeUtf8(text.substr(at, unit)));
      if (locale != static_cast<locale_t>(0)) c = towlower_l(towupper_l(c, locale), locale);
      AppendCanonicalDecomposition(static_cast<char32_t>(c), decomposed);
    }
    at += unit;
  }
  PutMarksInCanonicalOrder(decomposed);
  std::string folded;
  folded.reserve(text.size() + text.size() / 2);
  for (const char32_t c : decomposed) {
    if (c >= kLoneByteBase) {
      folded += static_cast<char>(c - kLoneByteBase);
    } else {
      AppendUtf8(folded, c);
    }
  }
  return folded;
}

// A GBK text in UTF-8; a byte that starts no GBK character is kept as it is.
std::string GbkToUtf8(std::string_view text) {
  const iconv_t converter = iconv_open("UTF-8", "GBK");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outAt = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outAt - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += *in;  // no GBK character starts here
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

std::string FoldedName(std::string_view name, CodePage charset) {
  if (std::all_of(name.begin(), name.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
    return ascii::Lowered(name);
  }
  return FoldUtf8(charset == CodePage::DoubleByte ? GbkToUtf8(name) : std::string(name));
}

}  // namespace lumivex
