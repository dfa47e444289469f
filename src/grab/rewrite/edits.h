// A saved file written again with some of its spans replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grab/scan/span.h"
#include "primitives/text/text.h"

namespace lumivex {

struct Edit {
  Span span;                // in the original bytes
  std::string replacement;  // empty: the span is removed
  // When set, the new text is made by `make` only as it is written, into
  // the writer's scratch text, in place of `replacement`: a long text (a
  // module's data: address, a piece at a time) is then never held whole.
  // `madeSize` is the length of what it makes.
  std::function<std::string_view(std::string& scratch)> make = {};
  std::size_t madeSize = 0;

  std::size_t NewSize() const { return make ? madeSize : replacement.size(); }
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

// The length of an edit's new text when it is known without making the text
// (one made as it is written); nullopt: the text is made to be measured.
using KnownSize = std::function<std::optional<std::size_t>(std::size_t source)>;

EditOutcome WriteWithEdits(const Text& path, std::string_view original, std::vector<EditAt> edits,
                           const ReplacementFor& replacementFor, std::uint64_t maxBytes,
                           const KnownSize& knownSize = {});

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
