// Why a transfer failed, in the terms of FetchError.
#pragma once

#include <curl/curl.h>

#include "primitives/fetch/body_sink.h"
#include "primitives/fetch/fetch.h"

namespace lumivex::detail {

// `code` is libcurl's result, `fault` what the body sink saw and `status` the
// last HTTP status received (0 for none).
FetchError ClassifyFailure(CURLcode code, SinkFault fault, long status);

}  // namespace lumivex::detail
