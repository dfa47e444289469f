// Bytes as a gzip- or deflate-encoded body arriving in pieces: decoding and the size cap.
#include "checks/body_decoding_check.h"
#include "stop_on_fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivex::fuzz;
  StopOnFault(CheckBodyDecoding(AsBytes(data, size)));
  return 0;
}
