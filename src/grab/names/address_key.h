// What makes two spellings of a reference one resource.
#pragma once

#include <string>
#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

// The identity of an absolute address: scheme and host in small letters, the
// rest byte for byte, the fragment dropped. Two references with one key are
// fetched once and saved under one name.
std::string AddressKey(std::string_view absoluteUrl);

// A reference split at its first "#": what names the resource, and the
// fragment ("#top", or empty) that a link keeps behind the local name.
struct WithFragment {
  std::string_view address;
  std::string_view fragment;
};
WithFragment SplitFragment(std::string_view reference);

}  // namespace lumivex
