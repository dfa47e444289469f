// The flat file name a resource is saved and linked under.
#include <string>
#include <string_view>

#include "grab/names/resolve.h"
#include "primitives/char_units.h"

namespace lumivex {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

// Bytes that a file system refuses or that a link would read as a path,
// scheme, query or fragment.
bool IsUnsafeByte(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  return std::string_view("\\/:*?\"<>|#%").find(static_cast<char>(byte)) != std::string_view::npos;
}

// Every unsafe one-byte unit becomes "_". Units of several bytes stay whole,
// so a double-byte character whose second byte is "\" is not split; but a "/"
// is a folder separator to the file system whatever the code page says, so it
// goes even as the second byte of a unit.
std::string WithSafeBytes(std::string_view name) {
  const CodePage page = CurrentCodePage();
  std::string safe;
  safe.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t unit = units::UnitLength(page, name, at);
    if (unit == 1 && IsUnsafeByte(units::ByteAt(name, at))) {
      safe += '_';
    } else {
      safe.append(name.substr(at, unit));
    }
    at += unit;
  }
  for (char& byte : safe) {
    if (byte == '/') byte = '_';
  }
  return safe;
}

// The longest run of whole units from the start of `text` within `limit` bytes.
std::string_view WholeUnitsWithin(std::string_view text, std::size_t limit) {
  const CodePage page = CurrentCodePage();
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t unit = units::UnitLength(page, text, end);
    if (end + unit > limit) break;
    end += unit;
  }
  return text.substr(0, end);
}

// Where the last "." that starts a unit stands; npos when there is none.
std::size_t LastDot(std::string_view text) {
  const CodePage page = CurrentCodePage();
  std::size_t dot = std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += units::UnitLength(page, text, at)) {
    if (text[at] == '.') dot = at;
  }
  return dot;
}

// A long name loses bytes just before its last ".", so that it keeps its
// extension; a name with no usable extension is cut at the end.
std::string Shortened(const std::string& name) {
  if (name.size() <= kMaxNameBytes) return name;
  const std::size_t dot = LastDot(name);
  if (dot != std::string::npos && dot > 0 && name.size() - dot < kMaxNameBytes) {
    const std::string_view extension = std::string_view(name).substr(dot);
    const std::string_view stem = std::string_view(name).substr(0, dot);
    return std::string(WholeUnitsWithin(stem, kMaxNameBytes - extension.size())) +
           std::string(extension);
  }
  return std::string(WholeUnitsWithin(name, kMaxNameBytes));
}

}  // namespace

// The name is made safe before it is shortened, so the replacements cannot
// make it longer than the limit; a name of dots alone would name a folder.
Text LocalName(const Text& resolvedUrl) {
  std::string name =
      Shortened(WithSafeBytes(ConcatText(ParentSegment(resolvedUrl), FileSegment(resolvedUrl)).view()));
  if (name == "." || name == "..") name.assign(name.size(), '_');
  return Text::FromBytesUpToZero(name);
}

}  // namespace lumivex
