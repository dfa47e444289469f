// A saved file written again with some of its spans replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "grab/scan/span.h"
#include "primitives/text/text.h"

namespace lumivex {

struct Edit {
  Span span;                // in the original bytes
  std::string replacement;  // empty: the span is removed
};

enum class EditOutcome { Written, Unchanged, TooLarge, Failed };

// An edit whose new text is made only when needed, so that a page of millions
// of references never holds all of their new texts at once.
struct EditAt {
  Span span;
  std::size_t source = 0;  // handed to the ReplacementFor
};
// The new text of an edit: a text made on the spot is kept in `scratch`; one
// held elsewhere is handed over as it is, uncopied (a module page's inserted
// import map may be megabytes).
using ReplacementFor = std::function<std::string_view(std::size_t source, std::string& scratch)>;

EditOutcome WriteWithEdits(const Text& path, std::string_view original, std::vector<EditAt> edits,
                           const ReplacementFor& replacementFor, std::uint64_t maxBytes);

// Puts `edits` in the order WriteWithEdits makes them: by their spans (at one
// place, by source), dropping one that overlaps an earlier one or lies
// outside `size` bytes.
void OrderEdits(std::vector<EditAt>& edits, std::size_t size);

// Writes `original` with `edits` applied to `path`, through a temporary file
// renamed into place, streaming (the result is never held whole). Edits are
// taken in order of their spans; one that overlaps an earlier one is dropped.
// When the result would be larger than `maxBytes` nothing is written.
EditOutcome WriteWithEdits(const Text& path, std::string_view original, std::vector<Edit> edits,
                           std::uint64_t maxBytes);

}  // namespace lumivex
