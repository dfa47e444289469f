// What --verbose adds after a run: the references of the copy that still
// need something other than the copy itself.
#pragma once

#include <string>

#include "grab/run_driver.h"

namespace lumivex::cli {

// One line per reference, "missing: <link>" for each local link whose file
// does not exist, then "network: <address>" for each resource on the network,
// then "link: <address>" for each hyperlink left absolute, control bytes shown
// as "\xNN" as in the status log; "" when there are none.
std::string OfflineReferenceLines(const OfflineCheck& check);

}  // namespace lumivex::cli
