// The bounds of one transfer: connect time, stall, overall deadline, proxy
// rule and the certificates it trusts. The body size cap is BodySink's.
#pragma once

#include <curl/curl.h>

#include "primitives/fetch/fetch.h"

namespace lumivex::detail {

void ApplyLimits(CURL* curl, const FetchSettings& settings);

// Debian's libcurl has a built-in CA bundle and ignores the OpenSSL
// environment variables, so SSL_CERT_FILE and SSL_CERT_DIR are handed over.
void ApplyTrustStore(CURL* curl);

// With settings.verifyPeer false, neither the certificate's signer nor the
// name it is made out to is checked.
void ApplyCertificateCheck(CURL* curl, const FetchSettings& settings);

}  // namespace lumivex::detail
