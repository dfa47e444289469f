// The four tag collectors: stylesheet links, script sources, image sources and
// Flash movies, each a tag pass that gathers repaired tags into an accumulator
// and a harvest pass that takes the quoted values out of it.
#include <vector>

#include "grab/scan/collectors.h"
#include "grab/scan/extract.h"
#include "grab/scan/scan_passes.h"

namespace lumivex {
namespace {

// What sets one tag collector apart from the others.
struct TagRule {
  Text tagStart;        // "<img ": the tag runs from here to the next ">"
  std::vector<Text> usedIfContains;  // a tag holding none of these (letter case ignored) is dropped
  Text probeAttribute;  // the attribute whose value decides the quote repair
  int probeLength;      // the attribute and the bytes after it that may hold its quote
  Text harvestKey;      // the attribute followed by a double quote
};

bool ContainsAnyOf(const Text& tag, const std::vector<Text>& markers) {
  for (const Text& marker : markers) {
    if (FindText(tag, marker, true) != -1) return true;
  }
  return false;
}

void HarvestInto(Text& accumulator, const std::vector<Text>& keys, ScanContext& scan,
                 TextList& list) {
  accumulator = RemoveSpaces(accumulator);
  HarvestValues(accumulator, keys, scan,
                [&](const Text& value) { RecordReference(value, list, scan); });
}

// Tag pass and harvest pass of a collector that has one tag start and one key.
void CollectTagValues(Text page, const TagRule& rule, ScanContext& scan, TextList& list) {
  Text accumulator;
  CutPieces(page, rule.tagStart, ">", [&](const Text& cut) {
    if (!ContainsAnyOf(cut, rule.usedIfContains)) return;
    Text tag = ApostrophesToQuotes(cut);
    if (!ProbeFindsQuote(tag, rule.probeAttribute, rule.probeLength)) tag = RepairBareValues(tag);
    accumulator += tag;
    PauseForScan(scan);
  });
  HarvestInto(accumulator, {rule.harvestKey}, scan, list);
}

Text WithoutPageAddress(const Text& page, const ScanContext& scan) {
  return ReplaceText(page, scan.pageAddress, "", true);
}

// The first comment's inside, cut out where it stands; the markers stay. A
// page without "<!--", or whose first comment never closes, is left as it is.
// Only that one place goes: removing the same text everywhere would, for a
// comment as short as "<!-- -->", strip every space of the page and with it
// every tag start.
Text WithoutFirstCommentInside(const Text& page) {
  const int open = FindText(page, "<!--", true);
  if (open == -1) return page;
  const int insideStart = open + 4;
  const int close = FindText(page, "-->", insideStart, true);
  if (close == -1) return page;
  return ConcatText(LeftPart(page, insideStart - 1),
                    RightPart(page, TextLength(page) - close + 1));
}

// Flash tag pass: the tag around each ".swf" is taken from the last "<" before
// it (or the start of the page) up to the first ">" after that "<", without
// the "<" itself. Every such tag is used, whichever attributes it holds.
void CutFlashTags(Text& page, const PieceHandler& handle) {
  for (;;) {
    const int swf = FindText(page, ".swf", true);
    if (swf == -1) return;
    const int open = FindLastText(page, "<", swf, true);
    const Text rest = RightPart(page, TextLength(page) - open);
    if (FindText(rest, ">", true) == -1) return;  // unfinished tag

    const Text tag = ExtractBetween(rest, "", ">", true, false);
    const int lengthBefore = TextLength(page);
    page = ReplaceText(page, tag, "", false);
    handle(tag);
    if (TextLength(page) >= lengthBefore) return;
  }
}

// A tag naming its movie in src gets its value attribute probed, and the other
// way round; a tag with neither is repaired once for each, one with both never.
Text RepairFlashTag(Text tag) {
  if (FindText(RemoveSpaces(tag), "src=", true) == -1 && !ProbeFindsQuote(tag, "value=", 10)) {
    tag = RepairBareValues(tag);
  }
  if (FindText(RemoveSpaces(tag), "value=", true) == -1 && !ProbeFindsQuote(tag, "src=", 7)) {
    tag = RepairBareValues(tag);
  }
  return tag;
}

}  // namespace

// A same-site absolute href becomes root-relative ("/css/a.css"), so that it
// resolves like the root-relative form and the page's text still holds it
// after the link rewriter has cut the site root from the page.
void CollectStylesheetLinks(const Text& page, ScanContext& scan, TextList& list) {
  const Text work = ReplaceText(page, ConcatText(scan.siteRoot, "/"), "/", true);
  CollectTagValues(WithoutFirstCommentInside(work),
                   {"<link ", {"text/css", "stylesheet"}, "href=", 7, "href=\""}, scan, list);
}

void CollectScriptSources(const Text& page, ScanContext& scan, TextList& list) {
  CollectTagValues(WithoutPageAddress(page, scan), {"<script ", {"src"}, "src=", 7, "src=\""}, scan,
                   list);
}

void CollectImageSources(const Text& page, ScanContext& scan, TextList& list) {
  CollectTagValues(WithoutPageAddress(page, scan), {"<img ", {"src"}, "src=", 7, "src=\""}, scan,
                   list);
}

void CollectFlashMovies(const Text& page, ScanContext& scan, TextList& list) {
  Text work = WithoutPageAddress(page, scan);
  Text accumulator;
  CutFlashTags(work, [&](const Text& cut) {
    accumulator += RepairFlashTag(ApostrophesToQuotes(cut));
    PauseForScan(scan);
  });
  HarvestInto(accumulator, {"src=\"", "value=\""}, scan, list);
}

}  // namespace lumivex
