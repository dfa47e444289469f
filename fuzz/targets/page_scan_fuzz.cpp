// Bytes as a page and as a stylesheet: every scan and collector.
#include "checks/page_scan_check.h"
#include "stop_on_fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivex::fuzz;
  StopOnFault(CheckPageScan(AsBytes(data, size)));
  return 0;
}
