#include "primitives/text/charset_conversion.h"

#include <cerrno>
#include <iconv.h>

namespace lumivex {
namespace {

// One iconv descriptor for one conversion, closed at the end.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the one character at the start of `in` (trying 1 to 4 bytes);
  // returns the bytes read, 0 when no character starts there.
  std::size_t One(std::string_view in, std::string& out) {
    for (std::size_t length = 1; length <= 4 && length <= in.size(); ++length) {
      char buffer[16];
      char* source = const_cast<char*>(in.data());
      std::size_t left = length;
      char* target = buffer;
      std::size_t room = sizeof buffer;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      if (iconv(handle_, &source, &left, &target, &room) != static_cast<std::size_t>(-1) && left == 0) {
        out.append(buffer, static_cast<std::size_t>(target - buffer));
        return length;
      }
      if (errno != EINVAL) return 0;  // not the start of a longer character either
    }
    return 0;
  }

 private:
  iconv_t handle_;
};

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `second` may follow `lead`: besides being a continuation byte, it
// rules out overlong forms (E0, F0), surrogates (ED) and code points past
// U+10FFFF (F4), none of which is a character.
bool FitsAfterLead(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return (second & 0xC0) == 0x80;
  }
}

// The length of the character starting `text`, 0 when no well-formed one does.
std::size_t CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t length = Utf8Length(byte(0));
  if (length == 0 || length > text.size()) return 0;
  if (length > 1 && !FitsAfterLead(byte(0), byte(1))) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

constexpr unsigned char kGbkEuroSign = 0x80;

char32_t CodePoint(std::string_view unit) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(unit[i])); };
  switch (unit.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk, std::vector<std::size_t>* from) {
  if (IsAscii(gbk)) {  // the same bytes in both; no converter needed
    if (from) {
      for (std::size_t at = 0; at < gbk.size(); ++at) from->push_back(at);
    }
    return std::string(gbk);
  }
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  Converter converter("UTF-8", "GB18030");
  for (std::size_t at = 0; at < gbk.size();) {
    const std::size_t before = out.size();
    std::size_t read = 0;
    const auto lead = static_cast<unsigned char>(gbk[at]);
    if (lead < 0x80) {
      out += gbk[at];
      read = 1;
    } else if (lead == kGbkEuroSign) {
      // GB18030 has no one-byte euro sign, but GBK as browsers and Windows
      // read it does, and Utf8ToGbk writes the euro sign so.
      out += "\xE2\x82\xAC";
      read = 1;
    } else if (converter.valid()) {
      read = converter.One(gbk.substr(at), out);
    }
    if (read == 0) {
      out += gbk[at];
      read = 1;
    }
    if (from) from->insert(from->end(), out.size() - before, at);
    at += read;
  }
  return out;
}

std::string Utf8ToGbk(std::string_view utf8, std::string (*unencodable)(char32_t code)) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  Converter converter("GBK", "UTF-8");
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = CharacterLength(utf8.substr(at));
    if (length == 0) {
      out += unencodable(0xFFFD);
      ++at;
      continue;
    }
    const std::string_view unit = utf8.substr(at, length);
    if (length == 1) {
      out += unit;
    } else if (!converter.valid() || converter.One(unit, out) != length) {
      out += unencodable(CodePoint(unit));
    }
    at += length;
  }
  return out;
}

}  // namespace lumivex
