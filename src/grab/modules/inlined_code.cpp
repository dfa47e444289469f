/*
 * Gives a saved module's code, meaning its saved text with the sorted, non-overlapping edits
 * applied, as the base64 of a data: address without ever building the edited text. The constructor
 * puts the edits in order, Runs walks the saved text and the replacements one after another, and
 * Piece encodes one fixed window of that sequence. A writer can ask PieceCount and PieceSize first
 * and then call Piece for each index; DataUrl joins all the pieces after the prefix.
 */
#include "grab/modules/inlined_code.h"

#include <algorithm>

#include "grab/modules/base64.h"

namespace lumivex {
namespace {

constexpr std::string_view kDataUrlStart = "data:text/javascript;base64,";
// Bytes of code a piece encodes: whole groups of three, so that pieces join
// without padding between them; 64 KiB of digits each.
constexpr std::size_t kPieceBytes = 3 * 16384;

}  // namespace

InlinedCode::InlinedCode(FileView saved, std::vector<Edit> edits) : saved_(std::move(saved)), edits_(std::move(edits)) {
  // After this sort, an edit is kept only if it starts at or after the end of the last kept one.
  // Of [0,5) and [3,8), the second is dropped. An edit that ends past the file or is reversed is
  // dropped as well.
  std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  std::size_t reached = 0;
  std::erase_if(edits_, [&](const Edit& edit) {
    if (edit.span.begin < reached || edit.span.end > saved_.size() || edit.span.end < edit.span.begin) return true;
    reached = edit.span.end;
    return false;
  });
}

std::string_view InlinedCode::DataUrlStart() { return kDataUrlStart; }

std::vector<std::string_view> InlinedCode::Runs() const {
  const std::string_view code = saved_.view();
  std::vector<std::string_view> runs;
  runs.reserve(2 * edits_.size() + 1);
  std::size_t reached = 0;
  for (const Edit& edit : edits_) {
    // Each edit adds the saved text since the previous edit's end, then its own replacement.
    runs.push_back(code.substr(reached, edit.span.begin - reached));
    runs.push_back(edit.replacement);
    reached = edit.span.end;
  }
  runs.push_back(code.substr(reached));
  return runs;
}

std::size_t InlinedCode::CodeSize() const {
  std::size_t size = saved_.size();
  // For a 100-byte file with one edit that replaces 10 bytes by 4, the size is 100 - 10 + 4 = 94.
  for (const Edit& edit : edits_) size = size - edit.span.size() + edit.replacement.size();
  return size;
}

// A ceiling division: 94 bytes gives one piece, and empty code gives none, so DataUrl is then just
// the prefix.
std::size_t InlinedCode::PieceCount() const { return (CodeSize() + kPieceBytes - 1) / kPieceBytes; }

std::size_t InlinedCode::PieceSize(std::size_t piece) const {
  const std::size_t begin = piece * kPieceBytes;
  const std::size_t end = std::min(CodeSize(), begin + kPieceBytes);
  // A piece index past the code's end has no bytes and so no digits.
  return end > begin ? Base64Appender::EncodedSize(end - begin) : 0;
}

std::string_view InlinedCode::Piece(std::size_t piece, std::string& scratch) const {
  scratch.clear();
  const std::size_t begin = piece * kPieceBytes;
  const std::size_t end = begin + kPieceBytes;
  Base64Appender base64(scratch);
  // Piece i covers bytes [i*kPieceBytes, (i+1)*kPieceBytes) of the edited code. Each run is cut
  // down to that window, with `at` holding the run's offset in the edited code.
  std::size_t at = 0;  // where the run starts in the code
  for (const std::string_view run : Runs()) {
    const std::size_t from = std::max(at, begin);
    const std::size_t to = std::min(at + run.size(), end);
    if (from < to) base64.Add(run.substr(from - at, to - from));
    at += run.size();
    // Runs after the window are not read.
    if (at >= end) break;
  }
  // Each piece is closed on its own. Because kPieceBytes is a multiple of three, only the last
  // piece can end in a partial group.
  base64.Finish();
  return scratch;
}

std::string InlinedCode::DataUrl() const {
  std::string url(kDataUrlStart);
  std::string scratch;
  for (std::size_t piece = 0; piece < PieceCount(); ++piece) url += Piece(piece, scratch);
  return url;
}

}  // namespace lumivex
