/*
 * Lets a saved page's own code reach the saved files at run time. When the run recorded such code,
 * RuntimeShimEdits lists every saved resource under the data folder and reads in those marked as
 * runtime data, within the run's size budget. RuntimeShimScript writes both lists as JavaScript
 * literals ahead of a fixed body, and the single edit inserts that script before the page's first
 * script tag. In the page, the body maps addresses that code assigns to src, srcset, href and
 * poster, by setter or setAttribute, to saved links. It also answers GET fetch() and
 * XMLHttpRequest calls for embedded addresses from the base64 bytes, with status 200.
 */
#include "grab/modules/runtime_shim.h"

#include <algorithm>
#include <optional>

#include "grab/modules/base64.h"
#include "grab/names/address.h"
#include "grab/run/save_locations.h"
#include "grab/scan/html_scanner.h"
#include "grab/scan/js_string.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// The fixed part of the script; `saved`, `data` and `pageAddress` come before it.
constexpr const char* kRuntimeShimBody = R"js(
var page = document.baseURI, folder = new URL(".", page).href, links = {}, bodies = {};
for (var a in saved) { try { links[new URL(a).href] = saved[a]; } catch (e) {} }
for (var b in data) { try { bodies[new URL(b).href] = data[b]; } catch (e) {} }
// The original address a value stands for, without its fragment.
function original(value) {
  var url;
  try { url = new URL(String(value), pageAddress); } catch (e) { return null; }
  if (url.protocol === "file:" && url.href.indexOf(folder) === 0) {
    try { url = new URL(url.href.slice(folder.length), pageAddress); } catch (e) { return null; }
  }
  url.hash = "";
  return url.href;
}
function local(value) {
  if (value === null || value === undefined) return value;
  var text = String(value), address = original(text), link = address && links[address];
  if (!link) return value;
  var hash = text.indexOf("#");
  return new URL(link, page).href + (hash >= 0 ? text.slice(hash) : "");
}
function localSet(value) {
  return String(value).split(",").map(function (part) {
    var m = /^(\s*)(\S+)([\s\S]*)$/.exec(part);
    return m ? m[1] + local(m[2]) + m[3] : part;
  }).join(",");
}
var places = [[window.HTMLImageElement, ["src", "srcset"]], [window.HTMLSourceElement, ["src", "srcset"]],
              [window.HTMLScriptElement, ["src"]], [window.HTMLLinkElement, ["href"]],
              [window.HTMLIFrameElement, ["src"]], [window.HTMLMediaElement, ["src"]],
              [window.HTMLVideoElement, ["poster"]]];
function changeOf(element, name) {
  for (var i = 0; i < places.length; ++i) {
    if (places[i][0] && element instanceof places[i][0] && places[i][1].indexOf(name) >= 0) {
      return name === "srcset" ? localSet : local;
    }
  }
  return null;
}
places.forEach(function (place) {
  if (!place[0]) return;
  place[1].forEach(function (name) {
    var d = Object.getOwnPropertyDescriptor(place[0].prototype, name);
    if (!d || !d.set) return;
    var change = name === "srcset" ? localSet : local;
    Object.defineProperty(place[0].prototype, name, {
      configurable: true, enumerable: d.enumerable, get: d.get,
      set: function (value) { d.set.call(this, change(value)); }
    });
  });
});
var setAttribute = Element.prototype.setAttribute;
Element.prototype.setAttribute = function (name, value) {
  var change = changeOf(this, String(name).toLowerCase());
  return setAttribute.call(this, name, change ? change(value) : value);
};
function bodyOf(method, value) {
  if (String(method || "GET").toUpperCase() !== "GET") return null;
  var address = original(value);
  return address && bodies[address] ? {address: address, type: bodies[address][0], base64: bodies[address][1]} : null;
}
function bytesOf(body) {
  var text = atob(body.base64), bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}
var realFetch = window.fetch;
if (realFetch) {
  window.fetch = function (input, init) {
    var request = typeof Request !== "undefined" && input instanceof Request ? input : null;
    var body = bodyOf((init && init.method) || (request && request.method), request ? request.url : input);
    if (!body) return realFetch.apply(this, arguments);
    var response = new Response(bytesOf(body), {status: 200, statusText: "OK", headers: {"Content-Type": body.type}});
    Object.defineProperty(response, "url", {value: body.address});
    return Promise.resolve(response);
  };
}
var XHR = window.XMLHttpRequest;
if (XHR) {
  var open = XHR.prototype.open, send = XHR.prototype.send;
  XHR.prototype.open = function (method, url) {
    this.__lumivexBody = bodyOf(method, url);
    return open.apply(this, arguments);
  };
  XHR.prototype.send = function () {
    var xhr = this, body = xhr.__lumivexBody;
    if (!body) return send.apply(this, arguments);
    var bytes = bytesOf(body), text = new TextDecoder().decode(bytes), type = xhr.responseType, response = text;
    if (type === "json") { try { response = JSON.parse(text); } catch (e) { response = null; } }
    else if (type === "arraybuffer") response = bytes.buffer;
    else if (type === "blob") response = new Blob([bytes], {type: body.type});
    else if (type === "document") response = null;
    function define(name, value) { Object.defineProperty(xhr, name, {configurable: true, value: value}); }
    setTimeout(function () {
      define("readyState", 4); define("status", 200); define("statusText", "OK");
      define("responseURL", body.address); define("response", response);
      if (type === "" || type === "text") define("responseText", text);
      define("getResponseHeader", function (name) { return String(name).toLowerCase() === "content-type" ? body.type : null; });
      define("getAllResponseHeaders", function () { return "content-type: " + body.type + "\r\n"; });
      ["readystatechange", "load", "loadend"].forEach(function (name) {
        xhr.dispatchEvent(new ProgressEvent(name, {lengthComputable: true, loaded: bytes.length, total: bytes.length}));
      });
    }, 0);
  };
}
})();
)js";

// Where the script goes: before the first <script> element, so that it runs
// before any of the page's code.
class FirstScript : public HtmlVisitor {
 public:
  void OnTag(const HtmlTag& tag) override {
    // Keeps only the offset where the first script tag begins; later tags leave it unchanged, so
    // an insertion there lands in front of that tag.
    if (tag.name == "script" && !place_) place_ = tag.whole.begin;
  }
  // True from the first script tag on, which is all this visitor looks for.
  bool Done() const override { return place_.has_value(); }
  std::optional<std::size_t> place() const { return place_; }

 private:
  // Empty until a script tag is seen. It stays empty for a page with none, and RuntimeShimEdits
  // then makes no edit.
  std::optional<std::size_t> place_;
};

// A type for the answer by the saved file's name: the copy keeps no header.
std::string ContentTypeOf(std::string_view name) {
  struct Typed {
    std::string_view ending;
    std::string_view type;
  };
  // Endings are matched ignoring case, and the first hit wins. None of these endings ends another,
  // so order changes no answer: "A.JSON" gets application/json, "page.html" gets text/html.
  static constexpr Typed kTypes[] = {
      {".json", "application/json"}, {".js", "text/javascript"}, {".css", "text/css"}, {".html", "text/html"},
      {".htm", "text/html"},         {".txt", "text/plain"},      {".xml", "application/xml"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},       {".jpg", "image/jpeg"},
      {".gif", "image/gif"},         {".wasm", "application/wasm"},
  };
  for (const Typed& typed : kTypes) {
    if (ascii::EndsWithIgnoringCase(name, typed.ending)) return std::string(typed.type);
  }
  // Any other ending, ".woff2" for example, or a name with no ending, is answered as plain bytes.
  return "application/octet-stream";
}

}  // namespace

std::string RuntimeShimScript(const std::vector<RuntimeFile>& files, const std::vector<RuntimeData>& data,
                              std::string_view pageAddress) {
  // The function opened here is closed at the end of kRuntimeShimBody. `saved` maps each original
  // address to its link from the page.
  std::string script = "<script>(function () {\nvar saved = {";
  for (std::size_t i = 0; i < files.size(); ++i) {
    script += i == 0 ? "\n" : ",\n";
    script += JsonString(files[i].address) + ": " + JsonString(files[i].link);
  }
  script += "};\nvar data = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    script += i == 0 ? "\n" : ",\n";
    // Each data entry is [content type, base64 text]. The body's bodyOf takes index 0 as the
    // response's Content-Type, and bytesOf decodes index 1 with atob.
    script += JsonString(data[i].address) + ": [" + JsonString(data[i].contentType) + ", \"";
    // Base64 text has no quotes or backslashes, so it goes between the quotes without escaping.
    AppendBase64(data[i].bytes, script);
    script += "\"]";
  }
  // original() reads every assigned value against this address. It reads a file: value inside the
  // copy's folder again as relative to it, so links already pointing into the copy reach the same
  // keys.
  script += "};\nvar pageAddress = " + JsonString(pageAddress) + ";";
  script += kRuntimeShimBody;
  return script + "</script>\n";
}

std::vector<Edit> RuntimeShimEdits(Run& run, const SavedDocument& page, std::string_view pageBytes) {
  // Only a run that recorded addresses its page's code uses at run time gets this script.
  if (!run.record.runtime().discovered) return {};
  FirstScript first;
  ScanHtml(pageBytes, first);
  if (!first.place()) return {};  // no code of its own makes addresses

  std::vector<RuntimeFile> files;
  for (const auto& [key, outcome] : run.record.outcomes()) {
    // The page itself is linked from the copy already; only resources are mapped.
    if (!outcome.saved || !outcome.linkFromPage.view().starts_with(LinkPath(run.saveTo.dataFolderName).view())) continue;
    files.push_back({key, std::string(outcome.linkFromPage.view())});
  }
  // In the order of their addresses, so that a copy made twice reads the same.
  std::sort(files.begin(), files.end(), [](const RuntimeFile& a, const RuntimeFile& b) { return a.address < b.address; });
  std::vector<RuntimeData> data;
  std::uint64_t dataBytes = 0;
  // The folder on disk holding the saved resources; each local name is joined to it directly.
  const Text dataPath = DataPath(run.saveTo);
  for (const RuntimeFile& file : files) {
    // Only addresses the run marked as data are embedded; every other file is only mapped to its
    // link.
    if (!run.record.runtime().dataKeys.contains(file.address)) continue;
    // at() cannot miss here: each file.address was taken from outcomes above.
    const Text localName = run.record.outcomes().at(file.address).linkFromStylesheet;
    std::string bytes = ReadWholeFile(ConcatText(dataPath, localName)).Release();
    // Written in as base64, a third larger; past the run's budget it stays out.
    const std::uint64_t written = (bytes.size() + 2) / 3 * 4;
    // A file past the budget is skipped but the loop goes on, so a smaller file after it can still
    // fit. dataBytes counts only what was embedded.
    if (PastBudget(run, dataBytes + written)) continue;
    dataBytes += written;
    data.push_back({file.address, ContentTypeOf(localName.view()), std::move(bytes)});
  }
  // The page's code reads its addresses against the address that answered.
  std::string script = RuntimeShimScript(files, data, page.address.view());
  // The growth is the whole script, address table and body included, not only the embedded bytes.
  run.record.RecordPageGrowth(script.size());
  // An empty span at the tag's start: the script is inserted before the first script tag, and no
  // byte of the page is replaced.
  return {Edit{{*first.place(), *first.place()}, std::move(script)}};
}

}  // namespace lumivex
