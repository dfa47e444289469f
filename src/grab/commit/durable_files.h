// Putting what a run wrote on the disk before it is moved into place, so that
// a power cut after the move finds whole files behind the new names.
#pragma once

#include <string>
#include <vector>

namespace lumivex {

// Flushes every regular file under `root` (fdatasync: its bytes and its size)
// and every folder, `root` included (fsync: its entries). Symbolic links are
// not followed. Returns when all of them are on disk, or could not be flushed.
void MakeTreeDurable(const std::string& root);

// Flushes the given files (fdatasync) and folders (fsync), all at once.
void MakeDurable(const std::vector<std::string>& files, const std::vector<std::string>& folders);

}  // namespace lumivex
