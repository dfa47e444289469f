#include "primitives/fetch/body_decoder.h"

#include <algorithm>
#include <array>

#include "primitives/text/ascii.h"

namespace lumivex::detail {
namespace {

constexpr int kGzipWindowBits = 15 + 16;
constexpr int kZlibWindowBits = 15;
constexpr int kRawDeflateWindowBits = -15;

std::string Folded(std::string_view value) {
  while (!value.empty() && ascii::IsSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && ascii::IsSpace(value.back())) value.remove_suffix(1);
  return ascii::Lowered(value);
}

// RFC 1950: compression method 8 with a window of at most 32 KiB, and a
// header whose 16 bits are a multiple of 31.
bool IsZlibHeader(unsigned char first, unsigned char second) {
  return (first & 0x0F) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
}

}  // namespace

ContentEncoding ParseContentEncoding(std::string_view value) {
  const std::string folded = Folded(value);
  if (folded == "gzip" || folded == "x-gzip") return ContentEncoding::Gzip;
  if (folded == "deflate") return ContentEncoding::Deflate;
  return ContentEncoding::Identity;
}

BodyDecoder::BodyDecoder(ContentEncoding encoding) : encoding_(encoding) {
  if (encoding_ == ContentEncoding::Gzip) Start(kGzipWindowBits);
}

BodyDecoder::~BodyDecoder() {
  if (started_) inflateEnd(&stream_);
}

bool BodyDecoder::Start(int windowBits) {
  started_ = inflateInit2(&stream_, windowBits) == Z_OK;
  return started_;
}

bool BodyDecoder::Complete() const {
  if (encoding_ == ContentEncoding::Identity) return true;
  return ended_ || !sawInput_;
}

BodyDecoder::Step BodyDecoder::Feed(std::string_view input, const Emit& emit) {
  if (input.empty()) return Step::Ok;
  sawInput_ = true;
  if (encoding_ == ContentEncoding::Identity) return emit(input) ? Step::Ok : Step::Refused;
  if (encoding_ == ContentEncoding::Deflate && !started_) {
    // The wrapping shows in the first two bytes, which may come in two pieces.
    const std::size_t take = std::min(input.size(), 2 - pendingHeader_.size());
    pendingHeader_.append(input.substr(0, take));
    input.remove_prefix(take);
    if (pendingHeader_.size() < 2) return Step::Ok;
    const bool zlib = IsZlibHeader(static_cast<unsigned char>(pendingHeader_[0]),
                                   static_cast<unsigned char>(pendingHeader_[1]));
    if (!Start(zlib ? kZlibWindowBits : kRawDeflateWindowBits)) return Step::Corrupt;
    if (const Step header = Inflate(pendingHeader_, emit); header != Step::Ok) return header;
  }
  if (!started_) return Step::Corrupt;
  return Inflate(input, emit);
}

BodyDecoder::Step BodyDecoder::Inflate(std::string_view input, const Emit& emit) {
  std::array<unsigned char, kDecodedPieceBytes> piece{};
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream_.avail_in = static_cast<uInt>(input.size());
  for (;;) {
    if (ended_) {
      if (stream_.avail_in == 0) return Step::Ok;
      // Bytes after a complete gzip member start the next member; after a
      // deflate stream they are ignored, as browsers do.
      if (encoding_ != ContentEncoding::Gzip) return Step::Ok;
      if (inflateReset(&stream_) != Z_OK) return Step::Corrupt;
      ended_ = false;
    }
    stream_.next_out = piece.data();
    stream_.avail_out = static_cast<uInt>(piece.size());
    const uInt inputBefore = stream_.avail_in;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return Step::Corrupt;
    const std::size_t produced = piece.size() - stream_.avail_out;
    if (produced > 0 && !emit(std::string_view(reinterpret_cast<const char*>(piece.data()), produced))) {
      return Step::Refused;
    }
    if (status == Z_STREAM_END) {
      ended_ = true;
      continue;
    }
    // A full piece may leave more output inside zlib; otherwise all input
    // has been taken. Input that zlib neither takes nor turns into output
    // would be dropped silently: that stream is not trusted.
    if (stream_.avail_out == 0) continue;
    if (stream_.avail_in == 0) return Step::Ok;
    if (produced == 0 && stream_.avail_in == inputBefore) return Step::Corrupt;
  }
}

}  // namespace lumivex::detail
