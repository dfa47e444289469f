/*
 * Maps each FileNumber to a shared OpenFileEntry behind one mutex that each function holds only
 * for its map work. RegisterOpenFile takes a descriptor and hands out the next unused number.
 * FindOpenFile gives callers shared ownership of an entry. ForgetOpenFile drops the table's share,
 * so an entry lives on while any caller still holds it.
 */
#include "primitives/files/open_file_table.h"

#include <climits>
#include <map>

namespace lumivex::detail {
namespace {

struct OpenFileTable {
  std::mutex mutex;
  std::map<FileNumber, std::shared_ptr<OpenFileEntry>> entries;
  FileNumber lastNumber = 0;
};

OpenFileTable& Table() {
  static OpenFileTable table;
  return table;
}

// The next number after the last one given out that is not in use; wraps
// around before overflowing and never gives 0.
FileNumber NextFreeNumber(OpenFileTable& table) {
  FileNumber candidate = table.lastNumber;
  do {
    // After INT_MAX comes 1, and numbers in use are skipped: with lastNumber 4 and number 5 taken,
    // the result is 6.
    candidate = candidate == INT_MAX ? 1 : candidate + 1;
  } while (table.entries.count(candidate) != 0);
  table.lastNumber = candidate;
  return candidate;
}

}  // namespace

FileNumber RegisterOpenFile(FileDescriptor file) {
  auto entry = std::make_shared<OpenFileEntry>(std::move(file));
  OpenFileTable& table = Table();
  std::lock_guard lock(table.mutex);
  FileNumber number = NextFreeNumber(table);
  table.entries.emplace(number, std::move(entry));
  return number;
}

std::shared_ptr<OpenFileEntry> FindOpenFile(FileNumber number) {
  if (number == 0) return nullptr;
  OpenFileTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.entries.find(number);
  return found == table.entries.end() ? nullptr : found->second;
}

void ForgetOpenFile(FileNumber number) {
  std::shared_ptr<OpenFileEntry> closing;  // released after the table's lock
  OpenFileTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto found = table.entries.find(number);
  if (found == table.entries.end()) return;
  // Locals are destroyed in reverse order, so if this was the last reference, the descriptor
  // closes after the lock is released.
  closing = std::move(found->second);
  table.entries.erase(found);
}

}  // namespace lumivex::detail
