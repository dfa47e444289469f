#include "grab/modules/module_page.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "grab/modules/import_map.h"
#include "grab/modules/module_graph.h"
#include "grab/modules/module_rewrite.h"
#include "grab/modules/module_shim.h"
#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/rewrite/edits.h"
#include "grab/scan/ascii.h"
#include "grab/scan/html_scanner.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

Text CountText(long long count) { return NumberToText(static_cast<double>(count)); }

// What the saved page holds of modules, as the scan meets it.
struct ModuleParts {
  std::optional<std::size_t> insertAt;  // the first module script, preload or import map
  std::vector<Span> moduleAddresses;    // src of module scripts, href of module preloads
  std::vector<Span> inlineModules;      // the code of inline module scripts
  std::vector<Span> importMapCode;      // the JSON of import maps
  std::vector<Span> importMapElements;  // whole <script type="importmap"> elements
};

class ModulePartsVisitor : public HtmlVisitor {
 public:
  ModulePartsVisitor(std::string_view page, ModuleParts& parts) : page_(page), parts_(parts) {}

  void OnTag(const HtmlTag& tag) override {
    scriptType_.clear();
    if (tag.name == "script") {
      scriptType_ = Lower(tag.Find("type"));
      if (scriptType_ != "module" && scriptType_ != "importmap") return;
      First(tag);
      scriptStart_ = tag.whole.begin;
      const HtmlAttribute* src = tag.Find("src");
      if (scriptType_ == "module" && src != nullptr && src->hasValue) parts_.moduleAddresses.push_back(src->value);
    } else if (tag.name == "link" && (" " + Lower(tag.Find("rel")) + " ").find(" modulepreload ") != std::string::npos) {
      First(tag);
      const HtmlAttribute* href = tag.Find("href");
      if (href != nullptr && href->hasValue) parts_.moduleAddresses.push_back(href->value);
    }
  }

  void OnScriptBlock(Span inside) override {
    if (scriptType_ == "module") parts_.inlineModules.push_back(inside);
    if (scriptType_ != "importmap") return;
    parts_.importMapCode.push_back(inside);
    const std::size_t close = page_.find('>', inside.end);
    parts_.importMapElements.push_back({scriptStart_, close == std::string_view::npos ? page_.size() : close + 1});
  }

 private:
  std::string Lower(const HtmlAttribute* attribute) const {
    if (attribute == nullptr) return {};
    std::string value = ascii::Lowered(CleanedValue(attribute->value.In(page_)));
    return value;
  }
  void First(const HtmlTag& tag) {
    if (!parts_.insertAt) parts_.insertAt = tag.whole.begin;
  }

  std::string_view page_;
  ModuleParts& parts_;
  std::string scriptType_;
  std::size_t scriptStart_ = 0;
};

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
  // The page's links were rewritten already: a saved module's specifier now is its link.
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

void InlineModuleEdits(std::string_view text, const ModuleParts& parts, const SavedDocument& page,
                       const RunRecord& record, const ModuleTable& table, bool inlining, std::vector<Edit>& edits) {
  for (const Span& inside : parts.inlineModules) {
    const std::string_view code = inside.In(text);
    const ModuleScan scan = ScanModule(code);
    if (!scan.complete) continue;
    for (const ModuleSpecifier& specifier : scan.specifiers) {
      if (specifier.withAttributes) continue;
      if (auto value = InlineSpecifier(specifier.value.In(code), page, record, table, inlining)) {
        edits.push_back({{inside.begin + specifier.value.begin, inside.begin + specifier.value.end}, *value});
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
ImportEntries PageImportEntries(std::string_view text, const ModuleParts& parts, const ModuleTable& table,
                                bool inlining, bool& changed) {
  ImportEntries entries;
  changed = false;
  for (const Span& code : parts.importMapCode) {
    for (auto& [specifier, address] : ReadImportMap(code.In(text))) {
      if (const auto module = table.byLink.find(address); inlining && module != table.byLink.end()) {
        address = module->second->dataUrl;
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

std::vector<ShimFile> ShimFiles(const RunRecord& record) {
  std::vector<ShimFile> files;
  for (const ModuleFileString& file : record.modules.files) {
    if (record.modules.savedIndex.contains(file.key)) continue;  // a module: in the table as one
    const auto outcome = record.outcomes.find(file.key);
    if (outcome == record.outcomes.end() || !outcome->second.saved) continue;
    files.push_back({file.key, std::string(outcome->second.linkFromPage.view())});
  }
  return files;
}

Text FileNameOf(const Text& path) {
  return RightPart(path, TextLength(path) - FindLastText(path, "/", true));
}

long long Growth(const std::vector<Edit>& edits) {
  long long growth = 0;
  for (const Edit& edit : edits) {
    growth += static_cast<long long>(edit.replacement.size()) - static_cast<long long>(edit.span.size());
  }
  return growth;
}

}  // namespace

Text ModuleLimitsLine(const ModuleLimits& limits) {
  const std::pair<int, const char*> parts[] = {
      {limits.computedImports, "运行时计算的导入 "},   {limits.dataFetches, "JSON/WASM 文件 "},
      {limits.attributeImports, "JSON/CSS 模块导入 "}, {limits.moduleWorkers, "模块 Worker "},
      {limits.unsaved, "未保存的模块 "},               {limits.unreadable, "无法读完的模块 "},
  };
  Text line;
  for (const auto& [count, words] : parts) {
    if (count == 0) continue;
    line = ConcatText(line, TextLength(line) == 0 ? "" : "，", ConcatText(words, CountText(count), " 处"));
  }
  if (TextLength(line) == 0) return line;
  return ConcatText("模块代码中离线副本无法跟随、原样保留的：", line);
}

bool FinishModulePage(RunControls& controls, const SavedDocument& page, const RunRecord& record, bool inlining,
                      std::uint64_t maxBytes) {
  const ModuleRecord& modules = record.modules;
  if (modules.saved.empty() && !modules.pageHasModules) return true;
  const RewrittenModules rewritten = RewriteSavedModules(controls, record, page.base, inlining, maxBytes);
  bool allWritten = rewritten.written;
  const std::vector<InlinedModule>& inlined = rewritten.inlined;
  if (inlined.empty()) inlining = false;

  ModuleTable table;
  for (const InlinedModule& module : inlined) table.byLink[std::string(module.linkFromPage.view())] = &module;
  for (const SavedModule& module : modules.saved) {
    const auto outcome = record.outcomes.find(module.key);
    if (outcome == record.outcomes.end() || !outcome->second.saved) continue;
    table.linkOfKey[ModuleKey(outcome->second)] = std::string(outcome->second.linkFromPage.view());
    table.urlOfKey[ModuleKey(outcome->second)] = std::string(module.url.view());
    table.savedLinks.insert(std::string(outcome->second.linkFromPage.view()));
    table.keyOfLink[std::string(outcome->second.linkFromPage.view())] = ModuleKey(outcome->second);
  }

  const Bytes bytes = ReadWholeFile(page.path);
  const std::string_view text = bytes.view();
  ModuleParts parts;
  ModulePartsVisitor visitor(text, parts);
  ScanHtml(text, visitor);

  std::vector<Edit> edits;
  bool mapChanged = false;
  const ImportEntries pageEntries = PageImportEntries(text, parts, table, inlining, mapChanged);
  if (inlining && parts.insertAt) {
    ImportEntries entries = pageEntries;
    for (const InlinedModule& module : inlined) entries.emplace_back(module.key, module.dataUrl);
    const std::string inserted = ModuleShimScript(inlined, ShimFiles(record), FileNameOf(page.path), page.address) +
                                 "<script type=\"importmap\">" + ImportMapJson(entries) + "</script>\n";
    edits.push_back({{*parts.insertAt, *parts.insertAt}, inserted});
    for (const Span& element : parts.importMapElements) edits.push_back({element, ""});
    for (const Span& value : parts.moduleAddresses) {
      const std::string link(SplitFragment(CleanedValue(value.In(text))).address);
      if (const auto module = table.byLink.find(link); module != table.byLink.end()) {
        edits.push_back({value, module->second->dataUrl});
      }
    }
  } else if (mapChanged) {
    // Served as files: the page's own map names saved modules by "./" + link.
    for (const Span& code : parts.importMapCode) edits.push_back({code, ""});
    if (!parts.importMapCode.empty()) edits.front().replacement = ImportMapJson(pageEntries);
  }
  InlineModuleEdits(text, parts, page, record, table, inlining, edits);

  const long long growth = Growth(edits);
  if (!edits.empty()) {
    const EditOutcome written = WriteWithEdits(page.path, text, edits, maxBytes);
    if (written == EditOutcome::TooLarge) {
      AppendStatus(controls, ConcatText(page.path, " 模块未内联（改写后超过大小上限）"));
      inlining = false;
    } else if (written == EditOutcome::Failed) {
      AppendStatus(controls, ConcatText(page.path, " 模块未内联（无法写入文件）"));
      inlining = false;
      allWritten = false;
    }
  }
  if (inlining && parts.insertAt) {
    AppendStatus(controls, ConcatText(ConcatText("模块内联：", CountText(static_cast<long long>(inlined.size())),
                                                 " 个模块写入网页的导入映射，网页增大 "),
                                      CountText(growth), " 字节"));
  }
  const Text limits = ModuleLimitsLine(modules.limits);
  if (TextLength(limits) > 0) AppendStatus(controls, limits);
  return allWritten;
}

}  // namespace lumivex
