// Cutting an open file short: the counter file is rewritten in place while it
// stays locked, and a shorter number must not leave old digits behind.
#include <unistd.h>

#include "primitives/files/files.h"
#include "primitives/files/open_file_table.h"

namespace lumivex {

bool CutAtPosition(FileNumber number) {
  auto file = detail::FindOpenFile(number);
  if (!file) return false;
  std::lock_guard lock(file->mutex);
  return ::ftruncate(file->file.get(), file->position) == 0;
}

}  // namespace lumivex
