// The machinery that the collectors and the charset sniffer share: pieces
// (tags, style blocks) cut out of a working text one at a time, the quote
// probe, the quote and bracket repairs, and the harvest of quoted values.
//
// Each step is a text search, cut or replacement over the whole working text;
// nothing parses HTML or CSS. Searches ignore letter case, and a piece is
// removed wherever it occurs, in any letter case.
//
// Unfinished pieces. A pass always takes the first piece of its kind, so when
// that piece has no end (a tag start with no ">" after it, a "{" with no "}",
// a ".swf" with no ">" after the "<" before it, a harvest key with no closing
// double quote, a "<meta " with no ">"), no later piece of that kind has one
// either. The pass stops there: the unfinished piece and what follows it are
// left alone, nothing is guessed from a truncated tail. A harvest with two keys
// stops only the key that ran out. Besides, a turn that fails to shorten its
// working text ends the pass, so every pass ends after at most as many turns as
// the text has bytes.
#pragma once

#include <functional>
#include <vector>

#include "grab/scan/collectors.h"

namespace lumivex {

using PieceHandler = std::function<void(const Text& piece)>;

// PauseMs(scan.pauseMs) after a handled tag, block or value; nothing when the
// pauses are off.
void PauseForScan(const ScanContext& scan);

// Tag or block pass: while `work` holds `start`, cuts the first `start` up to
// the next `end` (both included), removes every occurrence of that piece from
// `work` and hands it to `handle`, in page order.
void CutPieces(Text& work, const Text& start, const Text& end, const PieceHandler& handle);

// Every "'" turned into a double quote, so single and double quoting read alike.
Text ApostrophesToQuotes(const Text& piece);

// The quote probe: whether the first `attribute` in `piece` (spaces removed)
// has a double quote within `probeLength` bytes counted from its start. A
// piece without the attribute counts as unquoted.
bool ProbeFindsQuote(const Text& piece, const Text& attribute, int probeLength);

// Quote repair of a tag whose value of interest stands bare: every "=" gets a
// double quote after it, every space becomes one, every ">" gets one before it.
Text RepairBareValues(const Text& tag);

// Bracket repair of a style block whose url( value stands bare: a double quote
// after every "(" and before every ")".
Text RepairBareBrackets(const Text& block);

// Harvest pass over an accumulator (spaces already removed). Each key ends
// with a double quote; every turn takes, for each key in order, the first
// key + value + double quote, removes every occurrence of it and hands the
// value to `handle`; a pause follows each turn that handled a value.
void HarvestValues(Text& accumulator, const std::vector<Text>& keys, const ScanContext& scan,
                   const PieceHandler& handle);

// An empty value (or white space only), and one that begins with "data:",
// "javascript:", "about:", "blob:", "mailto:" or "#" (letter case ignored),
// names nothing that could be downloaded.
bool NamesNothingToDownload(const Text& value);

}  // namespace lumivex
