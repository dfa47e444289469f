/*
 * Implements the search-and-cut loops the collectors share. Each loop makes progress only by
 * removing what it handled from its working text, and it stops when a turn handles nothing or
 * fails to shorten the text.
 */
#include "grab/scan/scan_passes.h"

#include "grab/scan/extract.h"
#include "primitives/files.h"

namespace lumivex {
namespace {

const Text kQuote = "\"";

}  // namespace

void PauseForScan(const ScanContext& scan) {
  if (scan.pauseMs > 0) PauseMs(scan.pauseMs);
}

void CutPieces(Text& work, const Text& start, const Text& end, const PieceHandler& handle) {
  for (;;) {
    const int at = FindText(work, start, true);
    if (at == -1) return;
    // The end is searched only after the start, so an "<img" with no ">" after it ends the pass,
    // even if a ">" stands earlier.
    if (FindText(work, end, at + TextLength(start), true) == -1) return;  // unfinished piece

    const Text piece = ExtractBetween(work, start, end, true, false);
    const int lengthBefore = TextLength(work);
    // Removing every occurrence hands a tag repeated on the page to `handle` once.
    work = ReplaceText(work, piece, "", false);
    handle(piece);
    // Without this check, a piece that ReplaceText could not remove would be found first again on
    // every turn, and the loop would never end.
    if (TextLength(work) >= lengthBefore) return;
  }
}

Text ApostrophesToQuotes(const Text& piece) { return ReplaceText(piece, "'", kQuote, false); }

bool ProbeFindsQuote(const Text& piece, const Text& attribute, int probeLength) {
  const Text bare = RemoveSpaces(piece);
  const int at = FindText(bare, attribute, true);
  const Text probe = MidPart(bare, at, probeLength);  // empty when the attribute is missing
  return FindText(probe, kQuote, true) != -1;
}

Text RepairBareValues(const Text& tag) {
  // Traced: <img src=a.png alt=x> becomes <img"src="a.png"alt="x">, so a.png now ends at a double
  // quote that a harvest can find.
  Text repaired = ReplaceText(tag, "=", "=\"", false);
  repaired = ReplaceText(repaired, " ", kQuote, false);
  return ReplaceText(repaired, ">", "\">", false);
}

Text RepairBareBrackets(const Text& block) {
  // Traced: url(a.png) becomes url("a.png").
  const Text repaired = ReplaceText(block, "(", "(\"", false);
  return ReplaceText(repaired, ")", "\")", false);
}

void HarvestValues(Text& accumulator, const std::vector<Text>& keys, const ScanContext& scan,
                   const PieceHandler& handle) {
  // One flag per key, so a key with an unfinished value stops alone while the other keys keep
  // harvesting.
  std::vector<bool> ranOut(keys.size(), false);
  for (;;) {
    bool handled = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (ranOut[k]) continue;
      const Text& key = keys[k];
      const int at = FindText(accumulator, key, true);
      if (at == -1) continue;
      if (FindText(accumulator, kQuote, at + TextLength(key), true) == -1) {
        ranOut[k] = true;  // unfinished value: this key is done
        continue;
      }
      const Text item = ExtractBetween(accumulator, key, kQuote, true, false);
      // With key src=" and an accumulator of xsrc="a.png"y, item is src="a.png" and value is
      // a.png.
      const Text value = ExtractBetween(item, key, kQuote, false, false);
      accumulator = ReplaceText(accumulator, item, "", false);
      handle(value);
      handled = true;
    }
    // A turn that handled a value removed it, so the accumulator shrank.
    if (!handled) return;
    PauseForScan(scan);
  }
}

}  // namespace lumivex
