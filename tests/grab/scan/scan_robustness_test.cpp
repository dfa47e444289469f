// The scanners end on every input, random and truncated HTML, in both code
// pages, and what they record always stands where they say.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "grab/scan/charset.h"
#include "grab/scan/collectors.h"
#include "grab/scan/extract.h"
#include "grab/scan/value_reading.h"
#include "grab/names/resolve.h"
#include "primitives/text/text_test_support.h"

namespace lumivex {
namespace {

using Refs = std::vector<std::string>;

// Ends the test program, naming the input, when a call does not return in time.
class Watchdog {
 public:
  // thread_ is declared last, so the mutex, condition variable and flag are built before the
  // watching thread starts using them.
  explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { Watch(limit); }) {}
  // done_ is set under the lock and the thread is then notified, which ends its wait early. join
  // keeps the thread from outliving the members it reads.
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // The next input is stored before it is scanned, so that a timeout report can name it. It is
  // copied under the lock because the watching thread reads it.
  void Feeding(const std::string& input) {
    std::lock_guard lock(mutex_);
    input_ = input;
  }

 private:
  // The predicate form of wait_for returns true only once done_ is set, which also absorbs
  // spurious wakeups. On timeout, std::_Exit ends the process at once, without running destructors
  // or atexit handlers.
  void Watch(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
    std::fprintf(stderr, "a scan did not return within %llds; input:\n%s\n",
                 static_cast<long long>(limit.count()), Escaped(input_).c_str());
    std::_Exit(1);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::string input_;
  std::thread thread_;
};

// The tokens are fragments of HTML and CSS in both letter cases, along with quotes, whitespace,
// comment markers and non-ASCII bytes. Random joining of them yields unbalanced tags, comments,
// strings and brackets.
const char* const kTokens[] = {
    "<link ", "<style>", "</style>", "<script>", "</script", "@import ", "srcset=", "<!--[if x]>",
    "/*", "*/", "\\", "<LINK ", "<script ", "<img ", "<IMG ", "<embed ", "<param ", "<meta ", "<", ">",
    "<!--", "-->", "{", "}", "(", ")", "url(", "URL(", ".swf", ".SWF", "src=", "SRC=", "href=",
    "value=", "background=", "charset=", "rel=stylesheet", "type=text/css", "text/css", "\"", "'",
    " ", "  ", "\t", "\n", "=", "/", "a.gif", "css/a.css", "../b.js", "data:x", "#", "http://shop.test/",
    "http://shop.test/index.html", "gb2312", "\xE4\xB8\xAD", "\xE4\xB8", "\xB0", "\xA1\xA1",
    "\xE3\x80\x80", "x", "Y", ";"};

// The token count is drawn from 0 to maxTokens inclusive, so empty pages occur too. Each token is
// then chosen uniformly.
std::string RandomHtml(std::mt19937& random, std::size_t maxTokens) {
  std::uniform_int_distribution<std::size_t> count(0, maxTokens);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  std::string html;
  for (std::size_t n = count(random); n > 0; --n) html += kTokens[pick(random)];
  return html;
}

// What every recorded reference must be, whatever the page: a value that
// names something, standing at its span, and a local name that stays one file
// inside the data folder.
void ExpectSoundReferences(const std::string& text, const Sites& sites) {
  // The base page sits one directory deep on a test host, so a value like ../b.js resolves one
  // level up. ASSERT rather than EXPECT is used for the span bounds, because a span past the text
  // would make In read outside it in the lines below.
  const PageBase base = PageBaseFor("http://shop.test", "http://shop.test/a/b.html");
  for (const ReferenceSite& site : sites) {
    ASSERT_LE(site.value.end, text.size());
    ASSERT_LE(site.value.begin, site.value.end);
    EXPECT_EQ(ReadValue(site.value.In(text), site.syntax, Charset::Utf8), site.written);
    EXPECT_FALSE(NamesNothing(site.written)) << Escaped(site.written);
    const Text name = LocalName(ResolveUrl(Text::FromBytesUpToZero(site.written), base));
    EXPECT_EQ(name.view().find('/'), std::string_view::npos) << Escaped(name.view());
    EXPECT_LE(name.Length(), 200);
    EXPECT_NE(name, Text(".."));
  }
}

// The page scanner and the stylesheet scanner both run over the same bytes, whatever they hold.
// The charset detector must answer one of its two values.
void ScanEverything(const std::string& html) {
  ExpectSoundReferences(html, CollectPageReferences(ScanPage(html), ScanContext{0}));
  ExpectSoundReferences(html, CollectStylesheetReferences(html, ScanContext{0}));
  const Text charset = DetectPageCharset(std::string_view(html));
  EXPECT_TRUE(charset == Text("GBK") || charset == Text("UTF"));
}

TEST(ScanPasses, EndOnRandomHtml) {
  Watchdog watchdog(std::chrono::seconds(60));
  // The fixed seed makes every run see the same inputs, so a failure repeats.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  // Every generated input runs under each code page, with the guard holding it for the inner loop.
  for (const CodePage codePage : {CodePage::Utf8, CodePage::DoubleByte}) {
    const CodePageGuard guard(codePage);
    for (int iteration = 0; iteration < 4000; ++iteration) {
      const std::string html = RandomHtml(random, 200);
      watchdog.Feeding(html);
      ScanEverything(html);
      // Random tokens serve as ExtractBetween's delimiters, with case ignored and delimiters not
      // included, and the cut must never be longer than the page.
      const Text left = kTokens[pick(random)];
      const Text right = kTokens[pick(random)];
      const Text cut = ExtractBetween(Text::FromBytesUpToZero(html), left, right, false, false);
      EXPECT_LE(cut.Length(), static_cast<int>(html.size()));
    }
  }
}

TEST(ScanPasses, EndOnEveryTruncationOfAPage) {
  const std::string page = R"(<html><head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<link rel="stylesheet" type="text/css" href="css/a.css"><!-- <link rel=stylesheet href=old.css> -->
<script src='js/a.js'></script><style>body{background:url(img/bg.gif)} p{color:rgb(1,2,3)}</style>
</head><body background=img/body.gif><img src=img/a.gif alt=x><img data-src="x.gif" src="y.gif">
<object><param name=movie value=flash/m.swf><embed src="flash/m.swf"></object>)"
                           "\xE4\xB8\xAD\xE6\x96\x87</body></html>";
  Watchdog watchdog(std::chrono::seconds(60));
  // Each prefix and each suffix is scanned, from empty to whole, so every tag, entity and
  // multi-byte character is cut at every byte.
  for (std::size_t length = 0; length <= page.size(); ++length) {
    const std::string truncated = page.substr(0, length);
    watchdog.Feeding(truncated);
    ScanEverything(truncated);
    ScanEverything(page.substr(length));
  }
}

}  // namespace
}  // namespace lumivex
