// Protocol text is read the same whatever the process's locale. Under a
// Turkish one the C library does not lower "I" to "i" (its small letter is the
// dotless ı), so anything folding with <cctype> would take "WIKI.example" and
// "wiki.example" for two hosts, or miss "IMG", "IFRAME" and "GZIP".
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "grab/scan/css_scanner.h"
#include "grab/scan/html_scanner.h"
#include "primitives/fetch/body_decoder.h"
#include "primitives/fetch/host_key.h"
#include "primitives/fetch/request_shape.h"
#include "primitives/fetch/url_encoding.h"

namespace lumivex {
namespace {

constexpr const char* kTurkish = "tr_TR.UTF-8";

// Sets the C library's and C++'s global locale for as long as it lives, and
// puts back "C" (the test programs' own) after.
class GlobalLocale {
 public:
  explicit GlobalLocale(const char* name) : set_(std::setlocale(LC_ALL, name) != nullptr) {
    if (set_) std::locale::global(std::locale(name));
  }
  ~GlobalLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  GlobalLocale(const GlobalLocale&) = delete;
  GlobalLocale& operator=(const GlobalLocale&) = delete;

  bool set() const { return set_; }

 private:
  bool set_;
};

// Every reading answers in text, so that one table holds them all.
using Reading = std::string (*)(std::string_view input);

std::string HostKeyOf(std::string_view url) { return detail::HostKey(url); }

std::string SchemeOf(std::string_view url) {
  return detail::UrlScheme(url) + (detail::IsFetchableAddress(url) ? " fetched" : " refused");
}

// The request lines sent when the user adds `line`: ours of the same name
// give way to it.
std::string RequestLinesWith(std::string_view line) {
  FetchSettings settings;
  settings.extraHeaders = {std::string(line)};
  const detail::CurlList headers = detail::RequestHeaders(settings);
  std::string lines;
  for (const curl_slist* at = headers.get(); at != nullptr; at = at->next) lines += std::string(at->data) + "|";
  return lines;
}

std::string ContentEncodingOf(std::string_view value) {
  switch (detail::ParseContentEncoding(value)) {
    case detail::ContentEncoding::Gzip: return "gzip";
    case detail::ContentEncoding::Deflate: return "deflate";
    default: return "identity";
  }
}

// Tag names with their attribute names, and the raw text blocks the scan found.
std::string TagsOf(std::string_view page) {
  struct Names : HtmlVisitor {
    std::string seen;
    void OnTag(const HtmlTag& tag) override {
      seen += tag.name + "[";
      for (const HtmlAttribute& attribute : tag.attributes) seen += attribute.name + " ";
      seen += "]";
    }
    void OnStyleBlock(Span) override { seen += "{style}"; }
    void OnScriptBlock(Span) override { seen += "{script}"; }
  } names;
  ScanHtml(page, names);
  return names.seen;
}

std::string CssReferencesOf(std::string_view css) {
  std::string found;
  for (const CssReference& reference : ScanCss(css)) {
    found += std::string(reference.value.In(css)) + (reference.import ? " (import) " : " ");
  }
  return found;
}

struct Case {
  Reading read;
  const char* input;
  const char* answer;
};

const std::vector<Case> kCases = {
    {HostKeyOf, "http://WIKI.EXAMPLE/I.css", "wiki.example:80"},
    {HostKeyOf, "https://Istanbul.example:8443/", "istanbul.example:8443"},
    {HostKeyOf, "http://wiki.example/", "wiki.example:80"},
    {SchemeOf, "HTTPS://a.example/", "https fetched"},
    {SchemeOf, "FILE:///etc/passwd", "file refused"},
    {SchemeOf, "wIkI://page", "wiki refused"},
    {RequestLinesWith, "CONNECTION: close", "Accept: */*|CONNECTION: close|"},
    {RequestLinesWith, "connectIon: close", "Accept: */*|connectIon: close|"},
    {RequestLinesWith, "If-Modified-Since: 0", "Accept: */*|Connection: Keep-Alive|If-Modified-Since: 0|"},
    {ContentEncodingOf, " GZIP ", "gzip"},
    {ContentEncodingOf, "X-Gzip", "gzip"},
    {TagsOf, "<IMG SRC=a.png><IFRAME SRC=f.html></IFRAME>", "img[src ]iframe[src ]"},
    {TagsOf, "<LINK REL=icon HREF=i.ico><Img srcSet='i.png 1x'>", "link[rel href ]img[srcset ]"},
    {TagsOf, "<SCRIPT>if (a<b) {}</SCRIPT><TITLE><i>x</TITLE><I>", "script[]{script}title[]i[]"},
    {TagsOf, "<STYLE>i{}</STYLE><textarea><img></TEXTAREA><img>", "style[]{style}textarea[]img[]"},
    {CssReferencesOf, "@IMPORT 'i.css'; i { background: URL(I.png) }", "i.css (import) I.png "},
    {CssReferencesOf, "b { background: IMAGE-SET('i1.png' 1x, Url(i2.png) 2x) }", "i1.png i2.png "},
};

std::vector<std::string> Answers() {
  std::vector<std::string> answers;
  for (const Case& c : kCases) answers.push_back(c.read(c.input));
  return answers;
}

TEST(ProtocolTextUnderTurkishLocale, ReadsAsUnderC) {
  std::vector<std::string> underC;
  {
    const GlobalLocale c("C");
    ASSERT_TRUE(c.set());
    underC = Answers();
  }
  const GlobalLocale turkish(kTurkish);
  ASSERT_TRUE(turkish.set()) << "the locale " << kTurkish << " is not installed: scripts/setup generates it "
                             << "(localedef -i tr_TR -f UTF-8 tr_TR.UTF-8)";
  const std::vector<std::string> underTurkish = Answers();
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(kCases[i].input);
    EXPECT_EQ(underC[i], kCases[i].answer);
    EXPECT_EQ(underTurkish[i], kCases[i].answer);
  }
}

}  // namespace
}  // namespace lumivex
