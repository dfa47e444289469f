// The run's boxes for the command line: the status log goes to standard
// output as it grows, with plain line ends.
#pragma once

#include "grab/memory_controls.h"

namespace lumivex::cli {

class ConsoleControls : public MemoryControls {
 public:
  using MemoryControls::MemoryControls;

 protected:
  void OnStatusAppended(const Text& piece) override;
};

}  // namespace lumivex::cli
