/*
 * Compares what the copy did in the browser with what the original did, and renders the difference
 * as status lines. Failed loads are matched by file name and script errors by message, each as a
 * multiset: one occurrence in the original cancels at most one in the copy. Network requests are
 * never matched away. CopyCheckLine and CopyCheckListLines only format what CompareWithOriginal
 * found.
 */
#include "grab/browse/copy_check_findings.h"

#include <string>
#include <unordered_map>

#include "grab/run/failure_list.h"
#include "grab/run/status_texts.h"

namespace lumivex {
namespace {

// The last segment of an address's path, without its query and fragment: a
// copy names a file as the original did, in another folder and scheme.
std::string FileNameOf(const Text& address) {
  // Example: "x/img/logo.png?v=2" gives "logo.png"; with no '/', npos + 1 wraps to 0 and the whole
  // path is kept.
  std::string path = address.str().substr(0, address.str().find_first_of("?#"));
  return path.substr(path.find_last_of('/') + 1);
}

// Takes one from the count of `key`; false when none was left.
bool TakeOne(std::unordered_map<std::string, int>& counts, const std::string& key) {
  const auto found = counts.find(key);
  // A missing key and a used-up key both read as none left, so duplicates cancel one for one: two
  // original failures of a.png excuse two of the copy's, not a third.
  if (found == counts.end() || found->second == 0) return false;
  --found->second;
  return true;
}

// An empty address falls back to the copy's own address, and any browser detail is appended to the
// reason after the separator.
FailedReference Finding(const ObservedFailure& seen, const Text& copyAddress, const Text& reason) {
  return {seen.address.Length() > 0 ? seen.address : copyAddress,
          seen.detail.Length() > 0 ? ConcatText(reason, status::kReasonSeparator, seen.detail) : reason};
}

Text CountText(std::size_t count) { return NumberToText(static_cast<double>(count)); }

}  // namespace

CopyCheckFindings CompareWithOriginal(const PageObservation& original, const PageObservation& copy,
                                      const Text& copyAddress) {
  CopyCheckFindings findings;
  std::unordered_map<std::string, int> originalFailures;
  for (const ObservedFailure& load : original.failedLoads()) ++originalFailures[FileNameOf(load.address)];
  for (const ObservedFailure& load : copy.failedLoads()) {
    if (!TakeOne(originalFailures, FileNameOf(load.address))) {
      findings.failedLoads.push_back(Finding(load, copyAddress, status::kBrowserLoadFailed));
    }
  }
  for (const Text& request : copy.requests()) {
    findings.requests.push_back({request, status::kBrowserNetworkRequest});
  }
  std::unordered_map<std::string, int> originalErrors;
  for (const ObservedFailure& error : original.scriptErrors()) ++originalErrors[error.detail.str()];
  for (const ObservedFailure& error : copy.scriptErrors()) {
    if (!TakeOne(originalErrors, error.detail.str())) {
      findings.scriptErrors.push_back(Finding(error, copyAddress, status::kBrowserScriptError));
    }
  }
  return findings;
}

Text CopyCheckLine(const CopyCheckFindings& findings) {
  return ConcatText(ConcatText(status::kBrowserCheckFailedLoads, CountText(findings.failedLoads.size()),
                               status::kBrowserCheckRequests),
                    ConcatText(CountText(findings.requests.size()), status::kBrowserCheckErrors,
                               CountText(findings.scriptErrors.size()), status::kCount));
}

std::vector<Text> CopyCheckListLines(const CopyCheckFindings& findings) {
  std::vector<FailedReference> all = findings.failedLoads;
  all.insert(all.end(), findings.requests.begin(), findings.requests.end());
  all.insert(all.end(), findings.scriptErrors.begin(), findings.scriptErrors.end());
  return FailureListLines(all);
}

}  // namespace lumivex
