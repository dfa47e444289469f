#include "primitives/fetch/transfer_limits.h"

#include <cstdlib>
#include <string>

namespace lumivex::detail {
namespace {

long WholeSecondsRoundedUp(std::chrono::milliseconds duration) {
  return static_cast<long>((duration.count() + 999) / 1000);
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

void ApplyLimits(CURL* curl, const FetchSettings& settings) {
  // Fetches run on worker threads: no signals for time-outs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (settings.connectTimeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
  }
  // "Nothing received for this long": under 1 byte a second over the period.
  // libcurl counts the period in whole seconds. A server that drips a few
  // bytes a second passes this test; the deadline below ends it.
  if (settings.stallTimeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, WholeSecondsRoundedUp(settings.stallTimeout));
  }
  if (settings.deadline.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.deadline.count()));
  }
  if (settings.noProxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
}

void ApplyTrustStore(CURL* curl) {
  if (const std::string file = EnvironmentValue("SSL_CERT_FILE"); !file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, file.c_str());
  }
  if (const std::string folder = EnvironmentValue("SSL_CERT_DIR"); !folder.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAPATH, folder.c_str());
  }
}

void ApplyCertificateCheck(CURL* curl, const FetchSettings& settings) {
  if (settings.verifyPeer) return;
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
}

}  // namespace lumivex::detail
