// What a fetched answer is, read as a browser reads it: a document to render
// or a file shown as itself, and the extension that keeps its type on disk.
#pragma once

#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

// Whether an answer with the Content-Type header value `contentType` whose
// body begins with `head` is HTML: a text/html or application/xhtml+xml type,
// or, when the type is missing or unusable, a body that a browser sniffs as
// HTML (after white space, one of its opening tags or "<!--" followed by a
// space or ">", letter case ignored).
bool AnswersWithHtml(const Text& contentType, std::string_view head);

// How many bytes of a body AnswersWithHtml needs.
inline constexpr std::size_t kSniffedBytes = 512;

// The extension (".js", ".json", ".txt" …) a file of `contentType` fetched
// from `address` is saved under so that a browser opening it from disk takes
// it as the same type. Empty, so the address's own extension stays, when the
// type is missing or not a common one; but, since the answer is not HTML,
// ".txt" (no type) or ".bin" (an uncommon one) when that extension is one a
// browser opens from disk as a page.
std::string_view ExtensionToKeepType(const Text& contentType, std::string_view address);

}  // namespace lumivex
