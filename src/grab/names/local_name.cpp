// The flat file name a resource is saved and linked under.
#include <array>
#include <string>
#include <string_view>

#include "grab/names/resolve.h"
#include "grab/names/short_hash.h"
#include "primitives/text/ascii.h"
#include "primitives/text/char_units.h"

namespace lumivex {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
// What follows the last "." is kept through a cut only when it is this short:
// a longer one is no file type but the tail of a query or a path.
constexpr std::size_t kMaxExtensionBytes = 32;

// Bytes that a file system refuses or that a link would read as a path,
// scheme, query or fragment.
// "&", "'", brackets and the space are safe on disk but not inside a link
// written into an attribute or a bare url(), so they go too.
bool IsUnsafeByte(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  return std::string_view("\\/:*?\"<>|#%&'() ").find(static_cast<char>(byte)) != std::string_view::npos;
}

// Every unsafe one-byte unit becomes "_". Units of several bytes stay whole,
// so a double-byte character whose second byte is "\" is not split; but a "/"
// is a folder separator to the file system whatever the code page says, so it
// goes even as the second byte of a unit.
std::string WithSafeBytes(std::string_view name, CodePage page) {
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
std::string_view WholeUnitsWithin(std::string_view text, std::size_t limit, CodePage page) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t unit = units::UnitLength(page, text, end);
    if (end + unit > limit) break;
    end += unit;
  }
  return text.substr(0, end);
}

// Where the last "." stands; npos when there is none. A "." is never part of
// a character of several bytes, in UTF-8 or in GBK (whose second bytes are
// 0x40 and above), so the bytes are searched as they are.
std::size_t LastDot(std::string_view text) { return text.rfind('.'); }

// A long name loses bytes just before its last ".", so that it keeps its
// extension; a name with no usable extension is cut at the end.
std::string Shortened(const std::string& name, std::size_t limit, CodePage page) {
  if (name.size() <= limit) return name;
  const std::size_t dot = LastDot(name);
  if (dot != std::string::npos && dot > 0 && name.size() - dot < limit) {
    const std::string_view extension = std::string_view(name).substr(dot);
    const std::string_view stem = std::string_view(name).substr(0, dot);
    return std::string(WholeUnitsWithin(stem, limit - extension.size(), page)) + std::string(extension);
  }
  return std::string(WholeUnitsWithin(name, limit, page));
}

// A name over the limit keeps its start and its extension and ends in "-"
// and the short hash of its address before that extension, so two long
// addresses that share their first 180 bytes still get different names, and
// every run gives the same one.
std::string WithinLimit(const std::string& name, std::string_view address, CodePage page) {
  if (name.size() <= kMaxNameBytes) return name;
  const std::string tail = "-" + ShortHash(address);
  const std::size_t dot = LastDot(name);
  std::string_view extension;
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxExtensionBytes) {
    extension = std::string_view(name).substr(dot);
  }
  const std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
  return std::string(WholeUnitsWithin(stem, kMaxNameBytes - tail.size() - extension.size(), page)) + tail +
         std::string(extension);
}

// Where the extension of a file segment begins (its last "." that is not the
// first byte); the end when it has none.
std::size_t ExtensionStart(std::string_view file) {
  const std::size_t dot = LastDot(file);
  return dot == std::string_view::npos || dot == 0 ? file.size() : dot;
}

// The extension the kind must end in (for a resource, `ending`), appended
// after the address's own (".php" + ".css") when the name does not end in it,
// letter case ignored.
void EndInExtensionOfKind(std::string& name, NameKind kind, std::string_view ending) {
  const std::string_view required = kind == NameKind::stylesheet ? ".css"
                                     : kind == NameKind::document ? ".html"
                                                                  : ending;
  if (required.empty()) return;
  if (!ascii::EndsWithIgnoringCase(name, required)) name.append(required);
  // The extension alone is a hidden file with no name before its extension.
  if (name.size() == required.size()) name.insert(0, "_");
}

// A name whose part before its first "." is a device name of Windows (CON,
// PRN, AUX, NUL, COM0-9, LPT0-9, any case, any extension) cannot be created
// there; "_" in front makes it an ordinary name.
bool NamesADevice(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  for (char& byte : base) byte = ascii::Upper(byte);
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : kPlain) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && ascii::IsDigit(base[3]);
}

}  // namespace

// Made of the last folder and the file name of the path; the query, made
// safe, goes before the extension so that the file keeps its type
// ("css/app.css?v=3" → "cssapp_v=3.css"); the fragment is no part of the name.
// The name is made safe before it is cut, so the replacements cannot make it
// longer than the limit; a name of dots alone would name a folder.
Text LocalName(const Text& resolvedUrl, NameKind kind, CodePage charset, std::string_view ending) {
  const std::string_view url = resolvedUrl.view();
  std::string_view beforeFragment = url.substr(0, url.find('#'));
  const std::size_t question = beforeFragment.find('?');
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : beforeFragment.substr(question + 1);
  const Text path = Text::FromBytesUpToZero(beforeFragment.substr(0, question));

  const std::string file(FileSegment(path).view());
  const std::size_t extension = ExtensionStart(file);
  std::string joined(ParentSegment(path).view());
  joined.append(file, 0, extension);
  if (!query.empty()) joined.append("_").append(query);
  joined.append(file, extension);

  std::string name = WithSafeBytes(joined, charset);
  if (name == "." || name == "..") name.assign(name.size(), '_');
  if (name.empty()) name = "_";  // "//host//": no folder and no file name
  EndInExtensionOfKind(name, kind, ending);
  if (NamesADevice(name)) name.insert(0, "_");
  return Text::FromBytesUpToZero(WithinLimit(name, beforeFragment, charset));
}

Text TaggedName(const Text& name, std::string_view tag, CodePage charset) {
  const std::string suffix = "-" + std::string(tag);
  const std::string room = Shortened(name.str(), kMaxNameBytes - suffix.size(), charset);
  std::size_t dot = LastDot(room);
  if (dot == std::string::npos || dot == 0) dot = room.size();
  return Text::FromBytesUpToZero(room.substr(0, dot) + suffix + room.substr(dot));
}

Text NumberedName(const Text& name, int number, CodePage charset) {
  return TaggedName(name, std::to_string(number), charset);
}

}  // namespace lumivex
