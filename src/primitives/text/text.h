// Byte texts and the operations the engine is written in.
//
// `Text` is a byte string in the system code page that never holds the byte 0;
// `Bytes` carries any content (file contents, HTTP bodies). The two are kept
// apart on purpose: only BytesToText and TextToBytes cross between them.
//
// Positions are 1-based byte positions and a failed search gives -1; a count
// of zero or less gives the empty Text. The searches take `ignoreCase`, the
// replacement takes `caseSensitive` (opposite senses). Case folding is ASCII
// A-Z only. Searches match only at the start of a character unit, whose shape
// follows the process-wide code page (see CodePage).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

// How bytes group into character units.
//  Utf8:       a byte below 0x80 is one unit; a valid UTF-8 sequence (lead
//              C2-DF, E0-EF, F0-F4 with its 1, 2 or 3 continuation bytes
//              80-BF) is one unit; any other byte is a one-byte unit.
//  DoubleByte: a byte of 0x80 or above and the byte after it form one unit; a
//              byte of 0x80 or above that is the last byte is an incomplete
//              unit (the GBK rule). It is a unit of its own that no operation
//              drops: it is no space and it is copied like any other byte.
enum class CodePage { Utf8, DoubleByte };

// Process-wide; Utf8 unless changed. Meant to be set once at start-up (and by
// tests around a block of cases).
void SetCodePage(CodePage page);
CodePage CurrentCodePage();

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string data) : data_(std::move(data)) {}

  const std::string& data() const { return data_; }
  // Hands the content over without a copy; the Bytes are empty afterwards.
  std::string Release() { return std::move(data_); }
  std::string_view view() const { return data_; }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string data_;
};

class Text {
 public:
  Text() = default;
  // From a literal or a C string: stops at its terminating zero by nature.
  Text(const char* literal) : bytes_(literal ? literal : "") {}  // NOLINT(google-explicit-constructor)
  // From arbitrary bytes: cut before the first zero byte, if any.
  static Text FromBytesUpToZero(std::string_view bytes);
  // The same for a string the caller gives away: no copy is made.
  static Text FromOwnedBytesUpToZero(std::string&& bytes);

  const std::string& str() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  int Length() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }

  Text& operator+=(const Text& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  friend Text operator+(Text left, const Text& right) { return left += right; }
  friend bool operator==(const Text&, const Text&) = default;

 private:
  std::string bytes_;
};

int TextLength(const Text& text);
Text LeftPart(const Text& text, int count);
Text RightPart(const Text& text, int count);
Text MidPart(const Text& text, int start, int count);

// Forward search: first occurrence at or after `start` (a start below 1 counts
// as 1, one beyond the end finds nothing). An empty `sought` is found at 1 in a
// non-empty window.
int FindText(const Text& text, const Text& sought, bool ignoreCase);
int FindText(const Text& text, const Text& sought, int start, bool ignoreCase);
// Backward search: last occurrence lying wholly within bytes 1..start-1 (the
// whole text when `start` is omitted).
int FindLastText(const Text& text, const Text& sought, bool ignoreCase);
int FindLastText(const Text& text, const Text& sought, int start, bool ignoreCase);

// Every occurrence (or the first `count`; a count of zero or less replaces
// nothing), left to right, without overlap and without rescanning a
// replacement. After a match the unit walk begins afresh right behind it.
Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, bool caseSensitive);
Text ReplaceText(const Text& text, const Text& sought, const Text& replacement, int count,
                 bool caseSensitive);

// Spaces are the byte 0x20 and the full-width space of the code page
// (A1 A1 double-byte, E3 80 80 UTF-8); tabs and line breaks are not spaces.
Text RemoveSpaces(const Text& text);
Text TrimSpaces(const Text& text);
Text ToLowerCase(const Text& text);

// Full-width forms mapped to ASCII, then parsed as C's atoi does (modulo 2^32).
std::int32_t TextToInt(const Text& text);
// "%.13g" of the number.
Text NumberToText(double number);

Text BytesToText(const Bytes& bytes);
Bytes TextToBytes(const Text& text);
Text ConcatText(const Text& a, const Text& b);
Text ConcatText(const Text& a, const Text& b, const Text& c);
Text ConcatText(const Text& a, const Text& b, const Text& c, const Text& d);
bool TextEquals(const Text& a, const Text& b);

// A growable list of Text indexed from 1. An index outside 1..Count() is a
// programming error: the program stops with a fatal message.
class TextList {
 public:
  void Append(const Text& text) { items_.push_back(text); }
  int Count() const { return static_cast<int>(items_.size()); }
  const Text& operator[](int index) const;

 private:
  std::vector<Text> items_;
};

}  // namespace lumivex
