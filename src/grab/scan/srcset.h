// The image candidates of a srcset attribute.
#pragma once

#include <string_view>
#include <vector>

#include "grab/scan/span.h"

namespace lumivex {

// The address of every candidate ("a.png 1x, b.png 2x") of the srcset value
// standing at `value` in `text`, as spans of `text`. A candidate's address is
// its run of non-space bytes; commas that end that run separate candidates.
std::vector<Span> SrcsetCandidates(std::string_view text, Span value);

}  // namespace lumivex
