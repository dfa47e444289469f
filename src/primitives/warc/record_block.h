// The block of one WARC record as it arrives: kept in memory while small,
// past that in an unnamed temporary file, so a large body never sits in
// memory; its block and payload digests grow with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "primitives/warc/warc_digest.h"

namespace lumivex {

class RecordBlock {
 public:
  static constexpr std::size_t kMemoryBytes = std::size_t{1} << 20;

  RecordBlock() = default;
  ~RecordBlock();
  RecordBlock(const RecordBlock&) = delete;
  RecordBlock& operator=(const RecordBlock&) = delete;

  // Bytes of the block. Everything added after StartPayload is the payload
  // too (an HTTP message's body, after its header block).
  void Add(std::string_view bytes);
  void StartPayload() { inPayload_ = true; }

  std::uint64_t size() const { return size_; }
  // False once a byte could not be kept (no temporary file, a full disk).
  bool whole() const { return whole_; }
  // Each once, when the block is complete.
  std::string BlockDigest() { return block_.Finish(); }
  std::string PayloadDigest() { return payload_.Finish(); }
  // Hands the block's bytes to `out` in order, in pieces; false when a piece
  // could not be read back or `out` refused one.
  bool ReadBack(const std::function<bool(std::string_view)>& out);

 private:
  std::string memory_;
  std::FILE* spill_ = nullptr;
  std::uint64_t size_ = 0;
  bool inPayload_ = false;
  bool whole_ = true;
  Sha1Digest block_;
  Sha1Digest payload_;
};

}  // namespace lumivex
