// The list of a batch: one page address a line, read as it is needed, so a
// list of any length takes the memory of one line.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "batch/shard.h"
#include "primitives/text/text.h"

namespace lumivex::batch {

struct ListLine {
  long number = 0;  // 1-based line number in the list
  Text address;     // with its scheme; empty when `problem` says why the line is no address
  std::string problem;
};

class AddressList {
 public:
  // `shard`: only the addresses of that shard are given (ShardHolds).
  AddressList(std::istream& lines, Shard shard = {}) : lines_(lines), shard_(shard) {}

  // The next address of the shard, or a bad line (of any shard: a mistake is
  // reported wherever the list is read). Blank lines and lines starting with
  // "#" (after leading white space) are passed over. nullopt at the end.
  std::optional<ListLine> Next();

  // The longest line read as an address; a longer one is reported and skipped.
  static constexpr std::size_t kLongestLine = 64 * 1024;

 private:
  std::istream& lines_;
  Shard shard_;
  long number_ = 0;
};

// Why `trimmed` is no page address (empty when it is one): white space or a
// control byte inside it, or a scheme other than http and https.
std::string AddressProblem(std::string_view trimmed);

}  // namespace lumivex::batch
