// The scanning passes end on every input: pieces without their end, random
// and truncated HTML, in both code pages.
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
#include "grab/names/resolve.h"
#include "grab/scan/scan_passes.h"
#include "primitives/text_test_support.h"

namespace lumivex {
namespace {

using Refs = std::vector<std::string>;

struct RunTexts {
  Text siteRoot = "http://shop.test";
  Text pageAddress = "http://shop.test/index.html";
  Text seenText;
};

Refs ListOf(const TextList& list) {
  Refs refs;
  for (int i = 1; i <= list.Count(); ++i) refs.push_back(list[i].str());
  return refs;
}

using PageCollector = void (*)(const Text&, ScanContext&, TextList&);

// A piece that has no end stops its pass: what came before it is collected,
// nothing from it onward.
TEST(ScanPasses, StopAtAPieceWithoutItsEnd) {
  struct Case {
    const char* name;
    PageCollector collect;
    const char* page;
    Refs expected;
  };
  const Case cases[] = {
      {"link tag start without >", CollectStylesheetLinks,
       R"(<link rel="stylesheet" href="a.css"><link rel="stylesheet" href="b.css")", {"a.css"}},
      {"script tag start without >", CollectScriptSources,
       R"(<script src="a.js"></script><script src="b.js")", {"a.js"}},
      {"img tag start without >", CollectImageSources, R"(<img src="a.gif"><img src="b.gif")",
       {"a.gif"}},
      {".swf without > after its <", CollectFlashMovies, R"(<embed src="a.swf"><embed src="b.swf")",
       {"a.swf"}},
      {".swf with neither < before nor > after", CollectFlashMovies, "movie.swf", {}},
      {"{ without }", CollectPageBackgrounds, "a{background:url(a.gif)} b{background:url(b.gif)",
       {"a.gif"}},
      {"< without > in the background tag pass", CollectPageBackgrounds,
       R"(<body background="a.gif"><td background="b.gif")", {"a.gif"}},
      {"harvest key without its closing quote", CollectImageSources,
       R"(<img src="a.gif"><img src="b.gif>)", {"a.gif"}},
      {"one of two harvest keys runs out, the other goes on", CollectFlashMovies,
       R"(<param value="m.swf"><embed src="x.swf>)", {"m.swf"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    RunTexts texts;
    ScanContext scan{texts.siteRoot, texts.pageAddress, texts.seenText, 0};
    TextList list;
    row.collect(row.page, scan, list);
    EXPECT_EQ(ListOf(list), row.expected);
  }

  RunTexts texts;
  ScanContext scan{texts.siteRoot, texts.pageAddress, texts.seenText, 0};
  TextList list;
  CollectStylesheetBackgrounds("a{background:url(a.gif)} b{background:url(b.gif)", "css/x.css", scan,
                               list);
  EXPECT_EQ(ListOf(list), (Refs{"css/a.gif"}));
}

// Ends the test program, naming the input, when a call does not return in time.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : thread_([this, limit] { Watch(limit); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Feeding(const std::string& input) {
    std::lock_guard lock(mutex_);
    input_ = input;
  }

 private:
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

const char* const kTokens[] = {
    "<link ", "<LINK ", "<script ", "<img ", "<IMG ", "<embed ", "<param ", "<meta ", "<", ">",
    "<!--", "-->", "{", "}", "(", ")", "url(", "URL(", ".swf", ".SWF", "src=", "SRC=", "href=",
    "value=", "background=", "charset=", "rel=stylesheet", "type=text/css", "text/css", "\"", "'",
    " ", "  ", "\t", "\n", "=", "/", "a.gif", "css/a.css", "../b.js", "data:x", "#", "http://shop.test/",
    "http://shop.test/index.html", "gb2312", "\xE4\xB8\xAD", "\xE4\xB8", "\xB0", "\xA1\xA1",
    "\xE3\x80\x80", "x", "Y", ";"};

std::string RandomHtml(std::mt19937& random, std::size_t maxTokens) {
  std::uniform_int_distribution<std::size_t> count(0, maxTokens);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  std::string html;
  for (std::size_t n = count(random); n > 0; --n) html += kTokens[pick(random)];
  return html;
}

// What every recorded reference must be, whatever the page. (Under the
// double-byte rule a 0x20 after a byte of 0x80 or above is part of a
// character, not a space, and stays.)
void ExpectSoundReferences(const TextList& list) {
  for (int i = 1; i <= list.Count(); ++i) {
    EXPECT_FALSE(NamesNothingToDownload(list[i])) << Escaped(list[i].view());
    if (CurrentCodePage() == CodePage::Utf8) {
      EXPECT_EQ(list[i].view().find(' '), std::string_view::npos) << Escaped(list[i].view());
    }
    // Its local name stays one file inside the data folder.
    const Text name = LocalName(ResolveUrl(list[i], PageBaseFor("http://shop.test",
                                                               "http://shop.test/a/b.html")));
    EXPECT_EQ(name.view().find('/'), std::string_view::npos) << Escaped(name.view());
    EXPECT_LE(name.Length(), 200);
    EXPECT_NE(name, Text(".."));
  }
}

void ScanEverything(const std::string& html) {
  const Text page = Text::FromBytesUpToZero(html);
  RunTexts texts;
  ScanContext scan{texts.siteRoot, texts.pageAddress, texts.seenText, 0};
  TextList list;
  CollectStylesheetLinks(page, scan, list);
  CollectScriptSources(page, scan, list);
  CollectImageSources(page, scan, list);
  CollectPageBackgrounds(page, scan, list);
  CollectFlashMovies(page, scan, list);
  CollectStylesheetBackgrounds(page, "css/a.css", scan, list);
  const Text charset = DetectPageCharset(page);
  EXPECT_TRUE(charset == Text("GBK") || charset == Text("UTF"));
  ExpectSoundReferences(list);
}

TEST(ScanPasses, EndOnRandomHtml) {
  Watchdog watchdog(std::chrono::seconds(60));
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  for (const CodePage codePage : {CodePage::Utf8, CodePage::DoubleByte}) {
    const CodePageGuard guard(codePage);
    for (int iteration = 0; iteration < 4000; ++iteration) {
      const std::string html = RandomHtml(random, 200);
      watchdog.Feeding(html);
      ScanEverything(html);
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
  for (std::size_t length = 0; length <= page.size(); ++length) {
    const std::string truncated = page.substr(0, length);
    watchdog.Feeding(truncated);
    ScanEverything(truncated);
    ScanEverything(page.substr(length));
  }
}

}  // namespace
}  // namespace lumivex
