// The rules decoding a gzip- or deflate-encoded body keeps, whatever bytes
// the network brings and however it cuts them into pieces.
#pragma once

#include <string_view>

#include "checks/fault.h"

namespace lumivex::fuzz {

// Reads `input` as: one byte choosing the encoding (gzip or deflate) and the
// size cap, one byte seeding how the rest is cut into pieces, then the body.
//
// The body as it is, decoded at once and in pieces, must decode the same
// (or be corrupt both ways), in pieces of at most kDecodedPieceBytes; the
// body sink must never keep more than its cap, keep exactly the decoded
// bytes when they fit and stop as too large when they do not.
//
// The body compressed here (gzip, zlib deflate, raw deflate, two gzip
// members) must decode back to itself and be complete; cut short, it must
// never pass for complete.
Fault CheckBodyDecoding(std::string_view input);

}  // namespace lumivex::fuzz
