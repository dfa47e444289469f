// Text between UTF-8 and the GB family of character sets (GBK, GB18030),
// through the C library's iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumivex {

// The character set a document's text is read in.
enum class Charset { Utf8, Gbk };

// `gbk` read as GB18030 (which reads all of GBK), as UTF-8, with the byte
// 0x80 read as GBK's euro sign. A byte that starts no character passes as
// it is. `from` receives, for each byte of the
// result, the position in `gbk` of the character it belongs to.
std::string GbkToUtf8(std::string_view gbk, std::vector<std::size_t>* from = nullptr);

// `utf8` written in GBK; each character GBK lacks (and each byte that is no
// UTF-8: also an overlong form, a surrogate or a code point past U+10FFFF,
// byte by byte) is handed to `unencodable` as its code point (0xFFFD for a
// bad byte) and its result taken instead.
std::string Utf8ToGbk(std::string_view utf8, std::string (*unencodable)(char32_t code));

}  // namespace lumivex
