#include "support/test_ca.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace lumivex::test {
namespace {

// These deleters let unique_ptr release OpenSSL objects and close files with the library's own
// functions, so a throw from Require halfway through a build leaks nothing.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// Seconds, as X509_gmtime_adj takes its offset in seconds: -kHour backdates notBefore by 3600 s,
// and 48 * kHour puts notAfter 172800 s ahead.
constexpr long kHour = 3600;

// Every failed step ends construction with an exception whose text starts with "test certificate:
// ", e.g. "test certificate: bad extension".
void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Require(key != nullptr, "key generation failed");
  return key;
}

// The context names both subject and issuer because values such as "keyid:always" read the
// issuer's subject key identifier, so the issuer must already carry one.
void AddExtension(X509* subject, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Require(extension != nullptr, "bad extension");
  // -1 appends after the extensions already present; the added extension is freed right after
  // adding, by the next line.
  X509_add_ext(subject, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, valid from an hour ago for two
// days, not yet signed and without extensions.
Certificate NewCertificate(EVP_PKEY* key, const char* commonName) {
  Certificate certificate(X509_new());
  Require(certificate != nullptr, "X509_new failed");
  // Version field value 2 means X.509 v3, which the extensions added later require.
  X509_set_version(certificate.get(), 2);
  unsigned char serial[8];
  Require(RAND_bytes(serial, sizeof serial) == 1, "no random serial");
  // Clearing the top bit keeps the 64-bit serial positive as an ASN.1 INTEGER; e.g. a first byte
  // 0xC3 becomes 0x43.
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
  BN_free(number);
  // Backdating by an hour means a verifier whose clock lags a little still sees the certificate as
  // already valid.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kHour);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 48 * kHour);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  // Length -1 makes OpenSSL measure commonName up to its terminator; location -1 appends the
  // entry.
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return certificate;
}

void WritePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  Require(file != nullptr, "cannot write PEM file");
  // A null certificate or key is skipped, so one helper writes either a certificate-only or a
  // key-only file.
  if (certificate) Require(PEM_write_X509(file.get(), certificate) == 1, "cannot write certificate");
  if (key) {
    // No cipher and no password: the key is written unencrypted, so the server can load it without
    // a prompt.
    Require(PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "cannot write key");
  }
}

}  // namespace

// The three paths come from dir_, so dir_ must be constructed before them; its declaration comes
// first in the class, which sets that order.
TestCertificateAuthority::TestCertificateAuthority()
    : caFile_(dir_.File("ca.pem")),
      serverCertFile_(dir_.File("server.pem")),
      serverKeyFile_(dir_.File("server.key")) {
  Key caKey = NewKey();
  Certificate ca = NewCertificate(caKey.get(), "Lumivex Test CA");
  // Issuer equals subject: the CA signs itself.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The subject key identifier must exist before the next line, whose "keyid:always" reads it from
  // the issuer, here the CA itself.
  AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  AddExtension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // Signing comes after every extension, since the signature covers them; a later change would
  // void it.
  Require(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "cannot sign CA");

  Key serverKey = NewKey();
  Certificate server = NewCertificate(serverKey.get(), "127.0.0.1");
  // Chain building matches this issuer name against the CA's subject, together with the authority
  // key identifier taken from ca below.
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  // Signed with the CA's key, not the server's own.
  Require(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "cannot sign server certificate");

  // Only the CA certificate goes to the CA file; the CA key is dropped when the constructor
  // returns.
  WritePem(caFile_, ca.get(), nullptr);
  WritePem(serverCertFile_, server.get(), nullptr);
  WritePem(serverKeyFile_, nullptr, serverKey.get());
}

}  // namespace lumivex::test
