/*
 * Builds the --verbose text from an offline check, one escaped line per reference, grouped by
 * kind.
 */
#include "cli/offline_report.h"

#include "grab/run/control_bytes.h"

namespace lumivex::cli {

std::string OfflineReferenceLines(const OfflineCheck& check) {
  std::string lines;
  // The three loops fix the group order: missing, then network, then link.
  for (const Text& link : check.missing) lines += "missing: " + EscapeControlBytes(link).str() + "\n";
  for (const Text& address : check.network) lines += "network: " + EscapeControlBytes(address).str() + "\n";
  for (const Text& address : check.links) lines += "link: " + EscapeControlBytes(address).str() + "\n";
  return lines;
}

}  // namespace lumivex::cli
