// An SVG sprite file made into a hidden block of a page: a page opened from
// disk cannot draw <use href="icons.svg#home"> (every file is an origin of
// its own), but it draws <use href="#home"> of an element in the page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumivex {

// Larger sprites stay linked: the page would carry all of it.
inline constexpr std::size_t kMaxInlinedSpriteBytes = 2 * 1024 * 1024;

// The sprite `svg` (the text of an SVG file) as an inline
// <svg aria-hidden="true" width="0" height="0" style="position:absolute"><defs>…</defs></svg>
// holding the elements under its root, each id preceded by `prefix` and each
// reference within it (href="#x", xlink:href="#x", url(#x)) changed the same
// way. The block holds nothing drawn (all is in <defs>, which keeps gradients
// and patterns usable, where a display:none block would not).
//
// The file is untrusted: only drawing elements of SVG are carried (no
// script, foreignObject, style, animation or link), no attribute named on…,
// no reference out of the sprite; non-ASCII text is written as character
// references, so the block reads the same in a page of any charset.
// nullopt when the file is no well-formed UTF-8 SVG document this reader
// takes (an entity of a DTD, another encoding), or is past the size cap.
std::optional<std::string> InlinedSprite(std::string_view svg, std::string_view prefix);

// Whether `fragment` (without its "#") is a plain id a copied sprite can be
// named by: ASCII letters, digits, "-", "_", "." and ":".
bool IsSpriteId(std::string_view fragment);

}  // namespace lumivex
