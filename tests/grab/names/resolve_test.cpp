/*
 * Checks how references found in a page become absolute addresses and file names. PageBaseFor
 * turns a site root and the address that answered into a PageBase with a site root, scheme, folder
 * and charset. ResolveUrl resolves each reference against that base, and BaseFromHref derives a
 * new base from a <base href>. ParentSegment, FileSegment, AddressForNaming and the one-argument
 * LocalName then read a resolved address to name its local copy. A base is always built first, and
 * its charset may be set on it afterwards, before resolving.
 */
#include "grab/names/resolve.h"

#include "grab/names/short_hash.h"

#include <string>

#include <gtest/gtest.h>

#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

// One reference and what each step should make of it: the resolved address, its last folder, its
// last segment and its local name.
struct ResolveCase {
  const char* reference;
  const char* resolved;
  const char* parent;
  const char* file;
  const char* localName;
};

// Runs every row against one base, so a table of references shares the page they were found in,
// and SCOPED_TRACE names the failing reference.
void ExpectResolutions(const PageBase& base, const std::vector<ResolveCase>& cases) {
  for (const ResolveCase& row : cases) {
    SCOPED_TRACE(row.reference);
    const Text resolved = ResolveUrl(row.reference, base);
    EXPECT_EQ(resolved, Text(row.resolved));
    EXPECT_EQ(ParentSegment(resolved), Text(row.parent));
    EXPECT_EQ(FileSegment(resolved), Text(row.file));
    // LocalName alone numbers nothing: "a/img/x.gif" and "b/img/x.gif" below both give "imgx.gif".
    EXPECT_EQ(LocalName(resolved), Text(row.localName));
  }
}

TEST(ResolveUrl, PageAtTheTopOfTheSite) {
  // The page sits at the root, so "../" past it stays at the root (one, two or three levels give
  // one address), and a scheme-relative "//" takes http. A file directly under the host gets the
  // host as its name's prefix, as in "shop.teststyle.css". The fragment is dropped from the local
  // name, and the query joins the stem with "_" before the extension.
  ExpectResolutions(
      PageBaseFor("http://shop.test", "http://shop.test/index.html"),
      {
          {"css/style.css", "http://shop.test/css/style.css", "css", "style.css", "cssstyle.css"},
          {"/css/style.css", "http://shop.test/css/style.css", "css", "style.css", "cssstyle.css"},
          {"style.css", "http://shop.test/style.css", "shop.test", "style.css", "shop.teststyle.css"},
          {"a/b/c/d.png", "http://shop.test/a/b/c/d.png", "c", "d.png", "cd.png"},
          {"http://cdn.test/js/a.js", "http://cdn.test/js/a.js", "js", "a.js", "jsa.js"},
          {"HTTP://cdn.test/a.js", "HTTP://cdn.test/a.js", "cdn.test", "a.js", "cdn.testa.js"},
          {"https://cdn.test/a.js", "https://cdn.test/a.js", "cdn.test", "a.js", "cdn.testa.js"},
          {"../img/a.gif", "http://shop.test/img/a.gif", "img", "a.gif", "imga.gif"},
          {"../../img/a.gif", "http://shop.test/img/a.gif", "img", "a.gif", "imga.gif"},
          {"../../../img/a.gif", "http://shop.test/img/a.gif", "img", "a.gif", "imga.gif"},
          {"./img/a.gif", "http://shop.test/img/a.gif", "img", "a.gif", "imga.gif"},
          {"img/../x.gif", "http://shop.test/x.gif", "shop.test", "x.gif", "shop.testx.gif"},
          {"//cdn.test/a.js", "http://cdn.test/a.js", "cdn.test", "a.js", "cdn.testa.js"},
          {"img/", "http://shop.test/img/", "img", "", "img"},
          {"", "http://shop.test/", "shop.test", "", "shop.test"},
          {"show.php?id=3", "http://shop.test/show.php?id=3", "shop.test", "show.php?id=3",
           "shop.testshow_id=3.php"},
          {"go.php?u=http://cdn.test/a.gif", "http://shop.test/go.php?u=http://cdn.test/a.gif",
           "cdn.test", "a.gif", "shop.testgo_u=http___cdn.test_a.gif.php"},
          {"css/app.css?v=3#x",
           "http://shop.test/css/app.css?v=3#x", "css", "app.css?v=3#x", "cssapp_v=3.css"},
          {"a/img/x.gif", "http://shop.test/a/img/x.gif", "img", "x.gif", "imgx.gif"},
          {"b/img/x.gif", "http://shop.test/b/img/x.gif", "img", "x.gif", "imgx.gif"},
      });
}

TEST(ResolveUrl, PageInASubFolder) {
  // With the page in "news/", a plain relative reference lands in that folder, while "/" and
  // absolute ones ignore it. Dots are collapsed in the path only: "img/./a.gif?x=.." keeps "x=.."
  // and its local name becomes "imga_x=...gif".
  ExpectResolutions(
      PageBaseFor("http://shop.test", "http://shop.test/news/today.html"),
      {
          {"css/a.css", "http://shop.test/news/css/a.css", "css", "a.css", "cssa.css"},
          {"/css/a.css", "http://shop.test/css/a.css", "css", "a.css", "cssa.css"},
          {"a.css", "http://shop.test/news/a.css", "news", "a.css", "newsa.css"},
          {"../img/a.gif", "http://shop.test/img/a.gif", "img", "a.gif", "imga.gif"},
          {"../../../img/a.gif", "http://shop.test/img/a.gif", "img", "a.gif", "imga.gif"},
          {"img/../x.gif", "http://shop.test/news/x.gif", "news", "x.gif", "newsx.gif"},
          {"https://cdn.test/a.js", "https://cdn.test/a.js", "cdn.test", "a.js", "cdn.testa.js"},
          {"HTTP://cdn.test/a.js", "HTTP://cdn.test/a.js", "cdn.test", "a.js", "cdn.testa.js"},
          {"//cdn.test/a.js", "http://cdn.test/a.js", "cdn.test", "a.js", "cdn.testa.js"},
          {"http://cdn.test/x/../y/./a.js", "http://cdn.test/y/a.js", "y", "a.js", "ya.js"},
          {"img/./a.gif?x=..", "http://shop.test/news/img/a.gif?x=..", "img", "a.gif?x=..",
           "imga_x=...gif"},
      });
}

// PageBaseFor keeps the site root as given but takes the scheme, lower-cased, and the folder from
// the final address; with no final address both come from the site root.
TEST(PageBaseFor, TakesTheFolderOfTheAddressThatAnswered) {
  struct Case {
    const char* name;
    const char* siteRoot;
    const char* finalUrl;
    const char* scheme;
    const char* folder;
  };
  const Case cases[] = {
      {"file in a folder", "http://shop.test", "http://shop.test/news/today.html", "http://",
       "http://shop.test/news/"},
      {"redirected to the folder", "http://host", "http://host/docs/", "http://", "http://host/docs/"},
      {"folder without its slash", "http://host", "http://host/docs", "http://", "http://host/"},
      {"query excluded", "http://host", "http://host/a/b.php?next=/x/y", "http://", "http://host/a/"},
      {"fragment excluded", "http://host", "http://host/a/b.html#c/d", "http://", "http://host/a/"},
      {"empty path", "http://host", "http://host", "http://", "http://host/"},
      {"empty path with query", "http://host", "http://host?x=/y", "http://", "http://host/"},
      {"not known", "https://host", "", "https://", "https://host/"},
      {"https page", "https://host", "https://host/a/b.html", "https://", "https://host/a/"},
      {"scheme in capitals", "http://host", "HTTPS://host/a/b", "https://", "https://host/a/"},
      {"dots in the page's own path", "http://host", "http://host/a/../b/./c.html", "http://",
       "http://host/b/"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const PageBase base = PageBaseFor(row.siteRoot, row.finalUrl);
    EXPECT_EQ(base.siteRoot, Text(row.siteRoot));
    EXPECT_EQ(base.scheme, Text(row.scheme));
    EXPECT_EQ(base.folderUrl, Text(row.folder));
  }
}

TEST(ResolveUrl, SchemeRelativeTakesThePagesScheme) {
  const PageBase base = PageBaseFor("https://shop.test", "https://shop.test/a/b.html");
  EXPECT_EQ(ResolveUrl("//cdn.test/a.js", base), Text("https://cdn.test/a.js"));
  EXPECT_EQ(ResolveUrl("/x/../../y.js", base), Text("https://shop.test/y.js"));
  EXPECT_EQ(ResolveUrl("c.js", base), Text("https://shop.test/a/c.js"));
}

// An address is requested as a browser requests it: the path percent-encoded
// as UTF-8, the query in the page's charset, so a GBK page's Chinese path is
// found on the server; every spelling of it gives one text.
TEST(ResolveUrl, EncodesThePathAsUtf8AndTheQueryInThePagesCharset) {
  struct Case {
    const char* name;
    const char* reference;  // as read from the page: UTF-8
    Charset charset;
    const char* resolved;
  };
  // The path is encoded as UTF-8 whatever the page's charset, an already encoded path comes out
  // the same, and only the query changes with the charset. A character the charset lacks is first
  // written as a numeric character reference and then encoded. A backslash turns into "/" only
  // before the query.
  const Case cases[] = {
      {"Chinese path, GBK page", "/upload/\xE5\x9B\xBE\xE7\x89\x87/\xE6\xA8\xAA\xE5\xB9\x85.jpg", Charset::Gbk,
       "http://shop.test/upload/%E5%9B%BE%E7%89%87/%E6%A8%AA%E5%B9%85.jpg"},
      {"the same path written encoded", "/upload/%E5%9B%BE%E7%89%87/%E6%A8%AA%E5%B9%85.jpg", Charset::Gbk,
       "http://shop.test/upload/%E5%9B%BE%E7%89%87/%E6%A8%AA%E5%B9%85.jpg"},
      {"Chinese query, GBK page", "s.asp?q=\xE4\xB8\xAD\xE6\x96\x87&p=1", Charset::Gbk,
       "http://shop.test/a/s.asp?q=%D6%D0%CE%C4&p=1"},
      {"Chinese query, UTF-8 page", "s.asp?q=\xE4\xB8\xAD\xE6\x96\x87", Charset::Utf8,
       "http://shop.test/a/s.asp?q=%E4%B8%AD%E6%96%87"},
      {"a character GBK lacks, as &#N;", "s.asp?q=\xF0\x9F\x98\x80", Charset::Gbk,
       "http://shop.test/a/s.asp?q=%26%23128512%3B"},
      {"spaces, quotes and brackets", "my file \"1\".png?a b='c'#x y", Charset::Utf8,
       "http://shop.test/a/my%20file%20%221%22.png?a%20b=%27c%27#x%20y"},
      {"a fragment beyond ASCII as UTF-8", "p.html#\xE7\xAB\xA0", Charset::Gbk,
       "http://shop.test/a/p.html#%E7%AB%A0"},
      {"backslashes before the query are slashes", "img\\b\\c.gif?d\\e", Charset::Utf8,
       "http://shop.test/a/img/b/c.gif?d\\e"},
      {"escapes of ASCII stay", "a%2Fb%20c.gif", Charset::Utf8, "http://shop.test/a/a%2Fb%20c.gif"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    PageBase base = PageBaseFor("http://shop.test", "http://shop.test/a/page.html");
    // PageBaseFor takes no charset, so each row sets it on the base before resolving.
    base.charset = row.charset;
    EXPECT_EQ(ResolveUrl(row.reference, base), Text(row.resolved));
  }
}

// A local name reads as the page wrote the address: its encoded UTF-8
// characters decoded, other escapes kept.
TEST(AddressForNaming, DecodesEncodedCharactersBeyondAscii) {
  // With no charset given, only escapes that form UTF-8 characters beyond ASCII are decoded; query
  // escapes that are not UTF-8, and the ASCII escapes %20 and %2F, stay as written.
  EXPECT_EQ(AddressForNaming("http://h/%E5%9B%BE%E7%89%87/%E6%A8%AA.jpg?q=%D6%D0&s=%20%2F"),
            Text("http://h/\xE5\x9B\xBE\xE7\x89\x87/\xE6\xA8\xAA.jpg?q=%D6%D0&s=%20%2F"));
  // An incomplete UTF-8 sequence and a trailing "%" are left encoded.
  EXPECT_EQ(AddressForNaming("http://h/%E5%9B.jpg%"), Text("http://h/%E5%9B.jpg%")) << "a cut character stays";
  // Under GBK the query's escapes are read as GBK and written out as UTF-8 bytes, while the
  // fragment's escape stays encoded.
  EXPECT_EQ(AddressForNaming("http://h/a.asp?n=%BA%E1%B7%F9&s=%20#%BA", Charset::Gbk),
            Text("http://h/a.asp?n=\xE6\xA8\xAA\xE5\xB9\x85&s=%20#%BA"))
      << "a GBK query read as GBK";
  // When one escape in the run does not fit, the pair before it stays encoded as well.
  EXPECT_EQ(AddressForNaming("http://h/a.asp?n=%BA%E1%FF", Charset::Gbk), Text("http://h/a.asp?n=%BA%E1%FF"))
      << "escapes that spell no GBK characters stay";
}

// <base href> is resolved against the page's own address; what it names
// becomes the base of every relative reference.
TEST(BaseFromHref, ResolvesTheHrefAgainstThePage) {
  struct Case {
    const char* name;
    const char* href;
    const char* siteRoot;
    const char* folder;
  };
  // A relative href is resolved from the page's folder "a/" and its file dropped; an href that is
  // not an http address leaves the page's own base.
  const Case cases[] = {
      {"another origin", "https://cdn.test/app/v2/", "https://cdn.test", "https://cdn.test/app/v2/"},
      {"root-relative", "/static/", "http://shop.test", "http://shop.test/static/"},
      {"relative, with a file", "../x/index.html", "http://shop.test", "http://shop.test/x/"},
      {"no http address: the page's own base", "javascript:void(0)", "http://shop.test", "http://shop.test/a/"},
      // Read as paths, these would move the base into folders "javascript:x" and "data:…".
      {"a javascript: base is ignored", "javascript:x/y/", "http://shop.test", "http://shop.test/a/"},
      {"a data: base is ignored", "data:text/html,a/b/", "http://shop.test", "http://shop.test/a/"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    PageBase page = PageBaseFor("http://shop.test", "http://shop.test/a/page.html");
    page.charset = Charset::Gbk;
    // BaseFromHref keeps the page's charset, so query encoding after a <base> still follows the
    // page.
    const PageBase base = BaseFromHref(row.href, page);
    EXPECT_EQ(base.siteRoot, Text(row.siteRoot));
    EXPECT_EQ(base.folderUrl, Text(row.folder));
    EXPECT_EQ(base.charset, Charset::Gbk);
    // A root-relative reference then goes to the new base's site root, not the page's.
    EXPECT_EQ(ResolveUrl("/r.css", base), ConcatText(Text(row.siteRoot), "/r.css"));
  }
}

TEST(LocalName, IsOneSafeFileNameInTheDataFolder) {
  struct Case {
    const char* name;
    const char* resolved;
    const char* expected;
  };
  // Every unsafe byte of path and query, the "?" between them and the port's ":" become "_", one
  // for one, and anything from "#" on is dropped. An input of dots alone becomes underscores, and
  // bytes beyond ASCII are kept.
  const Case cases[] = {
      {"query", "http://shop.test/show.php?id=3", "shop.testshow_id=3.php"},
      {"every unsafe byte", "http://h/d/a\\b:c*d\"f<g>h|i%k&l'm(n)o p", "da_b_c_d_f_g_h_i_k_l_m_n_o_p"},
      {"unsafe bytes of the query", "http://h/d/a?b/c:d#e", "da_b_c_d"},
      {"control bytes", "http://h/d/a\tb\x7F" "c\x01", "da_b_c_"},
      {"port in a host prefix", "http://h:8080/a.gif", "h_8080a.gif"},
      {"dots alone", "..", "__"},
      {"one dot", ".", "_"},
      {"characters beyond ASCII stay", "http://h/\xE5\x9B\xBE/\xE7\x89\x87.gif",
       "\xE5\x9B\xBE\xE7\x89\x87.gif"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LocalName(row.resolved), Text(row.expected));
  }
}

// A name over 200 bytes keeps its start and its extension and ends in "-"
// and the hash of its address, so addresses that agree in their first 200
// bytes still get names of their own.
TEST(LocalName, LongNamesEndInAHashOfTheirAddress) {
  // ShortHash answers 16 hex digits, so this suffix is 17 bytes.
  const auto hashed = [](const std::string& url) { return "-" + ShortHash(url); };
  const std::string stem(300, 'a');
  const std::string url = "http://h/d/" + stem + ".png";
  // Of the 200 bytes, ".png" takes 4 and the hash suffix 17, leaving 179: "d" and 178 of the a's.
  EXPECT_EQ(LocalName(Text(url.c_str())), Text(("d" + std::string(178, 'a') + hashed(url) + ".png").c_str()));

  // A three-byte character standing across the cut goes whole.
  const std::string wideUrl = "http://h/d/" + std::string(177, 'a') + "\xE4\xB8\xAD" + std::string(50, 'b') + ".png";
  // "d" and 177 a's make 178 bytes; the next character would need 3 of the 1 byte left, so the
  // stem ends there and the name is 199 bytes.
  EXPECT_EQ(LocalName(Text(wideUrl.c_str())),
            Text(("d" + std::string(177, 'a') + hashed(wideUrl) + ".png").c_str()));

  // Without an extension that fits, the end goes.
  const std::string noDotUrl = "http://h/d/" + stem;
  // With no ".png", the stem takes the 183 bytes the suffix leaves: "d" and 182 a's.
  EXPECT_EQ(LocalName(Text(noDotUrl.c_str())), Text(("d" + std::string(182, 'a') + hashed(noDotUrl)).c_str()));

  // "d", 195 a's and ".png" make exactly 200 bytes, which is kept as is, with no hash.
  const std::string exact = "d" + std::string(195, 'a') + ".png";
  EXPECT_EQ(LocalName(Text(("http://h/d/" + exact.substr(1)).c_str())), Text(exact.c_str()));
}

TEST(LocalName, ShortensDoubleByteNamesAtCharacterBounds) {
  const CodePageGuard guard(CodePage::DoubleByte);
  // 177 bytes of "a", then the two-byte unit B0 A1 across the cut.
  const std::string url = "http://h/" + std::string(177, 'a') + "\xB0\xA1" + "zz" + std::string(30, 'z') + ".gif";
  // "h" and 177 a's fill 178 of the 179 stem bytes, so the two-byte unit does not fit and goes
  // whole, giving 199 bytes.
  EXPECT_EQ(LocalName(Text(url.c_str())),
            Text(("h" + std::string(177, 'a') + "-" + ShortHash(url) + ".gif").c_str()));
  // A "\\" that is the second byte of a unit is part of a character; a "/" is
  // a separator to the file system all the same.
  EXPECT_EQ(LocalName("http://h/d/\xB0\\.gif"), Text("d\xB0\\.gif"));
  EXPECT_EQ(LocalName("http://h/d/\xB0/.gif"), Text("d\xB0_.gif"));
}

}  // namespace
}  // namespace lumivex
