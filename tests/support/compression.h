// Bodies compressed the ways servers send them, for the knobs of TestServer.
#pragma once

#include <string>
#include <string_view>

namespace lumivex::test {

enum class Compression {
  Gzip,        // "Content-Encoding: gzip"
  Zlib,        // "Content-Encoding: deflate" as the standard says: zlib-wrapped
  RawDeflate,  // "Content-Encoding: deflate" as some servers send it: no wrapping
};

std::string Compress(std::string_view bytes, Compression compression);
// The Content-Encoding value that goes with it.
const char* ContentEncodingName(Compression compression);

}  // namespace lumivex::test
