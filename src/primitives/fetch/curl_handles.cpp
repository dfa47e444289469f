#include "primitives/fetch/curl_handles.h"

#include <mutex>

namespace lumivex::detail {

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char* LastAnswerHeader(CURL* curl, const char* name) {
  curl_header* header = nullptr;
  // Request -1: the last one libcurl made for this transfer.
  if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header) return nullptr;
  return header->value;
}

}  // namespace lumivex::detail
