/*
 * Hashes bytes with 64-bit FNV-1a and spells the hash as fixed-width, lowercase hexadecimal.
 */
#include "grab/names/short_hash.h"

namespace lumivex {

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string ShortHash(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t hash = Fnv1a64(bytes);
  std::string hex(16, '0');
  // Fills from the last digit backward, four bits each, so high zero digits stay '0'.
  for (std::size_t at = hex.size(); at-- > 0; hash >>= 4) hex[at] = kDigits[hash & 0xF];
  return hex;
}

}  // namespace lumivex
