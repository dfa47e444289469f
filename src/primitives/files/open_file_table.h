// The process-wide table of open files behind FileNumber.
//
// Lookups hand out shared ownership, so a file closed by one thread while
// another is still reading it stays valid until that read ends; each file's
// own mutex keeps its position consistent between threads.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>

#include "primitives/files/files.h"
#include "primitives/files/posix_file.h"

namespace lumivex::detail {

struct OpenFileEntry {
  explicit OpenFileEntry(FileDescriptor descriptor) : file(std::move(descriptor)) {}

  FileDescriptor file;
  std::mutex mutex;   // held for the whole of one operation on this file
  off_t position = 0;
};

// Takes ownership of the descriptor and gives it a fresh non-zero number.
FileNumber RegisterOpenFile(FileDescriptor file);
// Null for 0 and for numbers that are not open.
std::shared_ptr<OpenFileEntry> FindOpenFile(FileNumber number);
// Forgets the number; the descriptor closes once no operation still uses it.
void ForgetOpenFile(FileNumber number);

}  // namespace lumivex::detail
