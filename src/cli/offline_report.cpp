#include "cli/offline_report.h"

namespace lumivex::cli {

std::string OfflineReferenceLines(const OfflineCheck& check) {
  std::string lines;
  for (const Text& link : check.missing) lines += "missing: " + link.str() + "\n";
  for (const Text& address : check.network) lines += "network: " + address.str() + "\n";
  for (const Text& address : check.links) lines += "link: " + address.str() + "\n";
  return lines;
}

}  // namespace lumivex::cli
