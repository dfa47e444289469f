#include "grab/modules/module_rewrite.h"

#include <algorithm>
#include <unordered_set>

#include "grab/modules/module_graph.h"
#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/rewrite/edits.h"
#include "grab/rewrite/rewrite.h"
#include "grab/scan/js_string.h"
#include "primitives/files/file_view.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// The new texts of one module: the same spans, one text for the saved file
// and one for its data: address.
struct ModuleEdits {
  std::vector<Edit> file;
  std::vector<Edit> inlined;
};

// `bytes` with each byte `encoded` picks written as %XX.
template <typename Picks>
std::string PercentEncoded(std::string_view bytes, const Picks& encoded) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (encoded(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// A data: address of the module `code`.
std::string ModuleDataUrl(std::string_view code) {
  // Everything but letters, digits and "-_.~" encoded: the address is then
  // safe in an attribute of any quote and in a string of JavaScript.
  return "data:text/javascript," + PercentEncoded(code, [](unsigned char byte) {
           return !ascii::IsAlnum(static_cast<char>(byte)) && byte != '-' && byte != '_' && byte != '.' && byte != '~';
         });
}

PageBase BaseOf(const Text& address) { return PageBaseFor(DeriveSiteRoot(address), address); }

// `notInlined`: keys of saved modules that are no data: address (code the
// lexer could not read): a data: module names them by their address.
void SpecifierEdits(std::string_view code, const SavedModule& module, const RunRecord& record,
                    const std::unordered_set<std::string>& notInlined, ModuleEdits& edits) {
  const PageBase base = BaseOf(module.address);
  for (const ModuleSpecifier& specifier : module.scan.specifiers) {
    if (specifier.withAttributes) continue;
    const std::optional<std::string> read = StringValueIn(code, specifier.value, specifier.quote);
    if (!read) continue;
    const std::string_view written = *read;
    const auto edit = [&](const std::string& value) { return Edit{specifier.value, JsStringBody(value, specifier.quote)}; };
    if (const AddressOutcome* saved = SavedModuleFor(written, base, record)) {
      edits.file.push_back(edit("./" + std::string(LinkPath(saved->linkFromStylesheet).view())));
      const Text address = ResolveSpecifier(written, base, record.modules());
      edits.inlined.push_back(edit(notInlined.contains(AddressKey(address.view()))
                                       ? std::string(SplitFragment(address.view()).address)
                                       : ModuleKey(*saved)));
      continue;
    }
    // Not saved: an address of the web, which a data: module can still load.
    if (!IsAddressSpecifier(written) || BeginsWithScheme(written)) continue;
    const std::string address(ResolveSpecifier(written, base, record.modules()).view());
    if (address.empty()) continue;
    edits.file.push_back(edit(address));
    edits.inlined.push_back(edit(address));
  }
}

// `files`: the indexes in record.modules().files of this module's strings.
void FileStringEdits(std::string_view code, std::size_t index, const std::vector<std::size_t>& files,
                     const RunRecord& record, const PageBase& page, ModuleEdits& edits) {
  const SavedModule& module = record.modules().saved[index];
  const PageBase own = BaseOf(module.address);
  for (const std::size_t f : files) {
    const ModuleFileString& file = record.modules().files[f];
    if (file.string >= module.scan.strings.size()) continue;
    const auto outcome = record.outcomes().find(file.key);
    if (outcome == record.outcomes().end() || !outcome->second.saved) continue;
    const ModuleString& string = module.scan.strings[file.string];
    const std::optional<std::string> read = StringValueIn(code, string.value, string.quote);
    if (!read) continue;
    const std::string_view written = *read;
    // Found in the module's own folder (where that is not the page's), or read
    // against import.meta.url: relative to the module's saved file, which
    // lies in the same flat folder.
    const bool ownFolder =
        string.againstModule ||
        (!(own.folderUrl == page.folderUrl) &&
         AddressKey(ResolveUrl(Text::FromBytesUpToZero(written), own).view()) == file.key &&
         !written.starts_with('/') && !BeginsWithScheme(written));
    // "./" keeps it a path where import.meta.resolve() reads it, not a bare specifier.
    const Text link = ownFolder ? ConcatText("./", LinkPath(outcome->second.linkFromStylesheet))
                                : outcome->second.linkFromPage;
    const std::string value =
        JsStringBody(std::string(link.view()) + std::string(SplitFragment(written).fragment), string.quote);
    edits.file.push_back({string.value, value});
    edits.inlined.push_back({string.value, value});
  }
}

}  // namespace

std::string ModuleKey(const AddressOutcome& outcome) {
  // ASCII only: the page's map and the data: modules may be read in different
  // charsets, and a key must be the same text in both.
  std::string key = PercentEncoded(outcome.linkFromPage.view(), [](unsigned char byte) {
    return byte >= 0x80 || byte <= 0x20 || byte == '%';
  });
  // A key must stay a bare specifier: never read as a path or an address.
  if (key.starts_with('/') || key.starts_with('.') || BeginsWithScheme(key)) key = "module/" + key;
  return key;
}

const AddressOutcome* SavedModuleFor(std::string_view specifier, const PageBase& base, const RunRecord& record) {
  const Text address = ResolveSpecifier(specifier, base, record.modules());
  if (address.empty()) return nullptr;
  const std::string key = AddressKey(address.view());
  if (!record.modules().savedIndex.contains(key)) return nullptr;
  const auto found = record.outcomes().find(key);
  if (found == record.outcomes().end() || !found->second.saved) return nullptr;
  return &found->second;
}

std::string ImporterDataUrl(const std::string& key) { return ModuleDataUrl("import " + JsonString(key) + ";"); }

std::string ForwarderDataUrl(const std::string& key) {
  const std::string specifier = JsonString(key);
  return ModuleDataUrl("export * from " + specifier + "; import * as all from " + specifier +
                       "; export default all.default;");
}

std::string ImportMetaFor(const std::string& key) { return "globalThis.__lumivexMeta[" + JsonString(key) + "]"; }

RewrittenModules RewriteSavedModules(RunControls& controls, const RunRecord& record, const PageBase& page,
                                     bool inlining, std::uint64_t maxBytes) {
  RewrittenModules rewritten;
  std::vector<InlinedModule>& inlined = rewritten.inlined;
  std::unordered_set<std::string> notInlined;
  for (const SavedModule& module : record.modules().saved) {
    if (!module.scan.complete) notInlined.insert(module.key);
  }
  std::vector<std::vector<std::size_t>> filesOf(record.modules().saved.size());
  for (std::size_t f = 0; f < record.modules().files.size(); ++f) {
    if (record.modules().files[f].module < filesOf.size()) filesOf[record.modules().files[f].module].push_back(f);
  }
  for (std::size_t i = 0; i < record.modules().saved.size(); ++i) {
    const SavedModule& module = record.modules().saved[i];
    const auto outcome = record.outcomes().find(module.key);
    if (outcome == record.outcomes().end() || !outcome->second.saved) continue;
    FileView file = FileView::Of(module.path);
    const std::string_view code = file.view();
    ModuleEdits edits;
    if (module.scan.complete) {
      SpecifierEdits(code, module, record, notInlined, edits);
      FileStringEdits(code, i, filesOf[i], record, page, edits);
    }
    // The file is written again by a rename: the view still reads the text as saved.
    if (!edits.file.empty() &&
        !ReportLinkRewrite(controls, module.path, WriteWithEdits(module.path, code, std::move(edits.file), maxBytes))) {
      rewritten.written = false;
    }
    // Code the lexer cannot read stays a plain file, linked as any script.
    if (inlining && module.scan.complete) {
      std::vector<Edit> dataEdits = std::move(edits.inlined);
      const std::string key = ModuleKey(outcome->second);
      for (const Span& meta : module.scan.importMeta) dataEdits.push_back({meta, ImportMetaFor(key)});
      inlined.push_back({key, InlinedCode(std::move(file), std::move(dataEdits)), outcome->second.linkFromPage,
                         module.url, module.address});
    }
  }
  return rewritten;
}

}  // namespace lumivex
