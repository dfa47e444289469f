/*
 * Finds the ES module graph's references, both in a page and in the modules saved from it.
 * ModuleScriptVisitor walks the page's HTML and records where module scripts, modulepreload links
 * and import maps stand. It reads each import map into pageImports and turns every inline module's
 * specifier into a reference site. ReadSavedModule does the same for one saved module file,
 * resolving against the address that answered it. ModuleFileGuesses turns file-like strings of
 * saved modules into candidate addresses. All of these share ResolveSpecifier, which resolves a
 * bare specifier only through import map entries already collected in ModuleRecord.
 */
#include "grab/modules/module_graph.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "grab/modules/import_map.h"
#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/scan/file_extension.h"
#include "grab/scan/html_scanner.h"
#include "primitives/files/file_view.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// Longest string value, in bytes, that is still taken as a possible path.
constexpr std::size_t kLongestFileString = 2048;

// Extensions of files a module's code may name for the page to load.
constexpr std::array kFileExtensions = {"css",  "png",  "gif", "jpg", "jpeg", "webp", "avif", "svg",
                                        "ico",  "bmp",  "woff", "woff2", "ttf", "otf", "eot",  "mp4",
                                        "webm", "ogg",  "ogv",  "mp3", "wav",  "m4a",  "vtt"};
// Files a module reads with fetch(): a copy opened from disk cannot serve them.
constexpr std::array kDataExtensions = {"json", "wasm"};
// Strings with these extensions become guesses marked savedModuleOnly.
constexpr std::array kModuleExtensions = {"js", "mjs"};

// A string that may be a path: short, without white space or backslashes.
bool LooksLikeAPath(std::string_view value) {
  // Rejects empty values, values longer than kLongestFileString, values holding white space,
  // quotes, angle brackets or a backslash, and values that NamesNothing rejects.
  return !value.empty() && value.size() <= kLongestFileString &&
         value.find_first_of(" \t\r\n\f\\<>\"'`") == std::string_view::npos && !NamesNothing(std::string(value));
}

// A module's base derives its site root from the module's own address, not the page's.
PageBase BaseOf(const Text& address) { return PageBaseFor(DeriveSiteRoot(address), address); }

// Finds the module scripts of a page, their specifiers, the page's import map
// and where each of them stands.
class ModuleScriptVisitor : public HtmlVisitor {
 public:
  // Page, base and sites are held by reference, so they must outlive the visitor.
  ModuleScriptVisitor(std::string_view page, const PageBase& base, Sites& sites)
      : page_(page), base_(base), sites_(sites) {}

  // Moves the record out, so it is called once, on a moved visitor, after the scan.
  ModuleRecord Found() && { return std::move(modules_); }

  void OnTag(const HtmlTag& tag) override {
    // Every tag resets the type, so OnScriptBlock sees only the type of the tag just read.
    scriptType_.clear();
    if (tag.name == "script") {
      scriptType_ = Lowered(tag.Find("type"));
      if (scriptType_ == "module") modules_.pageHasModules = true;
      if (scriptType_ != "module" && scriptType_ != "importmap") return;
      // Only the first module script, import map or modulepreload link sets insertAt.
      First(tag);
      // The start of the tag, used with the close of the block to span the whole import map
      // element.
      scriptStart_ = tag.whole.begin;
      const HtmlAttribute* src = tag.Find("src");
      if (scriptType_ == "module" && src != nullptr && src->hasValue) parts_.moduleAddresses.push_back(src->value);
    } else if (tag.name == "link") {
      const HtmlAttribute* rel = tag.Find("rel");
      // Any rel containing "modulepreload" marks the page. Only the whole word, checked below,
      // records the link.
      if (rel != nullptr && ascii::Lowered(rel->value.In(page_)).find("modulepreload") != std::string::npos) {
        modules_.pageHasModules = true;
      }
      // Only a preload whose rel holds the word is changed in the copy.
      if ((" " + Lowered(rel) + " ").find(" modulepreload ") == std::string::npos) return;
      First(tag);
      const HtmlAttribute* href = tag.Find("href");
      if (href != nullptr && href->hasValue) parts_.moduleAddresses.push_back(href->value);
    }
  }

  void OnScriptBlock(Span inside) override {
    if (scriptType_ == "importmap") {
      parts_.importMapCode.push_back(inside);
      // The element runs to the '>' after the block, which ends its closing tag, or to the page's
      // end when no '>' follows.
      const std::size_t close = page_.find('>', inside.end);
      parts_.importMapElements.push_back({scriptStart_, close == std::string_view::npos ? page_.size() : close + 1});
      // Its addresses are read against the page, the map's own base.
      for (auto& [specifier, address] : ReadImportMap(inside.In(page_))) {
        // Only entries whose value is an address are kept, resolved against the page. pageImports
        // therefore holds absolute addresses that MappedAddress can return as they are.
        if (!IsAddressSpecifier(address)) continue;
        modules_.pageImports.emplace_back(specifier, ResolveUrl(Text::FromBytesUpToZero(address), base_).str());
      }
    }
    // Import map blocks end here; only module blocks go on.
    if (scriptType_ != "module") return;
    parts_.inlineModules.push_back(inside);
    const std::string_view code = inside.In(page_);
    const ModuleScan scan = ScanModule(code);
    // An unreadable block is counted, its limits are still added, and none of its specifiers
    // becomes a site.
    if (!scan.complete) ++modules_.limits.unreadable;
    CountLimits(scan);
    if (!scan.complete) return;
    for (const ModuleSpecifier& specifier : scan.specifiers) {
      // Imports with attributes were counted by CountLimits and are not followed.
      if (specifier.withAttributes) continue;
      const std::optional<std::string> written = StringValueIn(code, specifier.value, specifier.quote);
      if (!written) continue;
      // Because pageImports grows as the page is read, a bare specifier resolves only through maps
      // that stand before its script.
      const Text address = ResolveSpecifier(*written, base_, modules_);
      if (address.empty()) continue;
      ReferenceSite site;
      // The block's offsets are made page offsets: a block at 100 with a value at 7..12 gives
      // 107..112.
      site.value = {inside.begin + specifier.value.begin, inside.begin + specifier.value.end};
      // Reported and resolved as the string's value; a bare specifier by its mapped address.
      site.written = IsAddressSpecifier(*written) ? CleanedValue(*written) : std::string(address.view());
      site.pass = Pass::Scripts;
      site.inScript = true;
      site.module = true;
      // A new link goes between the same quotes, escaped for them.
      site.syntax.scriptQuote = specifier.quote;
      sites_.push_back(std::move(site));
    }
  }

  void CountLimits(const ModuleScan& scan) {
    modules_.limits.computedImports += scan.computedImports;
    modules_.limits.moduleWorkers += scan.moduleWorkers;
    for (const ModuleSpecifier& specifier : scan.specifiers) {
      if (specifier.withAttributes) ++modules_.limits.attributeImports;
    }
  }

 private:
  std::string Lowered(const HtmlAttribute* attribute) const {
    // A missing attribute reads as empty, for example a script without a type.
    return attribute == nullptr ? std::string() : ascii::Lowered(CleanedValue(attribute->value.In(page_)));
  }
  void First(const HtmlTag& tag) {
    if (!parts_.insertAt) parts_.insertAt = tag.whole.begin;
  }

  std::string_view page_;
  const PageBase& base_;
  Sites& sites_;
  ModuleRecord modules_;  // what the page holds; its import map resolves the specifiers met after it
  PageModuleParts& parts_ = modules_.pageParts;
  std::string scriptType_;
  std::size_t scriptStart_ = 0;
};

// The address an import map entry gives a bare specifier: an exact key, or
// the longest key ending in "/" that begins the specifier.
std::string MappedAddress(std::string_view specifier, const ModuleRecord& modules) {
  // Example: with keys "lib/" and "lib/a/", the specifier "lib/a/b.js" takes the longer key and
  // gives its value + "b.js". An exact key returns at once. Of two equally long keys, the first
  // one wins.
  const std::pair<std::string, std::string>* best = nullptr;
  for (const auto& entry : modules.pageImports) {
    if (entry.first == specifier) return entry.second;
    if (entry.first.ends_with('/') && specifier.starts_with(entry.first) &&
        (best == nullptr || entry.first.size() > best->first.size())) {
      best = &entry;
    }
  }
  if (best == nullptr) return {};
  return best->second + std::string(specifier.substr(best->first.size()));
}

}  // namespace

bool IsAddressSpecifier(std::string_view specifier) {
  // "./x", "../x", "/x" and "//host/x" are addresses. "x" and ".x" are bare.
  return specifier.starts_with("/") || specifier.starts_with("./") || specifier.starts_with("../") ||
         BeginsWithScheme(specifier);
}

Text ResolveSpecifier(std::string_view specifier, const PageBase& base, const ModuleRecord& modules) {
  std::string written(specifier);
  if (!IsAddressSpecifier(written)) {
    // A bare specifier: through the page's import map (absolute addresses),
    // else no address at all.
    written = MappedAddress(specifier, modules);
    if (written.empty() || HasControlByte(written)) return {};
    return Text::FromBytesUpToZero(written);
  }
  if (HasControlByte(written) || NamesNothing(written)) return {};
  // Of the schemes, only http: and https: are followed; any other scheme, such as data:, gives no
  // address.
  if (BeginsWithScheme(written) && !ascii::WordAt(written, 0, "http:") && !ascii::WordAt(written, 0, "https:")) {
    return {};
  }
  return ResolveUrl(Text::FromBytesUpToZero(written), base);
}

ModuleRecord CollectInlineModules(std::string_view page, const PageBase& base, Sites& sites) {
  ModuleScriptVisitor visitor(page, base, sites);
  ScanHtml(page, visitor);
  return std::move(visitor).Found();
}

ReadModule ReadSavedModule(const std::string& key, const Text& url, const Text& finalUrl, const Text& localName,
                           const Text& path, Pass pass, const ModuleRecord& modules) {
  ReadModule read;
  SavedModule& module = read.module;
  module.key = key;
  module.url = url;
  // Relative imports resolve against the address that answered, after any move.
  module.address = finalUrl.empty() ? url : finalUrl;
  module.localName = localName;
  module.path = path;
  // `code` is a view into `file`, so it is used only while `file` lives in this function.
  const FileView file = FileView::Of(path);
  const std::string_view code = file.view();
  module.scan = ScanModule(code);
  const ModuleScan& scan = module.scan;
  read.limits.computedImports = scan.computedImports;
  read.limits.moduleWorkers = scan.moduleWorkers;

  const PageBase base = BaseOf(module.address);
  if (!scan.complete) {
    // Nothing is followed from a module the lexer cannot read to its end.
    read.limits.unreadable = 1;
  } else {
    for (const ModuleSpecifier& specifier : scan.specifiers) {
      if (specifier.withAttributes) {
        ++read.limits.attributeImports;
        continue;
      }
      const std::optional<std::string> written = StringValueIn(code, specifier.value, specifier.quote);
      if (!written) continue;
      const Text address = ResolveSpecifier(*written, base, modules);
      if (address.empty()) continue;
      ModuleImport found;
      // Here the span is in the module's file, not in the page.
      found.site.value = specifier.value;
      // Unlike an inline site, the site reports the resolved absolute address.
      found.site.written = std::string(address.view());
      found.site.pass = pass;
      found.site.module = true;
      found.base = base;
      found.specifier = *written;
      read.imports.push_back(std::move(found));
    }
  }
  return read;
}

FileGuesses ModuleFileGuesses(const ModuleRecord& modules, const PageBase& page) {
  FileGuesses found;
  std::vector<FileGuess>& guesses = found.guesses;
  // `m` and `s` are stored as indices into modules.saved and scan.strings, so both lists must keep
  // their order.
  for (std::size_t m = 0; m < modules.saved.size(); ++m) {
    const SavedModule& module = modules.saved[m];
    // The scan kept only strings with a dot or an escape: a module without
    // any names no file and is not read again.
    if (!module.scan.complete || module.scan.strings.empty()) continue;
    const FileView file = FileView::Of(module.path);
    const std::string_view code = file.view();
    const PageBase own = BaseOf(module.address);
    for (std::size_t s = 0; s < module.scan.strings.size(); ++s) {
      const ModuleString& string = module.scan.strings[s];
      const std::optional<std::string> read = StringValueIn(code, string.value, string.quote);
      // A control byte (a decoded \0 or \x01) names no file.
      if (!read || HasControlByte(*read) || !LooksLikeAPath(*read)) continue;
      const std::string_view value = *read;
      const std::string extension = FileExtensionOf(value);
      // Counted before the extension filter and the scheme check. A ".json" string is counted here
      // and then skipped at the next check.
      if (IsOneOf(extension, kDataExtensions)) ++found.dataFiles;
      const bool module = IsOneOf(extension, kModuleExtensions);
      if (!module && !IsOneOf(extension, kFileExtensions)) continue;
      if (BeginsWithScheme(value) && !ascii::WordAt(value, 0, "http:") && !ascii::WordAt(value, 0, "https:")) continue;
      FileGuess guess;
      guess.module = m;
      guess.string = s;
      guess.reported = Text::FromBytesUpToZero(value);
      guess.savedModuleOnly = module;
      std::unordered_set<std::string> seen;
      PageBase root = page;
      // The third base reads a path from the site root: its folder is siteRoot + "/".
      root.folderUrl = ConcatText(page.siteRoot, "/");
      const std::vector<PageBase> bases =
          string.againstModule ? std::vector<PageBase>{own} : std::vector<PageBase>{own, page, root};
      for (const PageBase& base : bases) {
        const Text url = Text::FromBytesUpToZero(
            SplitFragment(ResolveUrl(Text::FromBytesUpToZero(value), base).view()).address);
        // The fragment is removed before the duplicate check, so "a.png#x" and "a.png" count once.
        // The first base always adds a candidate.
        if (seen.insert(AddressKey(url.view())).second) guess.candidates.push_back(url);
      }
      guesses.push_back(std::move(guess));
    }
  }
  return found;
}

}  // namespace lumivex
