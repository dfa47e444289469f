/*
 * Tests for BodyDecoder, which turns a gzip- or deflate-encoded response body, fed in arbitrary
 * pieces, into plain bytes handed to a receiver callback. The tests cover how Content-Encoding
 * values are parsed, decoding at many piece sizes with output pieces bounded by
 * kDecodedPieceBytes, telling corrupt streams from cut-short ones, and stopping when the receiver
 * returns false. The Decode helper calls Feed once per input piece while the step stays Ok, then
 * reads Complete() to learn whether the stream ended properly.
 */
#include "primitives/fetch/body_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/compression.h"

namespace lumivex::detail {
namespace {

using test::Compress;
using test::Compression;

// Text that compresses well, long enough to decode into several pieces.
std::string Prose(std::size_t size) {
  std::string text;
  // Appends numbered lines until the text reaches at least size, then trims it to exactly size, so
  // the last line may be cut.
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line) + " of the stylesheet {}\n";
  text.resize(size);
  return text;
}

std::string Noise(std::size_t size) {
  // The fixed seed 7 gives the same bytes on every run; random bytes barely compress, which
  // exercises gzip output that is close to the input's size.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Collects the last step Feed returned, every emitted byte, the Complete() result, and the largest
// single piece the decoder emitted.
struct Decoded {
  BodyDecoder::Step step = BodyDecoder::Step::Ok;
  std::string bytes;
  bool complete = false;
  std::size_t largestPiece = 0;
};

// Feeds `encoded` in pieces of `pieceSize` bytes, as the network might.
Decoded Decode(ContentEncoding encoding, const std::string& encoded, std::size_t pieceSize) {
  BodyDecoder decoder(encoding);
  Decoded result;
  // Returning true asks the decoder to keep going; the largest piece is tracked to check the
  // output bound.
  const BodyDecoder::Emit keep = [&](std::string_view piece) {
    result.bytes.append(piece);
    result.largestPiece = std::max(result.largestPiece, piece.size());
    return true;
  };
  // Feeding stops at the first step other than Ok. substr shortens the last piece: 10 bytes in
  // pieces of 7 are fed as 7, then 3.
  for (std::size_t at = 0; at < encoded.size() && result.step == BodyDecoder::Step::Ok; at += pieceSize) {
    result.step = decoder.Feed(std::string_view(encoded).substr(at, pieceSize), keep);
  }
  result.complete = decoder.Complete();
  return result;
}

TEST(ParseContentEncoding, NamesItDecodes) {
  struct Case {
    const char* value;
    ContentEncoding encoding;
  };
  // Case and surrounding spaces are ignored, and "x-gzip" counts as gzip. Empty, unknown and
  // stacked codings such as "gzip, br" all map to Identity.
  const std::vector<Case> cases = {
      {"gzip", ContentEncoding::Gzip},       {" GZip ", ContentEncoding::Gzip},
      {"x-gzip", ContentEncoding::Gzip},     {"deflate", ContentEncoding::Deflate},
      {"Deflate", ContentEncoding::Deflate}, {"identity", ContentEncoding::Identity},
      {"", ContentEncoding::Identity},       {"br", ContentEncoding::Identity},
      {"gzip, br", ContentEncoding::Identity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseContentEncoding(c.value), c.encoding);
  }
}

TEST(BodyDecoder, DecodesWhateverPiecesTheInputComesIn) {
  const std::string prose = Prose(300 * 1024);
  const std::string noise = Noise(40 * 1024);
  struct Case {
    const char* name;
    ContentEncoding encoding;
    std::string encoded;
    std::string plain;
  };
  const std::vector<Case> cases = {
      {"gzip", ContentEncoding::Gzip, Compress(prose, Compression::Gzip), prose},
      {"gzip of bytes that do not compress", ContentEncoding::Gzip, Compress(noise, Compression::Gzip), noise},
      {"two gzip members are one body", ContentEncoding::Gzip,
       Compress("first half ", Compression::Gzip) + Compress("second half", Compression::Gzip),
       "first half second half"},
      {"deflate, zlib-wrapped", ContentEncoding::Deflate, Compress(prose, Compression::Zlib), prose},
      {"deflate, raw", ContentEncoding::Deflate, Compress(prose, Compression::RawDeflate), prose},
      {"deflate, raw, bytes after the end ignored", ContentEncoding::Deflate,
       Compress("short", Compression::RawDeflate) + "trailing", "short"},
      {"identity passes bytes through", ContentEncoding::Identity, noise, noise},
  };
  for (const Case& c : cases) {
    // Piece sizes of 1, 7, 16 KiB and the whole input at once must all give the same bytes. The
    // size check comes first, and EXPECT_TRUE on == reports a mismatch as false rather than
    // printing bodies of up to 300 KiB.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{16 * 1024}, c.encoded.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(pieceSize));
      const Decoded decoded = Decode(c.encoding, c.encoded, pieceSize);
      EXPECT_EQ(decoded.step, BodyDecoder::Step::Ok);
      EXPECT_TRUE(decoded.complete);
      EXPECT_EQ(decoded.bytes.size(), c.plain.size());
      EXPECT_TRUE(decoded.bytes == c.plain);
      // The bound applies only to decoded output; identity emits the fed pieces, which here can be
      // as large as the whole input.
      if (c.encoding != ContentEncoding::Identity) {
        EXPECT_LE(decoded.largestPiece, kDecodedPieceBytes);
      }
    }
  }
}

TEST(BodyDecoder, BrokenStreamsAreNotTakenForBodies) {
  const std::string gzip = Compress(Prose(50 * 1024), Compression::Gzip);
  const std::string zlib = Compress(Prose(50 * 1024), Compression::Zlib);
  std::string flipped = gzip;
  // XOR with 0x55 changes one byte in the middle of the compressed data.
  flipped[gzip.size() / 2] = static_cast<char>(flipped[gzip.size() / 2] ^ 0x55);
  struct Case {
    const char* name;
    ContentEncoding encoding;
    std::string encoded;
    bool corrupt;   // Feed says so
    bool complete;  // Complete() once all was fed
  };
  // A stream cut short is not corrupt, only incomplete. Garbage after a gzip member is corrupt,
  // unlike the trailing bytes that raw deflate ignores above. Empty input counts as complete.
  const std::vector<Case> cases = {
      {"gzip cut short", ContentEncoding::Gzip, gzip.substr(0, gzip.size() - 4), false, false},
      {"gzip header only", ContentEncoding::Gzip, gzip.substr(0, 10), false, false},
      {"deflate, one byte", ContentEncoding::Deflate, zlib.substr(0, 1), false, false},
      {"gzip with a damaged middle", ContentEncoding::Gzip, flipped, true, false},
      {"not gzip at all", ContentEncoding::Gzip, "plain text, not compressed", true, false},
      {"gzip member then garbage", ContentEncoding::Gzip, gzip + "garbage!", true, false},
      {"nothing sent", ContentEncoding::Gzip, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = Decode(c.encoding, c.encoded, 512);
    EXPECT_EQ(decoded.step == BodyDecoder::Step::Corrupt, c.corrupt);
    // Complete() is checked only for streams that are not corrupt.
    if (!c.corrupt) {
      EXPECT_EQ(decoded.complete, c.complete);
    }
  }
}

TEST(BodyDecoder, StopsWhenTheReceiverRefuses) {
  // One MiB of zeros compresses to a small input fed in one call. The receiver refuses the first
  // piece that would take the total past 100 KiB, so Feed returns Refused and the stream is left
  // incomplete.
  const std::string encoded = Compress(std::string(1 << 20, '\0'), Compression::Gzip);
  BodyDecoder decoder(ContentEncoding::Gzip);
  std::size_t kept = 0;
  const BodyDecoder::Step step = decoder.Feed(encoded, [&](std::string_view piece) {
    if (kept + piece.size() > 100 * 1024) return false;
    kept += piece.size();
    return true;
  });
  EXPECT_EQ(step, BodyDecoder::Step::Refused);
  EXPECT_LE(kept, std::size_t{100 * 1024});
  EXPECT_FALSE(decoder.Complete());
}

}  // namespace
}  // namespace lumivex::detail
