// Temporary files beside their targets, and replacing a target by renaming
// one over it: the building blocks of every whole-file write.
//
// A temporary file is created exclusively (O_EXCL) in a folder opened without
// following a symbolic link at its last component, so nothing planted in the
// folder can redirect the write. A target is replaced by rename(2), which
// swaps the name in one step: readers see the old file or the new one, never
// a half-written one, and a symbolic link at the target is replaced itself.
#pragma once

#include <string>

#include "primitives/files/posix_file.h"

namespace lumivex::detail {

struct TemporaryFile {
  FileDescriptor file;  // open for writing; invalid when nothing was created
  std::string path;     // folder + "/.lumivex-XXXXXX.part"
};

// A fresh file in `folder`, mode 0644 as the umask allows.
TemporaryFile CreateTemporaryFileIn(const std::string& folder);

// The folder part of a path ("." when it has none), and the path without
// trailing slashes (which would make lstat and O_NOFOLLOW follow a link).
std::string FolderOf(const std::string& path);
std::string WithoutTrailingSlashes(const std::string& path);

// Renames `temporaryPath` over `target` unless another opener holds the file
// now at `target` locked (the share modes of OpenFile); the temporary file is
// removed when the rename does not happen.
bool ReplaceTargetWith(const std::string& temporaryPath, const std::string& target);
// The same without looking at locks: for a caller that holds the lock itself.
bool RenameOver(const std::string& temporaryPath, const std::string& target);

// Writes all of `data` into a fresh temporary file beside `target` and renames
// it over `target` (see ReplaceTargetWith / RenameOver).
bool WriteThenRename(const std::string& target, const char* data, std::size_t size, bool respectLocks);

}  // namespace lumivex::detail
