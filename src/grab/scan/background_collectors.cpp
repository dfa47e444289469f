// The background collectors: url( values of style blocks, background
// attributes of tags, and url( values of stylesheet text.
#include "grab/scan/collectors.h"
#include "grab/scan/scan_passes.h"
#include "grab/names/text_prefix.h"

namespace lumivex {
namespace {

const Text kUrlKey = "url(\"";
const Text kBackgroundKey = "background=\"";

// Block pass: every "{" up to the next "}" (braces are not paired) is cut out
// of `work`; the blocks that mention url, with bare url( values given quotes,
// are added to the accumulator.
void GatherUrlBlocks(Text& work, const ScanContext& scan, Text& accumulator) {
  CutPieces(work, "{", "}", [&](const Text& cut) {
    if (FindText(cut, "url", true) == -1) return;
    Text block = ApostrophesToQuotes(cut);
    if (!ProbeFindsQuote(block, "url(", 7)) block = RepairBareBrackets(block);
    accumulator += block;
    PauseForScan(scan);
  });
}

// Tag pass over every tag of the page; bare background values get quotes.
void GatherTags(Text& work, const ScanContext& scan, Text& accumulator) {
  CutPieces(work, "<", ">", [&](const Text& cut) {
    Text tag = ApostrophesToQuotes(cut);
    if (!ProbeFindsQuote(tag, "background=", 13)) tag = RepairBareValues(tag);
    accumulator += tag;
    PauseForScan(scan);
  });
}

void Harvest(Text& accumulator, const Text& key, ScanContext& scan, const PieceHandler& handle) {
  accumulator = RemoveSpaces(accumulator);
  HarvestValues(accumulator, {key}, scan, handle);
}

// An address of its own: absolute, scheme-relative or root-relative.
bool StandsOnItsOwn(const Text& value) {
  return BeginsWithIgnoringCase(value, "http://") || BeginsWithIgnoringCase(value, "https://") ||
         BeginsWithIgnoringCase(value, "/");  // "//" included
}

}  // namespace

void CollectPageBackgrounds(const Text& page, ScanContext& scan, TextList& list) {
  const Text trimmed = ReplaceText(page, scan.pageAddress, "", true);
  const auto record = [&](const Text& value) { RecordReference(value, list, scan); };

  Text work = trimmed;
  Text accumulator;
  GatherUrlBlocks(work, scan, accumulator);
  Harvest(accumulator, kUrlKey, scan, record);

  if (FindText(trimmed, "background", true) == -1) return;
  // The tag pass starts again from the whole page; the accumulator keeps what
  // the url( harvest left in it.
  work = trimmed;
  GatherTags(work, scan, accumulator);
  Harvest(accumulator, kBackgroundKey, scan, record);
}

// Relative values are relative to the stylesheet, so its folder goes in front;
// whether a value names anything is judged on the value as written, since a
// folder in front would hide a "data:" or "#".
void CollectStylesheetBackgrounds(const Text& stylesheet, const Text& stylesheetReference,
                                  ScanContext& scan, TextList& list) {
  const Text folder = LeftPart(stylesheetReference, FindLastText(stylesheetReference, "/", true));
  Text work = ReplaceText(stylesheet, scan.pageAddress, "", true);

  Text accumulator;
  GatherUrlBlocks(work, scan, accumulator);
  Harvest(accumulator, kUrlKey, scan, [&](const Text& value) {
    if (NamesNothingToDownload(value)) return;
    RecordReference(StandsOnItsOwn(value) ? value : ConcatText(folder, value), list, scan);
  });
}

}  // namespace lumivex
