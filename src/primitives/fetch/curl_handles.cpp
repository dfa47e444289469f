#include "primitives/fetch/curl_handles.h"

#include <mutex>

namespace lumivex::detail {

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace lumivex::detail
