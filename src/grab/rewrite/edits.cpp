#include "grab/rewrite/edits.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "primitives/files.h"

namespace lumivex {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Sorted by where they stand; an edit overlapping the one before is dropped
// (two collectors may record one value).
std::vector<Edit> Ordered(std::vector<Edit> edits, std::size_t size) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  std::vector<Edit> kept;
  std::size_t reached = 0;
  for (Edit& edit : edits) {
    if (edit.span.begin < reached || edit.span.end > size || edit.span.end < edit.span.begin) continue;
    reached = edit.span.end;
    kept.push_back(std::move(edit));
  }
  return kept;
}

std::uint64_t ResultSize(std::size_t originalSize, const std::vector<Edit>& edits) {
  std::uint64_t size = originalSize;
  for (const Edit& edit : edits) size = size - edit.span.size() + edit.replacement.size();
  return size;
}

bool Unchanged(std::string_view original, const std::vector<Edit>& edits) {
  return std::all_of(edits.begin(), edits.end(), [&](const Edit& edit) {
    return edit.span.In(original) == edit.replacement;
  });
}

}  // namespace

EditOutcome WriteWithEdits(const Text& path, std::string_view original, std::vector<Edit> edits,
                           std::uint64_t maxBytes) {
  edits = Ordered(std::move(edits), original.size());
  if (Unchanged(original, edits)) return EditOutcome::Unchanged;
  if (ResultSize(original.size(), edits) > maxBytes) return EditOutcome::TooLarge;

  const Text folder = LeftPart(path, FindLastText(path, "/", true));
  const Text temporary = CreateTemporaryFile(folder.empty() ? Text(".") : folder);
  if (temporary.empty()) return EditOutcome::Failed;
  bool written = false;
  {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (file) {
      std::size_t copied = 0;
      written = true;
      for (const Edit& edit : edits) {
        const std::string_view before = original.substr(copied, edit.span.begin - copied);
        written = written && std::fwrite(before.data(), 1, before.size(), file.get()) == before.size();
        written = written && std::fwrite(edit.replacement.data(), 1, edit.replacement.size(),
                                         file.get()) == edit.replacement.size();
        copied = edit.span.end;
      }
      const std::string_view rest = original.substr(copied);
      written = written && std::fwrite(rest.data(), 1, rest.size(), file.get()) == rest.size();
      written = std::fclose(file.release()) == 0 && written;
    }
  }
  if (!written) {
    DiscardTemporaryFile(temporary);
    return EditOutcome::Failed;
  }
  return CommitTemporaryFile(temporary, path) ? EditOutcome::Written : EditOutcome::Failed;
}

}  // namespace lumivex
