/*
 * Reads a batch list one line at a time and turns each line into an address to copy, a reported
 * bad line, or nothing. Lines are trimmed, then blank and "#" lines are passed over.
 * AddressProblem then checks the bytes, the scheme and that a host follows it. The shard filter is
 * applied only to lines that passed that check.
 */
#include "batch/address_list.h"

#include "grab/names/address.h"
#include "primitives/text/ascii.h"

namespace lumivex::batch {
namespace {

using namespace ascii;

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
  return line;
}

// Whether the address names a scheme ("x:" before any "/", "?" or "#"),
// the way "mailto:" or "ftp://" do.
std::string_view SchemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  // A colon at the very start (":x") gives no scheme.
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = address.substr(0, colon);
  if (!IsAlpha(scheme.front())) return {};
  // The colon is the first one in the whole address, so in "a/b:c" the candidate "a/b" fails here
  // on its '/'.
  for (const char c : scheme) {
    if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  // "host:8080/x" has a port, not a scheme.
  const std::string_view rest = address.substr(colon + 1);
  if (!rest.starts_with("//") && !rest.empty() && IsDigit(rest.front())) return {};
  return scheme;
}

}  // namespace

std::string AddressProblem(std::string_view trimmed) {
  for (const char c : trimmed) {
    const auto byte = static_cast<unsigned char>(c);
    // A zero byte fails here too, so an accepted address never holds one. Bytes from 0x80 up pass.
    if (byte <= 0x20 || byte == 0x7F) return "地址中有空白或控制字符";
  }
  const std::string_view scheme = SchemeOf(trimmed);
  if (!scheme.empty() && !EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) {
    return "只能复制 http 和 https 网页";
  }
  const std::string_view afterScheme =
      scheme.empty() ? trimmed : trimmed.substr(scheme.size() + 1);
  const std::string_view host = afterScheme.starts_with("//") ? afterScheme.substr(2) : afterScheme;
  if (host.empty() || host.front() == '/' || host.front() == '?' || host.front() == '#') return "地址中没有主机名";
  return {};
}

std::optional<ListLine> AddressList::Next() {
  std::string line;
  while (std::getline(lines_, line)) {
    // The count goes up before any line is skipped, so numbers match the file's own lines.
    ++number_;
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.size() > kLongestLine) return ListLine{number_, {}, "行过长"};
    std::string problem = AddressProblem(trimmed);
    if (!problem.empty()) return ListLine{number_, {}, std::move(problem)};
    // A bad line is returned before this filter, so every shard reports it.
    if (!ShardHolds(shard_, trimmed)) continue;
    return ListLine{number_, WithDefaultScheme(Text::FromBytesUpToZero(trimmed)), {}};
  }
  return std::nullopt;
}

}  // namespace lumivex::batch
