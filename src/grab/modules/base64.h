// Base64 for data: addresses, written at the end of a text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivex {

// `bytes` in base64, written at the end of `out`.
void AppendBase64(std::string_view bytes, std::string& out);

// The base64 of bytes that come in pieces (a module's code between its
// edits), written at the end of `out` as they come, so that the whole is
// never put together first. Finish() writes the last group and its padding.
class Base64Appender {
 public:
  explicit Base64Appender(std::string& out) : out_(out) {}
  void Add(std::string_view bytes);
  void Finish();

  // The length of the base64 of `size` bytes.
  static std::size_t EncodedSize(std::size_t size) { return (size + 2) / 3 * 4; }

 private:
  std::string& out_;
  unsigned char held_[2] = {};  // the bytes of a group not yet whole
  std::size_t heldCount_ = 0;
};

}  // namespace lumivex
