// Bytes as module code: the module lexer.
#include "checks/module_lexer_check.h"
#include "stop_on_fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivex::fuzz;
  StopOnFault(CheckModuleScan(AsBytes(data, size)));
  return 0;
}
