// Bytes as GBK and as UTF-8: the conversions between them.
#include "checks/charset_check.h"
#include "stop_on_fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivex::fuzz;
  StopOnFault(CheckCharsetConversion(AsBytes(data, size)));
  return 0;
}
