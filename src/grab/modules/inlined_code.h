// A saved module's code as the page carries it, in a data: address: its saved
// text with the edits of the copy. The address is made only as the page is
// written, a piece at a time into the writer's own buffer: a megabyte module
// is held neither as an edited second text nor as its base64.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "grab/rewrite/edits.h"
#include "primitives/files/file_view.h"

namespace lumivex {

class InlinedCode {
 public:
  // `edits` are spans of `saved`; one that overlaps an earlier one or lies
  // outside it is dropped.
  InlinedCode(FileView saved, std::vector<Edit> edits);
  InlinedCode() = default;  // no code

  // What comes before the base64: "data:text/javascript;base64,".
  static std::string_view DataUrlStart();
  // The base64 of the code in pieces, each of whole groups of three bytes
  // but the last, so that written one after another they are the whole.
  std::size_t PieceCount() const;
  std::size_t PieceSize(std::size_t piece) const;
  // The piece's digits, written into `scratch`.
  std::string_view Piece(std::size_t piece, std::string& scratch) const;

  // The whole address, for the few places that need it as one text.
  std::string DataUrl() const;

 private:
  // The code as the page carries it: runs of the saved text and the edits'
  // new texts, in order.
  std::vector<std::string_view> Runs() const;
  std::size_t CodeSize() const;

  FileView saved_;
  std::vector<Edit> edits_;  // in the order of their spans, none overlapping
};

}  // namespace lumivex
