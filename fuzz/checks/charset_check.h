// The rules the conversions between GBK and UTF-8 keep, whatever the bytes.
#pragma once

#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

// `input` read as GBK: GbkToUtf8 turns it into runs, each from one place of
// the input in order, covering it without gap, each run either one valid
// UTF-8 character made of up to four bytes or one byte passed as it is; the
// map of places has one entry per byte of the result.
//
// `input` read as UTF-8: Utf8ToGbk hands over only real characters (no
// surrogate, nothing past U+10FFFF) or U+FFFD, and every byte that is no
// UTF-8 as U+FFFD; UTF-8 that GBK can hold whole comes back unchanged through
// GbkToUtf8, and GBK that UTF-8 gives back whole is written back through
// Utf8ToGbk as the same text.
Fault CheckCharsetConversion(std::string_view input);

}  // namespace lumivex::fuzz
