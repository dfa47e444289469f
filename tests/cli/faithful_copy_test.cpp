// Copies of modern pages that must open from disk exactly as the originals
// look. Each page of tests/fixtures/faithful/ and tests/fixtures/legacy/ is
// served live (the page's site, a second origin and an HTTPS origin), copied
// with lumivex-cli, and opened in headless Chromium twice: served, then from
// disk with the servers gone.
//
// For every page: the two pictures are the same to the pixel; the copy loads
// from disk everything the original loaded; the copy asks the network for
// nothing the servers have; every reference in the copy (found by the small
// reader of support/copy_references.h, independent of the engine) names a
// file that exists or a web address; and the page's own table pins the naming
// and rewriting rules it shows.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "cli/fixture_site.h"
#include "support/copy_references.h"
#include "support/temp_dir.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;

// The copy is <copy>/index.html, so its data folder is <copy>/indexdata.
constexpr const char* kDataFolderName = "indexdata";

// ---------------------------------------------------------------------------
// What each fixture page must show. Addresses use the {{SITE}}, {{OTHER}} and
// {{TLS}} placeholders of FixtureSite.

struct FixtureRedirect {
  Host host;
  std::string path;
  std::string location;
};

// A stylesheet moved to another folder: its relative urls follow it.
const std::vector<FixtureRedirect> kRedirects = {
    {Host::Other, "/legacy/theme.css", "{{OTHER}}/themes/v2/theme.css"},
};

// Whether a tag of the copy (found by its id) still carries an attribute.
struct AttributeCheck {
  std::string id;
  std::string attribute;
  bool kept;
};

// An address answered only as a browser asks for it, path and query exactly
// (a legacy script that reads its query); the body is a file of the fixture.
struct FixtureRoute {
  Host host;
  std::string target;  // path and query as a browser sends them
  std::string file;    // under the fixture's folder
  std::string contentType;
};

struct FaithfulPage {
  std::string name;
  std::string path;  // on the page's site
  // Addresses the run must fetch, each exactly once (however many spellings
  // and fragments the page uses); no address is ever fetched twice.
  std::vector<std::string> fetchedOnce{};
  // Addresses a run that resolves correctly never asks for.
  std::vector<std::string> neverFetched{};
  // Files the data folder must hold under exactly these names.
  std::vector<std::string> savedNames{};
  // Text of the page or of a stylesheet that the copy keeps byte for byte.
  std::vector<std::string> keptVerbatim{};
  // Text the copy must hold (the page or a saved stylesheet).
  std::vector<std::string> inCopy{};
  std::vector<AttributeCheck> attributes{};
  // Served paths the original loads but a page opened from a file never does:
  // Chromium refuses module scripts to a file:// page (its origin is null) and
  // reads no web app manifest for one.
  std::vector<std::string> neverLoadedFromFile{};
  // Served paths the browser fetches on its own schedule once the page has
  // loaded (the tab's icons): on a busy machine it may end before it opens
  // them from the copy. Their links are still checked by the reference scan.
  std::vector<std::string> loadedAtTheBrowsersPace{};
  // The folder under tests/fixtures/ whose www/, static/ and secure/ are served.
  std::string fixture = "faithful";
  std::vector<FixtureRoute> routes{};
  // Everything the page names is there: the run ends with no failure (0).
  bool complete = false;
  // Lines the run's log must hold.
  std::vector<std::string> inLog{};
  // Served paths whose content the copy carries inside its page, so it draws
  // them without opening their files: SVG sprites, since Chromium draws no
  // <use> of another file for a file:// page (an origin of its own).
  std::vector<std::string> carriedInPage{};
};

const std::vector<FaithfulPage> kPages = {
    // Vendor stylesheets (a grid, then an icon font in five formats with
    // version queries and fragments), names that share text, colliding local
    // names, a pinned stylesheet, visible code, and what a copy leaves on the web.
    {.name = "News",
     .path = "/news/index.html",
     .fetchedOnce = {"{{SITE}}/news/vendor/icons/fonts/icons.woff2?v=4.6.3",
                     "{{SITE}}/news/vendor/icons/fonts/icons.woff?v=4.6.3",
                     "{{SITE}}/news/vendor/icons/fonts/icons.ttf?v=4.6.3",
                     "{{SITE}}/news/vendor/icons/fonts/icons.svg?v=4.6.3",
                     "{{SITE}}/news/vendor/icons/fonts/icons.eot?v=4.6.3",
                     "{{SITE}}/news/vendor/grid/img/sprite.png",
                     "{{SITE}}/news/vendor/icons/img/sprite.png",
                     "{{SITE}}/news/css/ab.css",
                     "{{SITE}}/news/css/b.css",
                     "{{SITE}}/news/css/app.css?v=3",
                     "{{SITE}}/news/img/x.png",
                     "{{SITE}}/news/css/img/x.png",
                     "{{SITE}}/news/img/a.gif",
                     "{{SITE}}/news/img/stripe.png",
                     "{{SITE}}/news/img/late.png",
                     "{{SITE}}/news/js/headline.js"},
     .neverFetched = {"{{SITE}}/news/other.html"},
     .savedNames = {"cssmain.css", "cssapp_v=3.css", "imgx.png", "imgx-2.png", "imgsprite.png", "imgsprite-2.png"},
     .keptVerbatim = {"<pre>&lt;link rel=\"stylesheet\" href=\"css/main.css\"&gt;\n"
                      ".box { background: url(img/x.png); }</pre>",
                      "<!-- The banner before the redesign: <img src=\"img/banner-2019.png\"> -->",
                      "/* Before the redesign: .stripe { background: url(img/old-stripe.png); } */",
                      "<a href=\"#top\">",
                      "<a href=\"javascript:void(0)\">",
                      "<a href=\"mailto:desk@example.com\">",
                      "src=\"data:image/gif;base64,R0lGODlhAQABAPAAANYnKAAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==\""},
     .inCopy = {"href=\"{{SITE}}/news/other.html\"",
                "action=\"{{SITE}}/news/search\"",
                "src=\"{{SITE}}/news/embed/poll.html\"",
                "src=\"{{SITE}}/news/js/missing.js\"",
                "href=\"{{OTHER}}/css/retired.css\"",
                "src=\"{{OTHER}}/js/gone.js\"",
                "{{SITE}}/news/css/img/gone.png",
                "fontsicons_v=4.6.3.svg#lumivexicons"},
     .attributes = {{"app-css", "integrity", false},
                    {"app-css", "crossorigin", false},
                    {"headline-js", "crossorigin", false},
                    {"retired-css", "integrity", true},
                    {"retired-css", "crossorigin", true},
                    {"gone-js", "integrity", true},
                    {"gone-js", "crossorigin", true}}},
    // Every kind of <link>, @import chains with a cycle, style attributes,
    // stylesheets of another origin (one reached through a redirect) and of
    // the HTTPS origin, and a script of the same name on two origins.
    {.name = "Shop",
     .path = "/shop/index.html",
     .fetchedOnce = {"{{SITE}}/shop/img/favicon.png",      "{{SITE}}/shop/favicon.ico",
                     "{{SITE}}/shop/img/touch-icon.png",   "{{SITE}}/shop/img/mask.svg",
                     "{{SITE}}/shop/site.webmanifest",     "{{SITE}}/shop/img/hero.png",
                     "{{SITE}}/shop/js/cart.mjs",          "{{SITE}}/shop/css/base.css",
                     "{{SITE}}/shop/css/screen.css",       "{{SITE}}/shop/css/cycle-a.css",
                     "{{SITE}}/shop/css/cycle-b.css",      "{{SITE}}/shop/img/dot-a.png",
                     "{{SITE}}/shop/img/promo.png",        "{{SITE}}/shop/img/chip.png",
                     "{{SITE}}/shop/img/chip-2.png",       "{{SITE}}/shop/js/app.js",
                     "{{OTHER}}/js/app.js",                "{{OTHER}}/css/a.css",
                     "{{OTHER}}/img/x.png",                "{{OTHER}}/css/img/y.png",
                     "{{OTHER}}/legacy/theme.css",         "{{OTHER}}/themes/v2/theme.css",
                     "{{OTHER}}/themes/v2/img/panel.png",  "{{TLS}}/css/secure.css",
                     "{{TLS}}/img/lock.png",               "{{TLS}}/img/seal.png",
                     "{{TLS}}/fonts/blocks.woff2",         "{{TLS}}/fonts/blocks.ttf"},
     // The same names on the wrong origin or in the folder before the redirect.
     .neverFetched = {"{{SITE}}/img/x.png", "{{SITE}}/css/img/y.png", "{{OTHER}}/legacy/img/panel.png",
                      "{{SITE}}/shop/img/panel.png"},
     .savedNames = {"jsapp.js", "jsapp-2.js"},
     .neverLoadedFromFile = {"/shop/js/cart.mjs", "/shop/site.webmanifest"},
     .loadedAtTheBrowsersPace = {"/shop/img/favicon.png", "/shop/favicon.ico"}},
    // Every media kind: srcset on <img> and <source>, <picture>, video with a
    // poster, <source> and <track>, audio, an image input, <object>, <embed>,
    // SVG images, a Flash movie, and one SVG named with three fragments.
    {.name = "Gallery",
     .path = "/gallery/index.html",
     .fetchedOnce = {"{{SITE}}/gallery/img/photo-1x.png", "{{SITE}}/gallery/img/photo-2x.png",
                     "{{SITE}}/gallery/img/size-s.png",   "{{SITE}}/gallery/img/size-l.png",
                     "{{SITE}}/gallery/img/wide.png",     "{{SITE}}/gallery/img/narrow.png",
                     "{{SITE}}/gallery/img/fallback.png", "{{SITE}}/gallery/img/go.png",
                     "{{SITE}}/gallery/av/clip.webm",     "{{SITE}}/gallery/av/poster.png",
                     "{{SITE}}/gallery/av/still.webm",    "{{SITE}}/gallery/av/captions.vtt",
                     "{{SITE}}/gallery/av/tone.wav",      "{{SITE}}/gallery/img/chart.svg",
                     "{{SITE}}/gallery/img/badge.svg",    "{{SITE}}/gallery/img/svg-a.png",
                     "{{SITE}}/gallery/img/svg-b.png",    "{{SITE}}/gallery/img/pick.svg",
                     "{{SITE}}/gallery/flash/player.swf"},
     .savedNames = {"imgpick.svg"},
     .keptVerbatim = {"<param name=\"flashvars\" value=\"clip=intro&amp;autoplay=false\">",
                      "flashvars=\"clip=intro&amp;autoplay=false\""},
     .inCopy = {"imgpick.svg#red\"", "imgpick.svg#green\"", "imgpick.svg#blue)"}},

    // The pages of tests/fixtures/legacy/: sites as people meet them.
    //
    // A frameset of legacy server pages (frames named .asp), nested three
    // levels, one frame of another origin, a frame naming the page itself and
    // a first-level document framed again on the third level.
    {.name = "Frameset",
     .path = "/frames/index.html",
     .fetchedOnce = {"{{SITE}}/frames/top.asp?part=head", "{{SITE}}/frames/menu/left.asp",
                     "{{SITE}}/frames/menu/sub/inner.asp", "{{SITE}}/frames/deep.asp",
                     "{{OTHER}}/news/main.html",          "{{SITE}}/frames/css/top.css",
                     "{{SITE}}/frames/img/band.png",      "{{SITE}}/frames/img/logo.png",
                     "{{SITE}}/frames/menu/img/menu-bg.png", "{{SITE}}/frames/menu/img/dot.png",
                     "{{SITE}}/frames/menu/sub/inner.css", "{{SITE}}/frames/menu/sub/note.png",
                     "{{SITE}}/frames/img/deep.png",      "{{OTHER}}/news/css/main.css",
                     "{{OTHER}}/news/img/paper.png",      "{{OTHER}}/news/img/photo.png"},
     .fixture = "legacy"},
    // iframes of both origins, one named twice, one showing a picture, and srcdoc documents whose
    // references (a style block, a picture, a stylesheet, a frame) resolve
    // against the page; the src of an iframe with an srcdoc is never loaded.
    {.name = "Iframes",
     .path = "/embed/index.html",
     .fetchedOnce = {"{{SITE}}/embed/widgets/weather.html", "{{SITE}}/embed/widgets/weather.css",
                     "{{SITE}}/embed/widgets/sun.png",      "{{SITE}}/embed/img/cloud.png",
                     "{{OTHER}}/ads/banner.html",           "{{OTHER}}/ads/img/ad.png",
                     "{{SITE}}/embed/img/tile.png",         "{{SITE}}/embed/img/badge.png",
                     "{{SITE}}/embed/css/card.css",         "{{SITE}}/embed/css/stripe.png"},
     .neverFetched = {"{{SITE}}/embed/widgets/never.html"},
     .inCopy = {"Card &amp; weather"},
     .fixture = "legacy"},
    // Frames whose answers are a script, JSON, text and a page, all from
    // addresses of server pages. The first three hold a script that writes
    // the title it sets: the original shows them as text, so the copy must
    // save them under their own types and never run them as pages.
    {.name = "FrameTypes",
     .path = "/frametypes/index.html",
     .fetchedOnce = {"{{SITE}}/frametypes/script.php", "{{SITE}}/frametypes/data.php",
                     "{{SITE}}/frametypes/note.php", "{{SITE}}/frametypes/page.php"},
     .savedNames = {"frametypesscript.php.js", "frametypesdata.php.json", "frametypesnote.php.txt",
                    "frametypespage.php.html"},
     .fixture = "legacy",
     .routes = {{Host::Site, "/frametypes/script.php", "routes/frametypes/script.js", "text/javascript"},
                {Host::Site, "/frametypes/data.php", "routes/frametypes/data.json", "application/json"},
                {Host::Site, "/frametypes/note.php", "routes/frametypes/note.txt", "text/plain"},
                {Host::Site, "/frametypes/page.php", "routes/frametypes/page.html", "text/html"}},
     .complete = true},
    // A GBK portal: Chinese file names in paths, "&amp;" in addresses, a
    // stylesheet and a picture that a script answers only for the exact
    // decoded query (the picture's query in GBK). Needs the "read" branch
    // (character references, path as UTF-8 and query in the page's charset)
    // and the "names" branch (a stylesheet saved as .css).
    {.name = "GbkPortal",
     .path = "/portal/index.asp",
     .fetchedOnce = {"{{SITE}}/portal/skin/style.php?theme=blue&v=2",
                     "{{SITE}}/portal/skin/img/nav.png",
                     "{{SITE}}/upload/%E5%9B%BE%E7%89%87/%E6%A8%AA%E5%B9%85.png",
                     "{{SITE}}/upload/%E5%9B%BE%E7%89%87/%E5%BA%95%E7%BA%B9.png",
                     "{{SITE}}/portal/img/%E8%A1%A8%E6%A0%BC.png",
                     "{{SITE}}/portal/weather.php?city=%B1%B1%BE%A9&size=s"},
     .neverFetched = {"{{SITE}}/portal/skin/style.php?theme=blue&amp;v=2"},
     .keptVerbatim = {"&amp; "},
     .fixture = "legacy",
     .routes = {{Host::Site, "/portal/skin/style.php?theme=blue&v=2", "routes/portal/style.css", "text/css"},
                {Host::Site, "/portal/weather.php?city=%B1%B1%BE%A9&size=s", "routes/portal/sunny.png",
                 "image/png"}}},
    // A GBK page whose charset only the Content-Type header names: Chinese
    // folder and file names, a stylesheet without @charset naming a picture
    // of a Chinese name, and Chinese text. The copy, which has no header,
    // must declare GBK itself.
    {.name = "GbkHeader",
     .path = "/gbkheader/index.asp",
     .fetchedOnce = {"{{SITE}}/gbkheader/%E6%A0%B7%E5%BC%8F/%E4%B8%BB%E9%A2%98.css",
                     "{{SITE}}/gbkheader/%E5%9B%BE%E7%89%87/%E6%A0%87%E5%BF%97.png",
                     "{{SITE}}/gbkheader/%E5%9B%BE%E7%89%87/%E5%BA%95%E7%BA%B9.png"},
     .savedNames = {"样式主题.css", "图片标志.png", "图片底纹.png"},
     .inCopy = {"<head><meta charset=\"GBK\">"},
     .fixture = "legacy",
     .routes = {{Host::Site, "/gbkheader/index.asp", "routes/gbkheader/index.html", "text/html; charset=GBK"}},
     .complete = true,
     .inLog = {"网页编码为： GBK2312"}},
    // A modern build: a <base href>, an extensionless stylesheet, a picture
    // with a very long query, lazy-loading attributes that a small script
    // moves into place, an empty stylesheet and script, a script string
    // joining two font addresses (a guess that fails), image-set() with a
    // bare string, an @font-face src list, and @import with layer(),
    // supports() and media; the run must end with no failure. Needs the
    // "read" branch (base href, lazy-loading attributes, image-set, empty
    // files, guesses) and the "names" branch (a stylesheet saved as .css,
    // names of at most 200 bytes).
    // Addresses in a stylesheet, a <style> block and style attributes written
    // with every kind of CSS escape: hex with the space it takes, beyond
    // ASCII, an escaped quote, space and bracket, an escaped line break in a
    // string, in url(), @import and image-set().
    {.name = "CssEscapes",
     .path = "/escapes/index.html",
     .fetchedOnce = {"{{SITE}}/escapes/css/escapes.css", "{{SITE}}/escapes/css/theme-dark.css",
                     "{{SITE}}/escapes/img/1.png", "{{SITE}}/escapes/img/a%22b.png",
                     "{{SITE}}/escapes/img/im%20age.png", "{{SITE}}/escapes/img/%C3%A9t%C3%A9.png",
                     "{{SITE}}/escapes/img/paren).png", "{{SITE}}/escapes/img/set.png",
                     "{{SITE}}/escapes/img/linebreak.png", "{{SITE}}/escapes/img/dark.png",
                     "{{SITE}}/escapes/img/block.png", "{{SITE}}/escapes/img/block-quoted.png",
                     "{{SITE}}/escapes/img/attr-ibute.png", "{{SITE}}/escapes/img/attr%20bare.png"},
     .fixture = "legacy",
     .complete = true},
    // srcdoc documents with a <base href> of their own: a relative one, one of
    // another origin, and one inside it read against it. The page's own
    // picture of the same name is another picture.
    {.name = "SrcdocBase",
     .path = "/bases/srcdoc.html",
     .fetchedOnce = {"{{SITE}}/bases/theme/pic.png", "{{SITE}}/bases/theme/stripe.png", "{{SITE}}/bases/pic.png",
                     "{{OTHER}}/cdn/v2/pic.png", "{{OTHER}}/cdn/top.png"},
     .neverFetched = {"{{SITE}}/bases/stripe.png", "{{OTHER}}/cdn/v2/top.png"},
     .fixture = "legacy",
     .complete = true},
    // A javascript: and a data: base, which browsers ignore.
    {.name = "JavascriptBase",
     .path = "/bases/javascript.html",
     .fetchedOnce = {"{{SITE}}/bases/img/javascript.css", "{{SITE}}/bases/img/javascript.png",
                     "{{SITE}}/bases/img/javascript-bg.png"},
     .fixture = "legacy",
     .complete = true},
    {.name = "DataBase",
     .path = "/bases/data.html",
     .fetchedOnce = {"{{SITE}}/bases/img/data.css", "{{SITE}}/bases/img/data.png", "{{SITE}}/bases/img/data-bg.png"},
     .fixture = "legacy",
     .complete = true},
    // A documentation page drawing 27 icons from one SVG sprite with <use>
    // (href and xlink:href), one of them through a gradient, a clip and
    // shapes the sprite uses again, and a picture through <feImage> and
    // <image>: each file fetched once. The sprite is carried in the page,
    // its ids and inner references prefixed; the picture stays a link with
    // its fragment.
    {.name = "SvgSprite",
     .path = "/sprite/docs/index.html",
     .fetchedOnce = {"{{SITE}}/sprite/assets/icons.svg", "{{SITE}}/sprite/assets/photo.png"},
     .savedNames = {"assetsicons.svg", "assetsphoto.png"},
     .inCopy = {"<use href=\"#lumivex-sprite1-home\"/>", "<use xlink:href=\"#lumivex-sprite1-gear\"/>",
                "<symbol id=\"lumivex-sprite1-weather\"", "clip-path=\"url(#lumivex-sprite1-round)\"",
                "style=\"fill: url('#lumivex-sprite1-sky')\"", "<use xlink:href=\"#lumivex-sprite1-sun\"/>",
                "assetsphoto.png#whole\""},
     .fixture = "legacy",
     .complete = true,
     .carriedInPage = {"/sprite/assets/icons.svg"}},
    // Icons from a sprite that also holds a script, event attributes, a
    // style sheet for the page, a foreignObject, a link and an animation:
    // the copy carries the icons alone, so it draws what the original drew
    // and runs nothing the original did not run.
    {.name = "HostileSprite",
     .path = "/sprite/docs/hostile.html",
     .fetchedOnce = {"{{SITE}}/sprite/assets/hostile.svg"},
     .savedNames = {"assetshostile.svg"},
     .inCopy = {"<use href=\"#lumivex-sprite1-ok\"/>", "<use xlink:href=\"#lumivex-sprite1-titled\"/>"},
     .fixture = "legacy",
     .complete = true,
     .carriedInPage = {"/sprite/assets/hostile.svg"}},
    {.name = "ModernBuild",
     .path = "/app/index.html",
     .fetchedOnce = {"{{SITE}}/app/theme/css",               "{{SITE}}/app/static/css/app.css?v=5f3a9c",
                     "{{SITE}}/app/static/img/theme-bg.png", "{{SITE}}/app/static/img/hero.png",
                     "{{SITE}}/app/static/img/lazy-1.png",   "{{SITE}}/app/static/img/lazy-2.png",
                     "{{SITE}}/app/static/img/lazy-2@2x.png", "{{SITE}}/app/static/img/lazy-bg.png",
                     "{{SITE}}/app/static/css/custom.css",   "{{SITE}}/app/static/js/app.js",
                     "{{SITE}}/app/static/css/layers.css",   "{{SITE}}/app/static/css/grid.css",
                     "{{SITE}}/app/static/css/wide.css",     "{{SITE}}/app/static/fonts/blocks.ttf",
                     "{{SITE}}/app/static/img/set-fallback.png", "{{SITE}}/app/static/img/set-1x.png",
                     "{{SITE}}/app/static/img/set-2x.png",   "{{SITE}}/app/static/img/wset-1x.png",
                     "{{SITE}}/app/static/img/wset-2x.png",  "{{SITE}}/app/static/img/layer.png",
                     "{{SITE}}/app/static/img/grid.png",     "{{SITE}}/app/static/img/wide.png",
                     "{{SITE}}/app/static/img/pixel.png?w=64&h=64&fit=crop&q=80&sig=ba1c71fc7b9dde14dd2c3c65be888197ceebd247c2b3a82a8892dc683546ba1c71fc7b9dde14dd2c3c65be888197ceebd247c2b3a82a8892dc683546ba1c71fc7b9dde14dd2c3c65be888197ceebd247c2b3a82a8892dc683546ba1c71fc7b9dde14dd2c3c65be888197ceebd247c2b3a82a8892dc683546"},
     .neverFetched = {"{{SITE}}/app/css/app.css?v=5f3a9c", "{{SITE}}/app/img/hero.png"},
     .fixture = "legacy",
     .routes = {{Host::Site, "/app/theme/css", "routes/app/theme.css", "text/css"}},
     .complete = true},
};

// ---------------------------------------------------------------------------

// An integrity value's hash of `bytes` (without its "sha384-").
std::string Sha384Base64(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha384(), nullptr);
  std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
  encoded.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                                          digest, static_cast<int>(length))));
  return encoded;
}

// ---------------------------------------------------------------------------
// One page of the fixture, live, and its copy.

class PageCopy {
 public:
  explicit PageCopy(const FaithfulPage& page)
      : site(std::string(LUMIVEX_TESTS_DIR) + "/fixtures/" + page.fixture), page_(page) {
    for (const FixtureRedirect& redirect : kRedirects) site.Redirect(redirect.host, redirect.path, redirect.location);
    for (const FixtureRoute& route : page.routes) {
      site.ServeExactly(route.host, route.target,
                        std::string(LUMIVEX_TESTS_DIR) + "/fixtures/" + page.fixture + "/" + route.file,
                        route.contentType);
    }
    run = CopyWithCli(site, PageUrl(), pagePath, home, dir.path());
    runRequests = site.Requests();
  }

  std::string PageUrl() const { return site.BaseUrl(Host::Site) + page_.path; }

  // A reference of the original page as an address (enough for these pages:
  // no base element, no dot segments).
  std::string ResolveAgainstPage(const std::string& reference) const {
    if (HasScheme(reference)) return reference;
    if (reference[0] == '/') return site.BaseUrl(Host::Site) + reference;
    return PageUrl().substr(0, PageUrl().rfind('/') + 1) + reference;
  }

  // The host and decoded path of an address on one of the servers.
  bool OnFixture(const std::string& url, Host& host, std::string& path) const {
    for (Host candidate : {Host::Site, Host::Other, Host::Tls}) {
      const std::string base = site.BaseUrl(candidate);
      if (url.size() > base.size() && Lower(url.substr(0, base.size())) == base && url[base.size()] == '/') {
        host = candidate;
        path = PercentDecoded(WithoutQueryAndFragment(url.substr(base.size())));
        return true;
      }
    }
    return false;
  }

  // The server answers it with content (directly or through a redirect).
  bool ServerHas(Host host, const std::string& path) const {
    if (site.Served(host, path) != nullptr) return true;
    return std::any_of(kRedirects.begin(), kRedirects.end(),
                       [&](const FixtureRedirect& r) { return r.host == host && r.path == path; });
  }

  bool ServerHas(const std::string& url) const {
    Host host;
    std::string path;
    return OnFixture(url, host, path) && ServerHas(host, path);
  }

  // Every text file the copy is made of: the page, each stylesheet and each
  // framed document.
  std::vector<std::string> CopiedTextFiles() const {
    std::vector<std::string> files = {pagePath};
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(copyFolder, ignored)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || path == pagePath) continue;
      if (path.extension() == ".css" || path.extension() == ".html") files.push_back(path.string());
    }
    return files;
  }

  // Keeps the copy and both pictures in $LUMIVEX_KEEP_COPIES/<page>, to look at.
  void KeepForInspection() const {
    const char* keep = std::getenv("LUMIVEX_KEEP_COPIES");
    if (keep == nullptr || *keep == '\0') return;
    const fs::path target = fs::path(keep) / page_.name;
    std::error_code ignored;
    fs::remove_all(target, ignored);
    fs::create_directories(target / "copy", ignored);
    fs::copy(copyFolder, target / "copy", fs::copy_options::recursive, ignored);
    for (const char* render : {"original", "copy"}) {
      fs::copy_file(dir.path() + "/browser-" + render + "/screenshot.png", target / (std::string(render) + ".png"),
                    ignored);
    }
  }

  TempDir dir;
  FixtureSite site;
  std::string home = dir.path() + "/home";
  std::string copyFolder = dir.path() + "/copy";
  std::string pagePath = copyFolder + "/index.html";
  std::string dataFolder = copyFolder + "/" + kDataFolderName;
  ProgramRun run;
  std::vector<HostRequest> runRequests;

 private:
  const FaithfulPage& page_;
};

// ---------------------------------------------------------------------------
// The checks, each over one page's copy.

void ExpectEachAddressFetchedOnce(const PageCopy& copy, const FaithfulPage& page) {
  std::map<std::string, int> fetches;
  for (const HostRequest& request : copy.runRequests) ++fetches[copy.site.BaseUrl(request.host) + request.target];
  for (const std::string& address : page.fetchedOnce) {
    const std::string url = copy.site.FillIn(address);
    EXPECT_EQ(fetches[url], 1) << url << " is not fetched exactly once";
  }
  for (const auto& [url, count] : fetches) EXPECT_LE(count, 1) << url << " is fetched " << count << " times";
  for (const std::string& address : page.neverFetched) {
    const std::string url = copy.site.FillIn(address);
    EXPECT_EQ(fetches[url], 0) << url << " is fetched: a reference was resolved against the wrong base";
  }
}

// The fixture itself: every integrity value names the hash of what is served,
// so that the original really applies what the copy must show.
void ExpectOriginalIntegrityHolds(const PageCopy& copy, const std::string& originalPage) {
  for (const Tag& tag : ReadPage(originalPage).tags) {
    const std::string* integrity = tag.Attribute("integrity");
    const std::string* target = tag.Attribute(tag.name == "link" ? "href" : "src");
    if (integrity == nullptr || target == nullptr) continue;
    const std::string url = copy.ResolveAgainstPage(*target);
    Host host;
    std::string path;
    if (!copy.OnFixture(url, host, path) || copy.site.Served(host, path) == nullptr) continue;
    EXPECT_EQ(*integrity, "sha384-" + Sha384Base64(*copy.site.Served(host, path)))
        << "the fixture's integrity value for " << url << " is stale: run make_assets.sh";
  }
}

// What stays of a document when its links are rewritten: its tags, in order,
// and its style blocks without their references. A <meta charset> is left out:
// the copy of a document whose charset its header named declares it.
std::string DocumentShape(const std::string& html) {
  const PageParts parts = ReadPage(html);
  std::string shape;
  for (const Tag& tag : parts.tags) {
    if (tag.name == "meta" && tag.Attribute("charset") != nullptr) continue;
    shape += "<" + tag.name + ">";
  }
  for (const std::string& block : parts.styleBlocks) shape += ScanStyle(block).skeleton;
  return shape;
}

// Is this opened file of the copy the one the server sent? Framed documents
// are rewritten too, so only their shape must agree. Stylesheets are
// rewritten, so only their text outside the references must agree; a
// stylesheet is saved under a name ending in ".css" whatever its address.
bool SameResource(const std::string& copiedFile, const std::string& served) {
  const std::string copied = ReadFileContents(copiedFile);
  if (copied == served) return true;
  if (fs::path(copiedFile).extension() == ".html") return DocumentShape(copied) == DocumentShape(served);
  return fs::path(copiedFile).extension() == ".css" && ScanStyle(copied).skeleton == ScanStyle(served).skeleton;
}

void ExpectCopyLoadsFromDiskWhatTheOriginalLoaded(const PageCopy& copy, const FaithfulPage& page,
                                                  const std::vector<HostRequest>& originalLoads,
                                                  const PageRender& opened) {
  std::set<std::pair<Host, std::string>> checked;
  for (const HostRequest& load : originalLoads) {
    if (!checked.insert({load.host, load.path}).second) continue;
    const std::string* served = copy.site.Served(load.host, load.path);
    if (served == nullptr || load.path == page.path) continue;
    const auto listed = [&](const std::vector<std::string>& paths) {
      return std::find(paths.begin(), paths.end(), load.path) != paths.end();
    };
    if (listed(page.neverLoadedFromFile) || listed(page.loadedAtTheBrowsersPace) || listed(page.carriedInPage)) {
      continue;
    }
    const bool loaded = std::any_of(opened.openedFiles.begin(), opened.openedFiles.end(), [&](const std::string& f) {
      return SameResource(f, *served);
    });
    EXPECT_TRUE(loaded) << copy.site.BaseUrl(load.host) << load.path
                        << " was loaded by the original, but the copy opened no file holding it";
  }
}

void ExpectCopyAsksTheNetworkForNothingServed(const PageCopy& copy, const PageRender& opened) {
  const std::set<std::string> asked(opened.pageRequests.begin(), opened.pageRequests.end());
  for (const std::string& url : asked) {
    EXPECT_FALSE(copy.ServerHas(url)) << "the copy asked the network for " << url << ", which was there to be saved";
  }
}

void ExpectSamePicture(const PageRender& original, const PageRender& opened) {
  const PixelDifference difference = ComparePngs(original.screenshot, opened.screenshot);
  ASSERT_EQ(difference.error, "");
  EXPECT_EQ(difference.differing, 0) << difference.differing << " of " << difference.total << " pixels differ";
}

// Every reference of the copy names a file of the copy, or is an address the
// copy could not have saved, or is a fragment, data, script or mail value.
void ExpectEveryReferenceResolves(const PageCopy& copy) {
  for (const std::string& file : copy.CopiedTextFiles()) {
    const std::string text = ReadFileContents(file);
    const std::vector<Reference> references =
        fs::path(file).extension() == ".html" ? PageReferences(text) : StylesheetReferences(text);
    const std::string folder = fs::path(file).parent_path().string();
    const std::string shortName = fs::relative(file, copy.copyFolder).string();
    if (fs::path(file).extension() == ".html") {
      for (const Tag& tag : ReadPage(text).tags) {
        EXPECT_FALSE(tag.name == "base" && tag.Attribute("href") != nullptr)
            << shortName << " keeps a <base href>: its local links lead elsewhere";
      }
    }
    for (const Reference& reference : references) {
      const std::string& value = reference.value;
      if (value.empty() || value[0] == '#') continue;
      if (HasScheme(value)) {
        const std::string scheme = Lower(value.substr(0, value.find(':')));
        if (scheme == "data" || scheme == "javascript" || scheme == "mailto") continue;
        EXPECT_FALSE(reference.use == Use::Loaded && copy.ServerHas(value))
            << shortName << " " << reference.where << " \"" << value << "\" still loads from the web what was there "
            << "to be saved";
        continue;
      }
      const std::string local = PercentDecoded(WithoutQueryAndFragment(value));
      if (local.empty()) continue;  // "?query" alone names the file itself
      const fs::path path = local[0] == '/' ? fs::path(local) : fs::path(folder) / local;
      EXPECT_TRUE(fs::is_regular_file(path))
          << shortName << " " << reference.where << " \"" << value << "\" names no file of the copy";
    }
  }
}

void ExpectPinnedRules(const PageCopy& copy, const FaithfulPage& page) {
  for (const std::string& name : page.savedNames) {
    EXPECT_TRUE(fs::is_regular_file(copy.dataFolder + "/" + name)) << "the data folder has no " << name;
  }
  std::string copiedTexts;
  for (const std::string& file : copy.CopiedTextFiles()) copiedTexts += ReadFileContents(file);
  for (const std::string& text : page.keptVerbatim) {
    EXPECT_NE(copiedTexts.find(text), std::string::npos) << "the copy changed or lost: " << text;
  }
  for (const std::string& text : page.inCopy) {
    const std::string filled = copy.site.FillIn(text);
    EXPECT_NE(copiedTexts.find(filled), std::string::npos) << "the copy does not hold: " << filled;
  }
  const PageParts parts = ReadPage(ReadFileContents(copy.pagePath));
  for (const AttributeCheck& check : page.attributes) {
    const auto tag = std::find_if(parts.tags.begin(), parts.tags.end(), [&](const Tag& t) {
      return t.Attribute("id") != nullptr && *t.Attribute("id") == check.id;
    });
    ASSERT_NE(tag, parts.tags.end()) << "the copy has no tag with id " << check.id;
    EXPECT_EQ(tag->Attribute(check.attribute) != nullptr, check.kept)
        << "#" << check.id << " " << (check.kept ? "lost" : "kept") << " its " << check.attribute;
  }
}

// ---------------------------------------------------------------------------

void PrintTo(const FaithfulPage& page, std::ostream* out) { *out << page.path; }

class FaithfulCopyTest : public ::testing::TestWithParam<FaithfulPage> {};

TEST_P(FaithfulCopyTest, CopyOpensFromDiskExactlyAsTheOriginal) {
  const FaithfulPage& page = GetParam();
  PageCopy copy(page);
  ASSERT_FALSE(copy.run.timedOut) << "lumivex-cli did not finish\n" << copy.run.out;
  // Some pages name missing resources on purpose: saved, with failures (3).
  ASSERT_TRUE(copy.run.exitCode == 0 || copy.run.exitCode == 3) << copy.run.out << copy.run.err;
  if (page.complete) {
    EXPECT_EQ(copy.run.exitCode, 0) << copy.run.out;
  }
  for (const std::string& line : page.inLog) {
    EXPECT_NE(copy.run.out.find(line), std::string::npos) << "the log has no line " << line << "\n" << copy.run.out;
  }
  const std::string* originalPage = copy.site.Served(Host::Site, page.path);
  ASSERT_NE(originalPage, nullptr);
  ExpectOriginalIntegrityHolds(copy, *originalPage);
  {
    SCOPED_TRACE("fetching");
    ExpectEachAddressFetchedOnce(copy, page);
  }
  {
    SCOPED_TRACE("references of the copy");
    ExpectEveryReferenceResolves(copy);
  }
  {
    SCOPED_TRACE("naming and rewriting rules");
    ExpectPinnedRules(copy, page);
  }

  if (!IsRunnable(kChromiumPath)) GTEST_SKIP() << kChromiumPath << " is not installed";
  if (!IsRunnable("/usr/bin/compare")) GTEST_SKIP() << "ImageMagick's compare is not installed";
  copy.site.ClearRequests();
  const PageRender original = RenderPage(copy.PageUrl(), {copy.dir.path() + "/browser-original", true, {}});
  ASSERT_TRUE(original.rendered) << original.browserLog;
  const std::vector<HostRequest> originalLoads = copy.site.Requests();

  copy.site.Stop();
  const PageRender opened =
      RenderPage("file://" + copy.pagePath, {copy.dir.path() + "/browser-copy", false,
                                             {copy.copyFolder, copy.dataFolder}});
  copy.KeepForInspection();
  ASSERT_TRUE(opened.rendered) << opened.browserLog;
  {
    SCOPED_TRACE("loading from disk");
    ExpectCopyLoadsFromDiskWhatTheOriginalLoaded(copy, page, originalLoads, opened);
    ExpectCopyAsksTheNetworkForNothingServed(copy, opened);
  }
  {
    SCOPED_TRACE("pixels");
    ExpectSamePicture(original, opened);
  }
}

INSTANTIATE_TEST_SUITE_P(FixturePages, FaithfulCopyTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<FaithfulPage>& info) { return info.param.name; });

}  // namespace
}  // namespace lumivex::test
