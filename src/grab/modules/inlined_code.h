// A saved module's code as the page carries it, in a data: address: its saved
// text with the edits of the copy. The address is made only where it is
// written, straight into the page's import map: a megabyte module is held
// neither as an edited second text nor as its base64 apart.
#pragma once

#include <cstddef>
#include <string>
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

  std::size_t DataUrlSize() const;
  // "data:text/javascript;base64,…" written at the end of `out`.
  void AppendDataUrl(std::string& out) const;
  std::string DataUrl() const;

 private:
  std::size_t CodeSize() const;

  FileView saved_;
  std::vector<Edit> edits_;  // in the order of their spans, none overlapping
};

}  // namespace lumivex
