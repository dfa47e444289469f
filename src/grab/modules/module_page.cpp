#include "grab/modules/module_page.h"

#include <optional>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "grab/modules/import_map.h"
#include "grab/modules/module_graph.h"
#include "grab/modules/module_rewrite.h"
#include "grab/modules/module_shim.h"
#include "grab/modules/runtime_shim.h"
#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/rewrite/rewrite.h"
#include "grab/run/run.h"
#include "grab/run/status_texts.h"
#include "grab/scan/html_scanner.h"
#include "grab/scan/js_string.h"

namespace lumivex {
namespace {

Text CountText(long long count) { return NumberToText(static_cast<double>(count)); }

// Everything the page step needs to know of the saved modules.
struct ModuleTable {
  std::unordered_map<std::string, const InlinedModule*> byLink;  // link from the page → module
  std::unordered_map<std::string, std::string> linkOfKey;        // key → link from the page
  std::unordered_map<std::string, std::string> urlOfKey;         // key → the address fetched
  std::unordered_set<std::string> savedLinks;                    // links from the page of saved modules
  std::unordered_map<std::string, std::string> keyOfLink;        // link from the page → key
};

// The new text of a specifier in an inline module script, or nullopt.
std::optional<std::string> InlineSpecifier(std::string_view written, const SavedDocument& page,
                                           const RunRecord& record, const ModuleTable& table, bool inlining) {
  // Read as the link edits leave it: a saved module's specifier is then its link.
  std::string key(written);
  if (const auto byLink = table.keyOfLink.find(key); byLink != table.keyOfLink.end()) key = byLink->second;
  if (!table.linkOfKey.contains(key)) {
    const AddressOutcome* saved = SavedModuleFor(written, page.base, record);
    if (saved == nullptr) return std::nullopt;
    key = ModuleKey(*saved);
  }
  const auto link = table.linkOfKey.find(key);
  if (link == table.linkOfKey.end()) return std::nullopt;
  if (!inlining) return "./" + link->second;
  // A module kept as a plain file is no key of the map: named by its address.
  if (!table.byLink.contains(link->second)) return table.urlOfKey.at(key);
  return key == written ? std::nullopt : std::optional<std::string>(key);
}

// The specifiers of inline module scripts, read as the link edits left them,
// and their import.meta.
void InlineModuleEdits(std::string_view bytes, const LinkEdits& links, const PageModuleParts& parts,
                       const SavedDocument& page, const RunRecord& record, const ModuleTable& table, bool inlining,
                       std::vector<Edit>& edits) {
  for (const Span& inside : parts.inlineModules) {
    const ModuleScan scan = ScanModule(inside.In(bytes));
    if (!scan.complete) continue;
    for (const ModuleSpecifier& specifier : scan.specifiers) {
      if (specifier.withAttributes) continue;
      const Span at{inside.begin + specifier.value.begin, inside.begin + specifier.value.end};
      // The value as the link edits left it, its escapes decoded; the new
      // value is written back escaped for the specifier's quote.
      const std::optional<std::string> written = JsStringValue(links.TextOf(at), specifier.quote);
      if (!written) continue;
      if (auto value = InlineSpecifier(*written, page, record, table, inlining)) {
        edits.push_back({at, JsStringBody(*value, specifier.quote)});
      }
    }
    if (!inlining) continue;
    for (const Span& meta : scan.importMeta) {
      edits.push_back({{inside.begin + meta.begin, inside.begin + meta.end}, ImportMetaFor("")});
    }
  }
}

// The page's own import map entries, with values that are now links of saved
// modules pointing at them: the data: address, or "./" + the link.
ImportEntries PageImportEntries(const LinkEdits& links, const PageModuleParts& parts, const ModuleTable& table,
                                bool inlining, bool& changed) {
  ImportEntries entries;
  changed = false;
  for (const Span& code : parts.importMapCode) {
    for (auto& [specifier, address] : ReadImportMap(links.TextOf(code))) {
      if (const auto module = table.byLink.find(address); inlining && module != table.byLink.end()) {
        address = module->second->code.DataUrl();
        changed = true;
      } else if (!inlining && table.savedLinks.contains(address)) {
        address = "./" + address;
        changed = true;
      }
      entries.emplace_back(specifier, address);
    }
  }
  return entries;
}

// The map key that the browser reads as the address of a saved file: its link
// from the page made a path ("./" before a bare link), read against the page.
std::string FileAddressKey(const Text& link) {
  const std::string_view path = link.view();
  if (path.starts_with('/') || path.starts_with("./") || path.starts_with("../") || BeginsWithScheme(path)) {
    return std::string(path);
  }
  return "./" + std::string(path);
}

std::vector<ShimFile> ShimFiles(const RunRecord& record) {
  std::vector<ShimFile> files;
  for (const ModuleFileString& file : record.modules().files) {
    if (record.modules().savedIndex.contains(file.key)) continue;  // a module: in the table as one
    const auto outcome = record.outcomes().find(file.key);
    if (outcome == record.outcomes().end() || !outcome->second.saved) continue;
    files.push_back({file.key, std::string(outcome->second.linkFromPage.view())});
  }
  return files;
}

Text FileNameOf(const Text& path) {
  return RightPart(path, TextLength(path) - FindLastText(path, "/", true));
}

// How much the module edits make the page grow beyond its link edits.
long long Growth(const std::vector<Edit>& edits, const LinkEdits& links) {
  long long growth = 0;
  for (const Edit& edit : edits) {
    growth += static_cast<long long>(edit.NewSize()) - static_cast<long long>(links.TextOf(edit.span).size());
  }
  return growth;
}

ModuleTable TableOf(const std::vector<InlinedModule>& inlined, const RunRecord& record) {
  ModuleTable table;
  for (const InlinedModule& module : inlined) table.byLink[std::string(module.linkFromPage.view())] = &module;
  for (const SavedModule& module : record.modules().saved) {
    const auto outcome = record.outcomes().find(module.key);
    if (outcome == record.outcomes().end() || !outcome->second.saved) continue;
    const std::string key = ModuleKey(outcome->second);
    const std::string link(outcome->second.linkFromPage.view());
    table.linkOfKey[key] = link;
    table.urlOfKey[key] = std::string(module.url.view());
    table.savedLinks.insert(link);
    table.keyOfLink[link] = key;
  }
  return table;
}

// The shim script and the import map, inserted at `at` as edits one after
// another: the map's text, and between its pieces each module's data:
// address, made a piece at a time only as the page is written (a megabyte
// module is never held as its base64).
void InsertShimAndMap(const std::vector<InlinedModule>& inlined, const ImportEntries& pageEntries,
                      const std::vector<ShimFile>& files, const RunRecord& record, const SavedDocument& page,
                      std::size_t at, std::vector<Edit>& edits) {
  std::string text = ModuleShimScript(inlined, files, record.modules().pageImports, FileNameOf(page.path), page.address);
  text.append("<script type=\"importmap\">");
  const auto insert = [&](std::string piece) { edits.push_back({{at, at}, std::move(piece)}); };
  ImportMapWriter map(text);
  for (const auto& [specifier, address] : pageEntries) map.Entry(specifier, address);
  for (const InlinedModule& module : inlined) {
    map.OpenAddress(module.key);
    text.append(InlinedCode::DataUrlStart());
    insert(std::exchange(text, {}));
    const InlinedCode& code = module.code;
    for (std::size_t piece = 0; piece < code.PieceCount(); ++piece) {
      edits.push_back({{at, at}, {}, [&code, piece](std::string& scratch) { return code.Piece(piece, scratch); },
                       code.PieceSize(piece)});
    }
    map.CloseAddress();
  }
  // import.meta.resolve() answers a saved file's address; importing that
  // address reaches the same module through the map.
  for (const InlinedModule& module : inlined) map.Entry(FileAddressKey(module.linkFromPage), ForwarderDataUrl(module.key));
  map.Finish();
  text.append("</script>\n");
  insert(std::move(text));
}

// The page's module edits, each a span of its bytes as fetched.
std::vector<Edit> ModuleEdits(std::string_view bytes, const LinkEdits& links, const SavedDocument& page,
                              const RunRecord& record, const std::vector<InlinedModule>& inlined,
                              const ModuleTable& table, bool inlining) {
  const PageModuleParts& parts = record.modules().pageParts;
  std::vector<Edit> edits;
  bool mapChanged = false;
  const ImportEntries pageEntries = PageImportEntries(links, parts, table, inlining, mapChanged);
  if (inlining && parts.insertAt) {
    InsertShimAndMap(inlined, pageEntries, ShimFiles(record), record, page, *parts.insertAt, edits);
    for (const Span& element : parts.importMapElements) edits.push_back({element, ""});
    // A module script's src is fetched as an address, never through the map:
    // each one loads a small data: module that imports the map's key, so the
    // module's code is in the page once however many tags name it.
    for (const Span& value : parts.moduleAddresses) {
      const std::string link(SplitFragment(CleanedValue(links.TextOf(value))).address);
      if (const auto module = table.byLink.find(link); module != table.byLink.end()) {
        edits.push_back({value, ImporterDataUrl(module->second->key)});
      }
    }
  } else if (mapChanged) {
    // Served as files: the page's own map names saved modules by "./" + link.
    for (const Span& code : parts.importMapCode) edits.push_back({code, ""});
    if (!parts.importMapCode.empty()) edits.front().replacement = ImportMapJson(pageEntries);
  }
  InlineModuleEdits(bytes, links, parts, page, record, table, inlining, edits);
  return edits;
}

// "<path> 模块未内联（<reason>）" for a page that is written with its links alone.
void ReportNotInlined(RunControls& controls, const Text& path, const char* reason) {
  AppendStatus(controls, ConcatText(path, status::kModulesNotInlined, reason, status::kClose));
}

const char* NotWrittenReason(EditOutcome outcome) {
  return outcome == EditOutcome::TooLarge ? status::kOverSizeLimit : status::kCannotWrite;
}

}  // namespace

Text ModuleLimitsLine(const ModuleLimits& limits) {
  const std::pair<int, const char*> parts[] = {
      {limits.computedImports, status::kComputedImports},   {limits.dataFetches, status::kDataFetches},
      {limits.attributeImports, status::kAttributeImports}, {limits.moduleWorkers, status::kModuleWorkers},
      {limits.unsaved, status::kUnsavedModules},            {limits.unreadable, status::kUnreadableModules},
  };
  Text line;
  for (const auto& [count, words] : parts) {
    if (count == 0) continue;
    line = ConcatText(line, TextLength(line) == 0 ? "" : status::kListSeparator,
                      ConcatText(words, CountText(count), status::kPlaces));
  }
  if (TextLength(line) == 0) return line;
  return ConcatText(status::kModuleLimits, line);
}

bool PageHasModules(const ModuleRecord& modules) { return !modules.saved.empty() || modules.pageHasModules; }

bool WriteModulePage(Run& run, const SavedDocument& page, std::string_view pageBytes) {
  RunControls& controls = *run.controls;
  const RunRecord& record = run.record;
  const std::uint64_t maxBytes = run.options.fetch.maxBodyBytes;
  bool inlining = run.options.moduleInlining;
  const RewrittenModules rewritten = RewriteSavedModules(controls, record, page.base, inlining, maxBytes);
  bool allWritten = rewritten.written;
  const std::vector<InlinedModule>& inlined = rewritten.inlined;
  if (inlined.empty()) inlining = false;
  const ModuleTable table = TableOf(inlined, record);

  LinkEdits links(page, pageBytes, record);
  std::vector<Edit> edits = ModuleEdits(pageBytes, links, page, record, inlined, table, inlining);
  const bool moduleEdits = !edits.empty();
  const long long growth = Growth(edits, links);
  // What the module edits add is written as any saved file is: within the
  // run's byte budget, or not at all.
  const bool withinBudget = growth <= 0 || !PastBudget(run, static_cast<std::uint64_t>(growth));
  // The page is written once, its charset declaration, sprites and runtime
  // script joining them.
  const std::vector<Edit> runtime = RuntimeShimEdits(run, page, pageBytes);
  edits.insert(edits.end(), runtime.begin(), runtime.end());
  const EditOutcome written =
      withinBudget ? WriteDocument(std::move(links), page, pageBytes, record, std::move(edits), maxBytes)
                   : EditOutcome::Unchanged;
  if (!moduleEdits) {
    allWritten = ReportLinkRewrite(controls, page.path, written) && allWritten;
  } else if (!withinBudget || written == EditOutcome::TooLarge || written == EditOutcome::Failed) {
    // The page keeps its links at least.
    const EditOutcome linksAlone =
        WriteDocument(LinkEdits(page, pageBytes, record), page, pageBytes, record, {}, maxBytes);
    allWritten = ReportLinkRewrite(controls, page.path, linksAlone) && allWritten;
    ReportNotInlined(controls, page.path, withinBudget ? NotWrittenReason(written) : status::kOverRunBudget);
    inlining = false;
  } else if (growth > 0) {
    run.record.RecordPageGrowth(static_cast<std::uint64_t>(growth));
  }
  if (inlining && record.modules().pageParts.insertAt) {
    AppendStatus(controls, ConcatText(ConcatText(status::kModulesInlined,
                                                 CountText(static_cast<long long>(inlined.size())),
                                                 status::kModulesInlinedGrowth),
                                      CountText(growth), status::kBytes));
  }
  const Text limits = ModuleLimitsLine(record.modules().limits);
  if (TextLength(limits) > 0) AppendStatus(controls, limits);
  return allWritten;
}

}  // namespace lumivex
