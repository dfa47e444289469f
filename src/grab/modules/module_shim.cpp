/*
 * Builds the classic script a module copy carries before its import map: the C++ writes four
 * tables and two strings as JavaScript literals, then appends a fixed body that reads them. The
 * body makes one `import.meta` object per inlined module key, plus one under "" for the page's
 * inline module scripts, and wraps the setters and setAttribute of link and script elements so
 * that addresses the page's code assigns later lead to saved files. The tables stay local to one
 * function expression.
 */
#include "grab/modules/module_shim.h"

#include "grab/scan/js_string.h"

namespace lumivex {
namespace {

// The fixed part of the script; `saved`, `modules`, `imports`, `pageFile` and `pageAddress` come before it.
constexpr const char* kShimBody = R"js(
var page = document.baseURI;
var files = {};
for (var address in saved) files[new URL(saved[address][2], page).href] = saved[address];
function fileUrl(link) { return new URL(link, page).href; }
function tryUrl(value, base) { try { return new URL(String(value), base); } catch (e) { return null; } }
function savedEntry(url) {
  if (!url) return null;
  var hash = url.hash; url.hash = "";
  var entry = saved[url.href] || files[url.href];
  return entry ? {name: entry[0], module: entry[1], file: fileUrl(entry[2]) + hash} : null;
}
function find(value, address, file) {
  return savedEntry(tryUrl(value, address)) || savedEntry(tryUrl(value, file)) ||
         savedEntry(tryUrl(value, page)) || savedEntry(tryUrl(String(value).replace(/^\/+/, ""), page));
}
function isAddress(value) { return /^(\/|\.\.?\/)/.test(value) || tryUrl(value) !== null; }
// A bare specifier through the page's own import map (absolute addresses), as
// the original page reads it: an exact key, else the longest key ending in "/".
function mapped(specifier) {
  var best = "";
  if (Object.prototype.hasOwnProperty.call(imports, specifier)) return imports[specifier];
  for (var key in imports) {
    if (key.endsWith("/") && specifier.startsWith(key) && key.length > best.length) best = key;
  }
  return best ? imports[best] + specifier.slice(best.length) : null;
}
function meta(address, link) {
  var file = fileUrl(link);
  return {
    url: file,
    // An absolute address, as a browser answers: the saved file's, or the
    // one the original would have read.
    resolve: function (specifier) {
      specifier = String(specifier);
      var entry = find(specifier, address, file);
      if (entry) return entry.file;
      if (!isAddress(specifier)) {
        var target = mapped(specifier);
        if (target === null) throw new TypeError("Failed to resolve module specifier \"" + specifier + "\"");
        entry = find(target, target, file);
        return entry ? entry.file : new URL(target).href;
      }
      return new URL(specifier, address).href;
    }
  };
}
var all = globalThis.__lumivexMeta = {};
for (var i = 0; i < modules.length; ++i) all[modules[i][0]] = meta(modules[i][1], modules[i][2]);
all[""] = meta(pageAddress, pageFile);
function local(value, element) {
  var entry = find(value, pageAddress, page);
  if (!entry) return value;
  if (!entry.module) return entry.file;
  // A module script made by code runs the saved module through the map.
  if (element instanceof HTMLScriptElement && element.type === "module") {
    return "data:text/javascript," + encodeURIComponent("import " + JSON.stringify(entry.name) + ";");
  }
  return value;
}
function noModulePreload(value) { return /(^|\s)modulepreload(\s|$)/i.test(String(value)) ? "" : value; }
function wrap(proto, name, change) {
  var d = Object.getOwnPropertyDescriptor(proto, name);
  if (!d || !d.set) return;
  Object.defineProperty(proto, name, {
    configurable: true, enumerable: d.enumerable, get: d.get,
    set: function (value) { if (change) d.set.call(this, change(value, this)); }
  });
}
wrap(HTMLLinkElement.prototype, "crossOrigin", null);
wrap(HTMLScriptElement.prototype, "crossOrigin", null);
wrap(HTMLLinkElement.prototype, "href", local);
wrap(HTMLScriptElement.prototype, "src", local);
wrap(HTMLLinkElement.prototype, "rel", noModulePreload);
var setAttribute = Element.prototype.setAttribute;
Element.prototype.setAttribute = function (name, value) {
  var n = String(name).toLowerCase();
  var link = this instanceof HTMLLinkElement, script = this instanceof HTMLScriptElement;
  if ((link || script) && n === "crossorigin") return;
  if ((link && n === "href") || (script && n === "src")) value = local(value, this);
  if (link && n === "rel") value = noModulePreload(value);
  return setAttribute.call(this, name, value);
};
})();
)js";

}  // namespace

std::string ModuleShimScript(const std::vector<InlinedModule>& modules, const std::vector<ShimFile>& files,
                             const ImportEntries& pageImports, const Text& pageFile, const Text& pageAddress) {
  // The function opened here is closed by the "})();" at the end of kShimBody, so the text is
  // valid JavaScript only once the body is appended.
  std::string script = "<script>(function () {\nvar saved = {";
  // One flag for both loops below: module entries and file entries share one object literal, so
  // only the very first of them goes without a leading comma.
  bool first = true;
  // address: [the map's key or the file's link, whether a module, the file's link]
  const auto entry = [&](std::string_view address, std::string_view name, bool module, std::string_view link) {
    script += first ? "\n" : ",\n";
    first = false;
    // Each entry is [name, 1 or 0, link]. The body reads the middle value as a truth value, so an
    // assigned src or href naming a file (0) gets the saved file back, while a module script's src
    // naming a module (1) gets a data: module that imports the name.
    script += JsonString(address) + ": [" + JsonString(name) + ", " + (module ? "1" : "0") + ", " + JsonString(link) +
              "]";
  };
  for (const InlinedModule& module : modules) {
    entry(module.url.view(), module.key, true, module.linkFromPage.view());
    // A module whose answering address differs from the address it was fetched from is entered
    // under both, with the same key and link, so a lookup by either finds it.
    if (!(module.address == module.url)) entry(module.address.view(), module.key, true, module.linkFromPage.view());
  }
  // Files that are not modules use their link as their name too. If one shares an address with a
  // module entry above, the object literal keeps the later entry, the file's.
  for (const ShimFile& file : files) entry(file.address, file.link, false, file.link);
  script += "};\nvar modules = [";
  for (std::size_t i = 0; i < modules.size(); ++i) {
    // [key, answering address, link]: the body builds __lumivexMeta[key] from the last two, so
    // resolve() reads relative specifiers against the address that answered, and `url` is the
    // saved file.
    script += (i == 0 ? "" : ",") + std::string("\n[") + JsonString(modules[i].key) + ", " +
              JsonString(modules[i].address.view()) + ", " + JsonString(modules[i].linkFromPage.view()) + "]";
  }
  script += "];\nvar imports = {";
  for (std::size_t i = 0; i < pageImports.size(); ++i) {
    // The page's own import map as a flat object. The body's mapped() tries an exact key first,
    // then the longest key ending in "/": with keys "lib/" and "lib/ui/", "lib/ui/x" takes the
    // second.
    script += (i == 0 ? "\n" : ",\n") + JsonString(pageImports[i].first) + ": " + JsonString(pageImports[i].second);
  }
  // These two make the meta object under the empty key, which the page's inline module scripts
  // read as import.meta.
  script += "};\nvar pageFile = " + JsonString(pageFile.view()) + ";\nvar pageAddress = " +
            JsonString(pageAddress.view()) + ";";
  script += kShimBody;
  return script + "</script>\n";
}

}  // namespace lumivex
