// Splitting a list among the N jobs of a job array with no coordinator: each
// address belongs to one shard by a stable hash of its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivex::batch {

struct Shard {
  int number = 1;  // K of "K/N", 1-based
  int count = 1;   // N
};

// "K/N" with 1 ≤ K ≤ N ≤ 100000; nullopt for anything else.
std::optional<Shard> ParseShard(std::string_view text);

// Whether the address, as written in the list (trimmed), belongs to `shard`:
// FNV-1a 64 of its bytes modulo N equals K − 1.
bool ShardHolds(const Shard& shard, std::string_view address);

// `folder` with every "%K" replaced by the shard's number, so that one
// command line serves every job of an array ("out-%K/" → "out-3/").
std::string WithShardNumber(std::string folder, const Shard& shard);

}  // namespace lumivex::batch
