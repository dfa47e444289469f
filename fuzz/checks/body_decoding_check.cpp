/*
 * Fuzz check of the body decoder: the first input byte picks gzip or deflate and a sink cap, the
 * second seeds how the body is cut, and the rest is the body. The body is decoded at once and in
 * pieces, and both runs must agree on bytes, corruption and completeness, emitting no empty or
 * oversized piece. A BodySink capped at the chosen size must then keep a matching prefix and stop
 * as too large when the body does not fit. Last, the body is compressed by zlib in four forms,
 * each of which must decode back and never pass for complete when truncated.
 */
#include "checks/body_decoding_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "primitives/fetch/body_decoder.h"
#include "primitives/fetch/body_sink.h"

namespace lumivex::fuzz {
namespace {

using detail::BodyDecoder;
using detail::ContentEncoding;

// Decoding more than this is not followed further: a few kilobytes of input
// may inflate a thousandfold, and the rules are the same past it.
constexpr std::size_t kMaxDecoded = std::size_t{8} << 20;

// What one decoding run saw: corrupt and refused reflect the last step fed, and complete is set
// only when every piece was fed without a failing step.
struct Decoded {
  std::string bytes;
  bool corrupt = false;
  bool complete = false;
  bool refused = false;       // stopped at kMaxDecoded
  std::size_t largestPiece = 0;
  bool emptyPiece = false;
};

// Piece sizes from 1 to 64 bytes, from a small generator seeded by `seed`,
// so one input always cuts the same way.
std::vector<std::string_view> Pieces(std::string_view body, unsigned char seed) {
  std::vector<std::string_view> pieces;
  // The seed is spread by a multiplier before the linear congruential steps, so neighbouring seeds
  // cut differently; 1 + (state >> 16) % 64 gives 1 to 64 bytes, and the last piece is trimmed to
  // what is left.
  std::uint32_t state = seed * 2654435761u + 1;
  while (!body.empty()) {
    state = state * 1103515245u + 12345u;
    const std::size_t size = std::min<std::size_t>(body.size(), 1 + (state >> 16) % 64);
    pieces.push_back(body.substr(0, size));
    body.remove_prefix(size);
  }
  return pieces;
}

Decoded Decode(ContentEncoding encoding, const std::vector<std::string_view>& pieces) {
  Decoded decoded;
  BodyDecoder decoder(encoding);
  // The piece's size is recorded before the cap test, so an empty or oversized piece counts even
  // when refused; returning false tells the decoder to stop.
  const auto emit = [&](std::string_view piece) {
    decoded.largestPiece = std::max(decoded.largestPiece, piece.size());
    decoded.emptyPiece = decoded.emptyPiece || piece.empty();
    if (decoded.bytes.size() + piece.size() > kMaxDecoded) return false;
    decoded.bytes.append(piece);
    return true;
  };
  for (const std::string_view piece : pieces) {
    const BodyDecoder::Step step = decoder.Feed(piece, emit);
    decoded.corrupt = step == BodyDecoder::Step::Corrupt;
    decoded.refused = step == BodyDecoder::Step::Refused;
    // At the first step that is not Ok the run ends with complete left false.
    if (step != BodyDecoder::Step::Ok) return decoded;
  }
  decoded.complete = decoder.Complete();
  return decoded;
}

// Every emitted piece must hold at least one byte and at most kDecodedPieceBytes.
Fault PiecesKeepTheirSize(const Decoded& decoded, const char* how) {
  if (decoded.emptyPiece) return std::string("an empty piece was emitted ") + how;
  if (decoded.largestPiece > detail::kDecodedPieceBytes) {
    return "a piece of " + std::to_string(decoded.largestPiece) + " bytes was emitted " + how;
  }
  return std::nullopt;
}

// The body through a BodySink capped at `cap`.
Fault CheckCap(ContentEncoding encoding, const std::vector<std::string_view>& pieces, std::size_t cap,
               const Decoded& whole) {
  // The same pieces as the cut decoding are fed until the sink refuses one; what it kept must be a
  // prefix of the whole decoding within the cap.
  detail::MemoryBody kept;
  detail::BodySink sink(encoding, kept, cap);
  bool accepted = true;
  for (const std::string_view piece : pieces) {
    accepted = sink.Accept(piece);
    if (!accepted) break;
  }
  const std::string bytes = kept.Take();
  if (bytes.size() > cap) return "the sink kept " + std::to_string(bytes.size()) + " bytes over its cap of " + std::to_string(cap);
  if (bytes.size() != sink.size()) return "the sink counts other bytes than it kept";
  if (!std::string_view(whole.bytes).starts_with(bytes)) return "the sink kept bytes the body does not decode to";
  const bool fits = whole.bytes.size() <= cap;
  if (fits && accepted && bytes != whole.bytes) return "the sink kept less than the decoded body, which fits its cap";
  if (!fits && accepted) return "a decoded body over the cap was accepted whole";
  if (!fits && sink.fault() != detail::SinkFault::TooLarge) return "a decoded body over the cap did not stop as too large";
  if (fits && !accepted) return "a body that fits its cap was refused";
  // Finish is compared with the decoder's completeness only when the whole body fit and was
  // accepted.
  if (fits && accepted && sink.Finish() != whole.complete) return "the sink judges completeness other than the decoder";
  return std::nullopt;
}

Fault CheckAsSent(ContentEncoding encoding, std::string_view body, unsigned char seed, std::size_t cap) {
  const Decoded whole = Decode(encoding, {body});
  // A body that decodes at once past kMaxDecoded is not judged further.
  if (whole.refused) return std::nullopt;  // past what is followed
  if (Fault fault = PiecesKeepTheirSize(whole, "decoding at once")) return fault;
  const std::vector<std::string_view> pieces = Pieces(body, seed);
  const Decoded cut = Decode(encoding, pieces);
  if (Fault fault = PiecesKeepTheirSize(cut, "decoding in pieces")) return fault;
  if (whole.corrupt != cut.corrupt) {
    return std::string("the body is corrupt only when decoded ") + (whole.corrupt ? "at once" : "in pieces");
  }
  // Two corrupt runs agree, and their partial bytes are not compared.
  if (whole.corrupt) return std::nullopt;
  if (whole.bytes != cut.bytes) return "decoding in pieces gives other bytes than decoding at once";
  if (whole.complete != cut.complete) return "decoding in pieces ends complete only one way";
  return CheckCap(encoding, pieces, cap, whole);
}

// `payload` compressed by zlib: window bits 31 gzip, 15 zlib, -15 raw deflate.
std::string Compress(std::string_view payload, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the worst-case compressed size, so the single Z_FINISH call can end the
  // stream; a failed init gives an empty string.
  std::string out(deflateBound(&stream, static_cast<uLong>(payload.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
  stream.avail_in = static_cast<uInt>(payload.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Fault CheckRoundTrip(std::string_view payload, unsigned char seed) {
  struct Form {
    const char* name;
    ContentEncoding encoding;
    std::string body;
    std::string expected;
  };
  // Compressed once, so the two-member form is the same gzip member twice and must decode to the
  // payload twice.
  const std::string gzip = Compress(payload, 31);
  const std::vector<Form> forms = {
      {"gzip", ContentEncoding::Gzip, gzip, std::string(payload)},
      {"zlib deflate", ContentEncoding::Deflate, Compress(payload, 15), std::string(payload)},
      {"raw deflate", ContentEncoding::Deflate, Compress(payload, -15), std::string(payload)},
      {"two gzip members", ContentEncoding::Gzip, gzip + gzip, std::string(payload) + std::string(payload)},
  };
  for (const Form& form : forms) {
    const Decoded decoded = Decode(form.encoding, Pieces(form.body, seed));
    if (decoded.corrupt || !decoded.complete || decoded.bytes != form.expected) {
      return std::string(form.name) + " of the body does not decode back to it";
    }
    // Cut short anywhere in its last bytes, a stream never passes for whole.
    for (std::size_t cut = 1; cut < std::min<std::size_t>(form.body.size(), 10); ++cut) {
      const Decoded truncated = Decode(form.encoding, Pieces(std::string_view(form.body).substr(0, form.body.size() - cut), seed));
      if (!truncated.corrupt && truncated.complete) {
        return std::string(form.name) + " cut by " + std::to_string(cut) + " bytes passes for complete";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

Fault CheckBodyDecoding(std::string_view input) {
  if (input.size() < 2) return std::nullopt;
  const auto mode = static_cast<unsigned char>(input[0]);
  const auto seed = static_cast<unsigned char>(input[1]);
  const std::string_view body = input.substr(2);
  // The low bit picks the encoding and the other seven bits the cap in KiB: mode 0x07 gives
  // Deflate with a cap of 3 * 1024 = 3072 bytes.
  const ContentEncoding encoding = (mode & 1) ? ContentEncoding::Deflate : ContentEncoding::Gzip;
  // Caps from nothing to 127 * 1024 bytes, around where decoded bodies end.
  const std::size_t cap = static_cast<std::size_t>(mode >> 1) * 1024;
  if (Fault fault = CheckAsSent(encoding, body, seed, cap)) {
    return *fault + (encoding == ContentEncoding::Gzip ? " (gzip)" : " (deflate)");
  }
  // The round trip takes the same body as its payload, whatever the mode byte chose.
  return CheckRoundTrip(body, seed);
}

}  // namespace lumivex::fuzz
