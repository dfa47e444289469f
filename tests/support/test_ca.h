// A certificate authority made up for one test, and a server certificate
// signed by it for 127.0.0.1 and localhost.
//
// Trust it in a fetch by pointing SSL_CERT_FILE at CaFile(); a second,
// unrelated authority's CaFile() gives the untrusted case.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace lumivex::test {

class TestCertificateAuthority {
 public:
  // Generates the keys and certificates (P-256, valid from an hour ago for two
  // days) into a temporary folder.
  TestCertificateAuthority();

  const std::string& CaFile() const { return caFile_; }
  const std::string& ServerCertFile() const { return serverCertFile_; }
  const std::string& ServerKeyFile() const { return serverKeyFile_; }

 private:
  TempDir dir_;
  std::string caFile_;
  std::string serverCertFile_;
  std::string serverKeyFile_;
};

}  // namespace lumivex::test
