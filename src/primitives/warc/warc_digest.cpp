/*
 * Wraps an OpenSSL SHA-1 context that Add feeds and Finish closes, and writes the result as
 * "sha1:" plus RFC 4648 base 32.
 */
#include "primitives/warc/warc_digest.h"

#include <openssl/evp.h>

namespace lumivex {

Sha1Digest::Sha1Digest() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha1(), nullptr); }

Sha1Digest::~Sha1Digest() { EVP_MD_CTX_free(context_); }

void Sha1Digest::Add(std::string_view bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }

std::string Sha1Digest::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_, digest, &size);
  return "sha1:" + Base32(std::string_view(reinterpret_cast<const char*>(digest), size));
}

std::string Base32(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const char byte : bytes) {
    // Bits collect in buffer; only the low pending bits matter, and the mask of 31 takes the next
    // 5.
    buffer = (buffer << 8) | static_cast<unsigned char>(byte);
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += kAlphabet[(buffer >> bits) & 31];
    }
  }
  // The leftover bits are shifted to the top of a last letter. A 20-byte SHA-1 gives 160 bits, 32
  // letters with none left, so no '=' follows; one byte would give two letters and six '='.
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
  while (out.size() % 8 != 0) out += '=';
  return out;
}

}  // namespace lumivex
