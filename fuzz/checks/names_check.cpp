#include "checks/names_check.h"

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

// What keeps `name` from being one flat file in the data folder; nullptr when nothing does.
const char* FlatNameBroken(const Text& name) {
  const std::string_view bytes = name.view();
  if (bytes.empty()) return "is empty";
  if (bytes == "." || bytes == "..") return "names a folder";
  if (bytes.find('/') != std::string_view::npos) return "holds a \"/\"";
  if (bytes.find('\0') != std::string_view::npos) return "holds a zero byte";
  if (bytes.size() > kMaxNameBytes) return "is longer than 200 bytes";
  return nullptr;
}

// The message is only put together for a broken name: most inputs break nothing.
template <typename MadeBy>
Fault CheckFlatName(const Text& name, const MadeBy& madeBy) {
  const char* broken = FlatNameBroken(name);
  if (broken == nullptr) return std::nullopt;
  return madeBy() + " gives " + Printable(name.view()) + ", which " + broken;
}

std::string Folded(const Text& name) { return ToLowerCase(name).str(); }

// Hands out names through one LocalNames and remembers what each key got.
class NameLedger {
 public:
  Fault Name(const std::string& key, const Text& url) {
    const Text name = names_.NameFor(key, url);
    const auto madeBy = [&] { return "NameFor(" + Printable(key) + ")"; };
    if (Fault fault = CheckFlatName(name, madeBy)) return fault;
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
      if (Fault fault = Name(key, "http://elsewhere.test/x")) return fault;
    }
    return std::nullopt;
  }

 private:
  LocalNames names_;
  std::map<std::string, Text> byKey_;
  std::map<std::string, std::string> ownerOfFolded_;
};

Fault CheckReference(const Text& reference, const PageBase& base, NameLedger& ledger) {
  const Text url = ResolveUrl(reference, base);
  const Text name = LocalName(url);
  const auto localName = [&] { return "LocalName(" + Printable(url.view()) + ")"; };
  if (Fault fault = CheckFlatName(name, localName)) return fault;
  // Names are made of the address with its encoded characters read back.
  for (const Charset charset : {Charset::Utf8, Charset::Gbk}) {
    const Text readable = AddressForNaming(url, charset);
    const auto named = [&] { return "LocalName(AddressForNaming(" + Printable(url.view()) + "))"; };
    if (Fault fault = CheckFlatName(LocalName(readable), named)) return fault;
  }
  for (const int number : {2, 10, INT_MAX}) {
    const auto numbered = [&] { return "NumberedName(" + localName() + ", " + std::to_string(number) + ")"; };
    if (Fault fault = CheckFlatName(NumberedName(name, number), numbered)) return fault;
  }
  // A key AddressKey never makes (it drops fragments), so these addresses are
  // different ones that want the same name.
  const std::string key = AddressKey(url.view());
  for (const std::string& asKey : {key, key + "#second", key + "#third"}) {
    if (Fault fault = ledger.Name(asKey, url)) return fault;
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
