// The rule link rewriting keeps, whatever the page and stylesheet.
#pragma once

#include <string>
#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

// The line that splits an input into the page (before it) and a stylesheet
// (after it); without it the whole input is the page.
inline constexpr std::string_view kStylesheetMarker = "\n@@stylesheet@@\n";

// Saves the page as `folder`/index.html and the stylesheet as
// `folder`/indexdata/s.css, records the addresses they name (the i-th
// distinct one saved when bit i % 8 of the input's first byte is set, else
// failed when that bit of its last byte is set, else never fetched), writes
// the stylesheet's text as every saved file too (a <use> of one reads it as
// an SVG sprite), and rewrites both with RewriteLinks. Each file must change
// only at the spans its scan recorded: walked side by side with the edits of
// its sites (the new value of each, integrity and crossorigin gone where the
// target is saved) and the sprites the page carries in, every byte outside
// them is kept in order and each edited span holds its new value. A carried
// sprite, read as a browser reads the page, holds nothing that runs, loads,
// styles the page or refers out of it. No status line may be written.
Fault CheckRewrite(std::string_view input, const std::string& folder);

}  // namespace lumivex::fuzz
