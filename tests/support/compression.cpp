/*
 * Compresses a byte string with one zlib deflate call at the best compression level, framed as
 * gzip, zlib or raw deflate according to the Compression value. A second function names the
 * matching Content-Encoding. WindowBits maps each framing onto zlib's windowBits: 15 for a zlib
 * header, plus 16 for gzip, negative for raw. Failures throw std::runtime_error.
 */
#include "support/compression.h"

#include <zlib.h>

#include <stdexcept>

namespace lumivex::test {
namespace {

int WindowBits(Compression compression) {
  switch (compression) {
    case Compression::Gzip: return 15 + 16;
    case Compression::Zlib: return 15;
    case Compression::RawDeflate: return -15;
  }
  // Reached only for a value outside the listed cases, and it falls back to zlib framing.
  return 15;
}

}  // namespace

std::string Compress(std::string_view bytes, Compression compression) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, WindowBits(compression), 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the largest output this input can need, so one deflate with Z_FINISH has
  // room to finish. The string is then cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // deflateEnd runs before the status check, so the stream is released even when the throw
  // follows.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

const char* ContentEncodingName(Compression compression) {
  // Zlib and raw framing share the name "deflate".
  return compression == Compression::Gzip ? "gzip" : "deflate";
}

}  // namespace lumivex::test
