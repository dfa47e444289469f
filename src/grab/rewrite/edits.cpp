/*
 * Writes a file anew from its original bytes and a list of span edits, without ever holding the
 * result whole. OrderEdits sorts the edits and drops bad ones. EffectOf then measures the result,
 * so an unchanged or oversized result is never written. The bytes stream into a temporary file
 * beside the target, with each replacement made as it is needed, and the temporary replaces the
 * target only when every write and the close succeed.
 */
#include "grab/rewrite/edits.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "primitives/files/files.h"

namespace lumivex {
namespace {

// Lets a unique_ptr close the stream on any exit from the writing block.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Sorted by where they stand; an edit overlapping the one before is dropped
// (two collectors may record one value).
// In place: the list may be as long as the page has references.
void OrderEdits(std::vector<EditAt>& edits, std::size_t size) {
  // std::sort works in place; stable_sort would take a buffer as large again.
  std::sort(edits.begin(), edits.end(), [](const EditAt& a, const EditAt& b) {
    // At one begin the lower source comes first, so that edit is kept when the two spans overlap.
    return a.span.begin != b.span.begin ? a.span.begin < b.span.begin : a.source < b.source;
  });
  std::size_t reached = 0;
  std::erase_if(edits, [&](const EditAt& edit) {
    // Drops an edit that begins before the end of the last one kept, runs past the bytes, or ends
    // before it begins; empty spans at one place all survive, since each leaves reached where it
    // was.
    if (edit.span.begin < reached || edit.span.end > size || edit.span.end < edit.span.begin) return true;
    reached = edit.span.end;
    return false;
  });
}

namespace {

struct Effect {
  std::uint64_t size = 0;
  bool changes = false;
};

Effect EffectOf(std::string_view original, const std::vector<EditAt>& edits, const ReplacementFor& replacementFor,
               const KnownSize& knownSize) {
  Effect effect{original.size(), false};
  std::string scratch;
  for (const EditAt& edit : edits) {
    if (const std::optional<std::size_t> size = knownSize ? knownSize(edit.source) : std::nullopt) {
      // A text made as it is written: counted, and taken as new unless it
      // puts nothing in the place of nothing.
      effect.size = effect.size - edit.span.size() + *size;
      effect.changes = effect.changes || *size > 0 || edit.span.size() > 0;
      continue;
    }
    const std::string_view replacement = replacementFor(edit.source, scratch);
    effect.size = effect.size - edit.span.size() + replacement.size();
    // A replacement equal to the bytes it covers is no change, so a file whose links are rewritten
    // to themselves is left untouched.
    effect.changes = effect.changes || edit.span.In(original) != replacement;
  }
  return effect;
}

bool WriteAll(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

EditOutcome WriteWithEdits(const Text& path, std::string_view original, std::vector<EditAt> edits,
                           const ReplacementFor& replacementFor, std::uint64_t maxBytes,
                           const KnownSize& knownSize) {
  OrderEdits(edits, original.size());
  const Effect effect = EffectOf(original, edits, replacementFor, knownSize);
  if (!effect.changes) return EditOutcome::Unchanged;
  if (effect.size > maxBytes) return EditOutcome::TooLarge;

  // The temporary goes in the target's folder, or in "." when the path names none.
  const Text folder = LeftPart(path, FindLastText(path, "/", true));
  const Text temporary = CreateTemporaryFile(folder.empty() ? Text(".") : folder);
  if (temporary.empty()) return EditOutcome::Failed;
  bool written = false;
  if (std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb")); file) {
    std::size_t copied = 0;
    std::string scratch;
    written = true;
    for (const EditAt& edit : edits) {
      // After a failed write, && skips every later write, but copied still advances; each step
      // copies the bytes between the previous edit and this one, then this edit's replacement.
      written = written && WriteAll(file.get(), original.substr(copied, edit.span.begin - copied)) &&
                WriteAll(file.get(), replacementFor(edit.source, scratch));
      copied = edit.span.end;
    }
    written = written && WriteAll(file.get(), original.substr(copied));
    // The pointer is released so that the result of fclose can be checked; a failed close fails
    // the whole write.
    written = std::fclose(file.release()) == 0 && written;
  }
  if (!written) {
    DiscardTemporaryFile(temporary);
    return EditOutcome::Failed;
  }
  return CommitTemporaryFile(temporary, path) ? EditOutcome::Written : EditOutcome::Failed;
}

EditOutcome WriteWithEdits(const Text& path, std::string_view original, std::vector<Edit> edits,
                           std::uint64_t maxBytes) {
  std::vector<EditAt> positions;
  positions.reserve(edits.size());
  // Each edit's index is its source, so the callbacks find the Edit again by position.
  for (std::size_t i = 0; i < edits.size(); ++i) positions.push_back({edits[i].span, i});
  return WriteWithEdits(
      path, original, std::move(positions),
      [&](std::size_t i, std::string& scratch) -> std::string_view {
        // Only a made text gives its size ahead; a plain replacement is measured from its string.
        return edits[i].make ? edits[i].make(scratch) : std::string_view(edits[i].replacement);
      },
      maxBytes, [&](std::size_t i) { return edits[i].make ? std::optional(edits[i].madeSize) : std::nullopt; });
}

}  // namespace lumivex
