// The digests of WARC records: SHA-1 written as "sha1:" and the digest in
// base 32 (RFC 4648, upper case, no padding needed for 20 bytes), the form
// archive readers check.
#pragma once

#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace lumivex {

class Sha1Digest {
 public:
  Sha1Digest();
  ~Sha1Digest();
  Sha1Digest(const Sha1Digest&) = delete;
  Sha1Digest& operator=(const Sha1Digest&) = delete;

  void Add(std::string_view bytes);
  // "sha1:<base 32>" of everything added; call once.
  std::string Finish();

 private:
  evp_md_ctx_st* context_;
};

std::string Base32(std::string_view bytes);

}  // namespace lumivex
