#include "grab/modules/base64.h"

#include <array>
#include <cstring>

namespace lumivex {
namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits, so that three bytes take two lookups.
constexpr std::array<std::array<char, 2>, 4096> kBase64Pairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (unsigned v = 0; v < 4096; ++v) pairs[v] = {kBase64Digits[v >> 6], kBase64Digits[v & 63]};
  return pairs;
}();

unsigned ByteAt(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// The whole groups of three bytes at the start of `bytes`, written to `to`;
// the bytes of a last group not whole are left.
char* EncodeGroups(std::string_view bytes, char* to) {
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (ByteAt(bytes, i) << 16) | (ByteAt(bytes, i + 1) << 8) | ByteAt(bytes, i + 2);
    std::memcpy(to, kBase64Pairs[v >> 12].data(), 2);
    std::memcpy(to + 2, kBase64Pairs[v & 4095].data(), 2);
    to += 4;
  }
  return to;
}

// One or two bytes: their digits and the padding.
void EncodeLastGroup(std::string_view bytes, char* to) {
  unsigned v = ByteAt(bytes, 0) << 16;
  if (bytes.size() > 1) v |= ByteAt(bytes, 1) << 8;
  to[0] = kBase64Digits[v >> 18];
  to[1] = kBase64Digits[(v >> 12) & 63];
  to[2] = bytes.size() > 1 ? kBase64Digits[(v >> 6) & 63] : '=';
  to[3] = '=';
}

}  // namespace

void AppendBase64(std::string_view bytes, std::string& out) {
  Base64Appender appender(out);
  appender.Add(bytes);
  appender.Finish();
}

void Base64Appender::Add(std::string_view bytes) {
  // A group begun by the piece before is made whole first.
  if (heldCount_ > 0) {
    while (heldCount_ < 2 && !bytes.empty()) {
      held_[heldCount_++] = static_cast<unsigned char>(bytes.front());
      bytes.remove_prefix(1);
    }
    if (bytes.empty()) return;
    const char group[3] = {static_cast<char>(held_[0]), static_cast<char>(held_[1]), bytes.front()};
    bytes.remove_prefix(1);
    heldCount_ = 0;
    const std::size_t from = out_.size();
    out_.resize(from + 4);
    EncodeGroups(std::string_view(group, 3), out_.data() + from);
  }
  // Sized once and filled by index: a megabyte module goes through here.
  const std::size_t whole = bytes.size() / 3 * 3;
  const std::size_t from = out_.size();
  out_.resize(from + whole / 3 * 4);
  EncodeGroups(bytes.substr(0, whole), out_.data() + from);
  for (const char c : bytes.substr(whole)) held_[heldCount_++] = static_cast<unsigned char>(c);
}

void Base64Appender::Finish() {
  if (heldCount_ == 0) return;
  const std::size_t from = out_.size();
  out_.resize(from + 4);
  EncodeLastGroup(std::string_view(reinterpret_cast<const char*>(held_), heldCount_), out_.data() + from);
  heldCount_ = 0;
}

}  // namespace lumivex
