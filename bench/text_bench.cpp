// The text primitives over a 1 MiB page, each beside the plain library call
// that does the same bytewise job on the same input, so that the ratio can be
// read off one run (compare the bytes_per_second columns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "primitives/text/text.h"

namespace {

using lumivex::Text;

constexpr std::size_t kPageSize = 1 << 20;

// An HTML-like page: tags with attributes, links, images, styles, runs of
// Chinese text in UTF-8 and plenty of spaces; it ends with "</html>", which
// occurs nowhere else, so a search for it crosses the whole page.
const std::string& Page() {
  static const std::string page = [] {
    const char* pieces[] = {
        "<div class=\"item\" style=\"background: url(images/bg.png)\">\n",
        "  <a href=\"http://www.example.com/news/2008/index.html\">\xE6\x96\xB0\xE9\x97\xBB</a>\n",
        "  <IMG SRC=\"http://www.example.com/pic/photo.jpg\" alt=\"\xE5\x9B\xBE\xE7\x89\x87\">\n",
        "  <p>\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE6\xAE\xB5 text with some words in it.</p>\n",
        "  <script src=\"js/menu.js\" type=\"text/javascript\"></script>\n",
        "  <link rel=\"stylesheet\" href=\"css/style.css\" type=\"text/css\" />\n",
        "</div>\n",
    };
    std::string text = "<html><head><title>\xE9\xA6\x96\xE9\xA1\xB5</title></head><body>\n";
    for (std::size_t i = 0; text.size() < kPageSize; ++i) text += pieces[i % std::size(pieces)];
    text.resize(kPageSize - 7);
    text += "</html>";
    return text;
  }();
  return page;
}

const Text& PageText() {
  static const Text text = Text::FromBytesUpToZero(Page());
  return text;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(Page().size()));
}

// --- FindText across the whole page --------------------------------------

void BM_Memmem(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(page.data(), page.size(), "</html>", 7));
  }
  SetBytes(state);
}
BENCHMARK(BM_Memmem);

void BM_StringFind(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(page.find("</html>"));
  SetBytes(state);
}
BENCHMARK(BM_StringFind);

void BM_FindText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lumivex::FindText(PageText(), "</html>", false));
  SetBytes(state);
}
BENCHMARK(BM_FindText);

void BM_FindTextIgnoreCase(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lumivex::FindText(PageText(), "</HTML>", true));
  SetBytes(state);
}
BENCHMARK(BM_FindTextIgnoreCase);

// A sought text that starts with a UTF-8 continuation byte: every candidate
// is checked against the bytes before it.
void BM_FindTextContinuationLed(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(lumivex::FindText(PageText(), "\xA1\xB0</html>", false));
  }
  SetBytes(state);
}
BENCHMARK(BM_FindTextContinuationLed);

void BM_FindTextDoubleByte(benchmark::State& state) {
  lumivex::SetCodePage(lumivex::CodePage::DoubleByte);
  for (auto _ : state) benchmark::DoNotOptimize(lumivex::FindText(PageText(), "</HTML>", true));
  lumivex::SetCodePage(lumivex::CodePage::Utf8);
  SetBytes(state);
}
BENCHMARK(BM_FindTextDoubleByte);

// A run of one letter searched for that letter with another in the middle:
// every position passes the first- and last-byte test and fails later. The comparing allowance runs
// out and the search goes on table-driven, still in linear time.
const std::string& Repetitive() {
  static const std::string text(kPageSize, 'a');
  return text;
}
const std::string kRepetitiveSought = std::string(32, 'a') + "b" + std::string(31, 'a');

void BM_MemmemRepetitive(benchmark::State& state) {
  const std::string& text = Repetitive();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        memmem(text.data(), text.size(), kRepetitiveSought.data(), kRepetitiveSought.size()));
  }
  SetBytes(state);
}
BENCHMARK(BM_MemmemRepetitive);

void BM_FindTextRepetitiveIgnoreCase(benchmark::State& state) {
  const Text text = Text::FromBytesUpToZero(Repetitive());
  const Text sought = Text::FromBytesUpToZero(kRepetitiveSought);
  for (auto _ : state) benchmark::DoNotOptimize(lumivex::FindText(text, sought, true));
  SetBytes(state);
}
BENCHMARK(BM_FindTextRepetitiveIgnoreCase);

// --- Stepping through every occurrence, as the collectors do --------------

void BM_MemmemEveryImg(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    int count = 0;
    for (const char* at = page.data();; ++at) {
      at = static_cast<const char*>(memmem(at, page.size() - (at - page.data()), "<IMG", 4));
      if (at == nullptr) break;
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  SetBytes(state);
}
BENCHMARK(BM_MemmemEveryImg);

void BM_FindTextEveryImg(benchmark::State& state) {
  for (auto _ : state) {
    int count = 0;
    for (int at = lumivex::FindText(PageText(), "<img", true); at != -1;
         at = lumivex::FindText(PageText(), "<img", at + 1, true)) {
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  SetBytes(state);
}
BENCHMARK(BM_FindTextEveryImg);

void BM_FindLastText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lumivex::FindLastText(PageText(), "<img", true));
  SetBytes(state);
}
BENCHMARK(BM_FindLastText);

// --- ReplaceText of every occurrence --------------------------------------

void BM_StringReplaceLoop(benchmark::State& state) {
  const std::string& page = Page();
  const std::string sought = "http://www.example.com/";
  for (auto _ : state) {
    std::string out;
    out.reserve(page.size());
    std::size_t done = 0;
    for (std::size_t at = page.find(sought); at != std::string::npos;
         at = page.find(sought, done)) {
      out.append(page, done, at - done);
      out += "data/";
      done = at + sought.size();
    }
    out.append(page, done);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_StringReplaceLoop);

void BM_ReplaceTextIgnoreCase(benchmark::State& state) {
  for (auto _ : state) {
    const Text out = lumivex::ReplaceText(PageText(), "HTTP://www.example.com/", "data/", false);
    benchmark::DoNotOptimize(out.c_str());
  }
  SetBytes(state);
}
BENCHMARK(BM_ReplaceTextIgnoreCase);

// --- RemoveSpaces ----------------------------------------------------------

void BM_RemoveCopySpaces(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    std::string out(page.size(), '\0');
    out.erase(std::remove_copy(page.begin(), page.end(), out.begin(), ' '), out.end());
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_RemoveCopySpaces);

void BM_RemoveSpaces(benchmark::State& state) {
  for (auto _ : state) {
    const Text out = lumivex::RemoveSpaces(PageText());
    benchmark::DoNotOptimize(out.c_str());
  }
  SetBytes(state);
}
BENCHMARK(BM_RemoveSpaces);

}  // namespace

BENCHMARK_MAIN();
