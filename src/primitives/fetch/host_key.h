// The host a fetch goes to, as the session's per-host limit counts it.
#pragma once

#include <string>
#include <string_view>

namespace lumivex::detail {

// "host:port" of an http(s) address, the host in lower case and the port
// filled in from the scheme ("example.com:80"); empty when it has none.
std::string HostKey(std::string_view url);

}  // namespace lumivex::detail
