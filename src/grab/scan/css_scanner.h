// The addresses in style sheet text: url() values, @import targets and the
// candidates of image-set() given as bare strings.
#pragma once

#include <string_view>
#include <vector>

#include "grab/scan/span.h"

namespace lumivex {

struct CssReference {
  Span value;           // the address as written, without quotes or brackets
  bool import = false;  // the target of an @import
  char quote = ')';     // the quote of the string it stands in; ')' for a bare url()
};

// One left-to-right pass over `css` (a stylesheet, a <style> block or a style
// attribute); spans are counted from the start of `css` plus `offset`.
// Comments and the insides of other strings are skipped. Linear in the size
// of the text on every input.
std::vector<CssReference> ScanCss(std::string_view css, std::size_t offset = 0);

}  // namespace lumivex
