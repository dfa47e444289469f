/*
 * Keeps a record block's bytes in a string until they would pass kMemoryBytes, then moves them to
 * a temporary file and appends there, while every byte feeds the block digest and, after
 * StartPayload, the payload digest. ReadBack replays the bytes from whichever store holds them.
 */
#include "primitives/warc/record_block.h"

namespace lumivex {

RecordBlock::~RecordBlock() {
  if (spill_) std::fclose(spill_);
}

void RecordBlock::Add(std::string_view bytes) {
  block_.Add(bytes);
  if (inPayload_) payload_.Add(bytes);
  // The size and digests count the bytes before any store is tried, so a block that loses bytes
  // still reports its full size.
  size_ += bytes.size();
  if (!spill_ && memory_.size() + bytes.size() <= kMemoryBytes) {
    memory_.append(bytes);
    return;
  }
  if (!spill_) {
    // Removed by the system as soon as it is closed, or the process ends.
    spill_ = std::tmpfile();
    if (!spill_ || std::fwrite(memory_.data(), 1, memory_.size(), spill_) != memory_.size()) whole_ = false;
    // Swapping with an empty string frees the buffer's capacity, not only its contents.
    std::string().swap(memory_);
  }
  if (spill_ && std::fwrite(bytes.data(), 1, bytes.size(), spill_) != bytes.size()) whole_ = false;
}

bool RecordBlock::ReadBack(const std::function<bool(std::string_view)>& out) {
  if (!whole_) return false;
  if (!spill_) return out(memory_);
  // After writing, the file position sits at the end, so the data is flushed and the file rewound
  // before reading.
  if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) return false;
  std::string piece(std::size_t{1} << 16, '\0');
  std::uint64_t left = size_;
  while (left > 0) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), spill_);
    // A file shorter than size_ ends the read back with false instead of looping.
    if (got == 0) return false;
    if (!out(std::string_view(piece.data(), got))) return false;
    left -= got;
  }
  return true;
}

}  // namespace lumivex
