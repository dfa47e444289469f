// Streaming decoding of a body sent with "Content-Encoding: gzip" or
// "deflate" (zlib). Input arrives in the pieces the network gives; output
// leaves in pieces of at most kDecodedPieceBytes, so memory stays the same
// whatever the body's size or its compression ratio.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lumivex::detail {

enum class ContentEncoding {
  Identity,  // none, "identity", or one this program does not decode: kept as sent
  Gzip,      // "gzip", "x-gzip"; several members one after another are one body
  Deflate,   // "deflate": zlib-wrapped as the standard says, or raw as some servers send it
};

// The value of a Content-Encoding header, case and spaces ignored.
ContentEncoding ParseContentEncoding(std::string_view value);

inline constexpr std::size_t kDecodedPieceBytes = 16 * 1024;

class BodyDecoder {
 public:
  enum class Step {
    Ok,       // all input taken
    Corrupt,  // the input is not a valid stream
    Refused,  // `emit` returned false
  };
  // Receives each decoded piece; false stops the decoding.
  using Emit = std::function<bool(std::string_view piece)>;

  explicit BodyDecoder(ContentEncoding encoding);
  ~BodyDecoder();
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  Step Feed(std::string_view input, const Emit& emit);
  // Whether the encoded stream has ended where the body ended: a body cut
  // short inside the stream is not complete.
  bool Complete() const;

 private:
  bool Start(int windowBits);
  Step Inflate(std::string_view input, const Emit& emit);

  ContentEncoding encoding_;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;          // the (last) stream reached its end
  bool sawInput_ = false;
  std::string pendingHeader_;   // "deflate": the first bytes, until the wrapping is known
};

}  // namespace lumivex::detail
