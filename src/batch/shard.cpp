/*
 * Parses a "K/N" shard, decides by a hash of each address which shard it belongs to, and puts the
 * shard's number into folder names. ParseShard admits only 1 ≤ K ≤ N ≤ kMostShards, so a parsed
 * shard never makes ShardHolds divide by zero.
 */
#include "batch/shard.h"

#include <charconv>

#include "grab/names/short_hash.h"

namespace lumivex::batch {
namespace {

constexpr int kMostShards = 100000;

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must reach the text's end, so "3x" fails; from_chars takes no "+", and a "-3" that
  // parses is refused by the range check.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> number = WholeNumber(text.substr(0, slash));
  const std::optional<int> count = WholeNumber(text.substr(slash + 1));
  if (!number || !count || *count < 1 || *count > kMostShards || *number < 1 || *number > *count) {
    return std::nullopt;
  }
  return Shard{*number, *count};
}

bool ShardHolds(const Shard& shard, std::string_view address) {
  // For K=3, N=4, an address whose hash leaves remainder 2 belongs here.
  return Fnv1a64(address) % static_cast<std::uint64_t>(shard.count) == static_cast<std::uint64_t>(shard.number - 1);
}

std::string WithShardNumber(std::string folder, const Shard& shard) {
  const std::string number = std::to_string(shard.number);
  // The search resumes after the inserted number, so with K=12 "%K%K" becomes "1212".
  for (std::size_t at = folder.find("%K"); at != std::string::npos; at = folder.find("%K", at + number.size())) {
    folder.replace(at, 2, number);
  }
  return folder;
}

}  // namespace lumivex::batch
