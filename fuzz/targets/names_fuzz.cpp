// Bytes as a page address and references on it: resolving and local names.
#include "checks/names_check.h"
#include "stop_on_fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivex::fuzz;
  StopOnFault(CheckNames(AsBytes(data, size)));
  return 0;
}
