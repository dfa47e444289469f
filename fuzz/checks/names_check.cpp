#include "checks/names_check.h"

#include <array>
#include <cctype>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/names/local_names.h"
#include "grab/names/resolve.h"

namespace lumivex::fuzz {
namespace {

constexpr std::size_t kMaxReferences = 8;
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::array kKinds = {NameKind::resource, NameKind::stylesheet, NameKind::document};

std::vector<std::string_view> Lines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (lines.size() <= kMaxReferences) {
    const std::size_t end = input.find('\n');
    lines.push_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return lines;
}

// Whether the part of `name` before its first "." is CON, PRN, AUX, NUL,
// COM0-9 or LPT0-9, in any case.
bool NamesADevice(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  for (char& byte : base) byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         std::isdigit(static_cast<unsigned char>(base[3]));
}

// What keeps `name` from being one flat file in the data folder; nullptr when nothing does.
const char* FlatNameBroken(const Text& name) {
  const std::string_view bytes = name.view();
  if (bytes.empty()) return "is empty";
  if (bytes == "." || bytes == "..") return "names a folder";
  if (bytes.find('/') != std::string_view::npos) return "holds a \"/\"";
  if (bytes.find('\0') != std::string_view::npos) return "holds a zero byte";
  if (bytes.size() > kMaxNameBytes) return "is longer than 200 bytes";
  if (NamesADevice(bytes)) return "names a device of Windows";
  return nullptr;
}

// What keeps `name` from ending as `kind` needs ("" for a resource); nullptr when nothing does.
const char* KindBroken(const Text& name, NameKind kind) {
  const std::string_view required = kind == NameKind::stylesheet ? ".css"
                                     : kind == NameKind::document ? ".html"
                                                                  : "";
  const std::string_view bytes = name.view();
  if (bytes.size() < required.size()) return "does not end in the extension of its kind";
  std::string ending(bytes.substr(bytes.size() - required.size()));
  for (char& byte : ending) byte = static_cast<char>(std::tolower(static_cast<unsigned char>(byte)));
  return ending == required ? nullptr : "does not end in the extension of its kind";
}

// The message is only put together for a broken name: most inputs break nothing.
template <typename MadeBy>
Fault CheckFlatName(const Text& name, const MadeBy& madeBy, NameKind kind = NameKind::resource) {
  const char* broken = FlatNameBroken(name);
  if (broken == nullptr) broken = KindBroken(name, kind);
  if (broken == nullptr) return std::nullopt;
  return madeBy() + " gives " + Printable(name.view()) + ", which " + broken;
}

std::string Folded(const Text& name) { return ToLowerCase(name).str(); }

// Hands out names through one LocalNames and remembers what each key got.
class NameLedger {
 public:
  Fault Name(const std::string& key, const Text& url, NameKind kind, CodePage charset) {
    const Text name = names_.NameFor(key, url, kind, charset);
    const auto madeBy = [&] { return "NameFor(" + Printable(key) + ")"; };
    if (Fault fault = CheckFlatName(name, madeBy, kindOf_.emplace(key, kind).first->second)) return fault;
    const auto [given, first] = byKey_.emplace(key, name);
    if (!first && !(given->second == name)) {
      return madeBy() + " gave " + Printable(given->second.view()) + ", then " + Printable(name.view());
    }
    const auto [owner, fresh] = ownerOfFolded_.emplace(Folded(name), key);
    if (!fresh && owner->second != key) {
      return madeBy() + " gives " + Printable(name.view()) + ", already the name of key " +
             Printable(owner->second);
    }
    return std::nullopt;
  }

  // Asks again for every key: the answers must not have changed.
  Fault AskAgain() {
    const std::map<std::string, Text> keys = byKey_;
    for (const auto& [key, name] : keys) {
      if (Fault fault = Name(key, "http://elsewhere.test/x", NameKind::resource, CodePage::Utf8)) return fault;
    }
    return std::nullopt;
  }

 private:
  LocalNames names_;
  std::map<std::string, Text> byKey_;
  std::map<std::string, std::string> ownerOfFolded_;
  std::map<std::string, NameKind> kindOf_;  // the kind each key was first named as
};

Fault CheckReference(const Text& reference, const PageBase& base, NameLedger& ledger) {
  const Text url = ResolveUrl(reference, base);
  for (const NameKind kind : kKinds) {
    const Text name = LocalName(url, kind, CurrentCodePage());
    const auto localName = [&] { return "LocalName(" + Printable(url.view()) + ")"; };
    if (Fault fault = CheckFlatName(name, localName, kind)) return fault;
    // Names are made of the address with its encoded characters read back.
    for (const Charset charset : {Charset::Utf8, Charset::Gbk}) {
      const Text readable = AddressForNaming(url, charset);
      const auto named = [&] { return "LocalName(AddressForNaming(" + Printable(url.view()) + "))"; };
      if (Fault fault = CheckFlatName(LocalName(readable, kind, CodePage::Utf8), named, kind)) return fault;
    }
    for (const int number : {2, 10, INT_MAX}) {
      const auto numbered = [&] { return "NumberedName(" + localName() + ", " + std::to_string(number) + ")"; };
      if (Fault fault = CheckFlatName(NumberedName(name, number, CurrentCodePage()), numbered, kind)) return fault;
    }
  }
  // Keys AddressKey never makes (it drops fragments), so these addresses are
  // different ones that want the same name, each as another kind.
  const std::string key = AddressKey(url.view());
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    const std::string asKey = i == 0 ? key : key + "#" + std::to_string(i);
    if (Fault fault = ledger.Name(asKey, url, kKinds[i], CurrentCodePage())) return fault;
  }
  return std::nullopt;
}

Fault CheckInCodePage(const std::vector<std::string_view>& lines) {
  const Text pageAddress = WithDefaultScheme(Text::FromBytesUpToZero(lines.front()));
  const PageBase base = PageBaseFor(DeriveSiteRoot(pageAddress), pageAddress);
  NameLedger ledger;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (Fault fault = CheckReference(Text::FromBytesUpToZero(lines[i]), base, ledger)) return fault;
  }
  return ledger.AskAgain();
}

}  // namespace

Fault CheckNames(std::string_view input) {
  const std::vector<std::string_view> lines = Lines(input);
  const CodePage before = CurrentCodePage();
  Fault fault;
  for (const CodePage page : {CodePage::Utf8, CodePage::DoubleByte}) {
    SetCodePage(page);
    fault = CheckInCodePage(lines);
    if (fault) {
      *fault += page == CodePage::Utf8 ? " (UTF-8)" : " (double-byte code page)";
      break;
    }
  }
  SetCodePage(before);
  return fault;
}

}  // namespace lumivex::fuzz
