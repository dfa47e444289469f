/*
 * Turns a fetch's outcome into status-log wording. FailureReason picks a phrase for a failed
 * transfer, or the HTTP status when the transfer itself worked, and the line builders join a
 * reference with that reason between fixed status texts.
 */
#include "grab/download/download_report.h"

#include "grab/run/status_texts.h"

namespace lumivex {
namespace {

Text TransferFailurePhrase(FetchError error) {
  switch (error) {
    case FetchError::CannotResolve: return status::kCannotResolve;
    case FetchError::CannotConnect: return status::kCannotConnect;
    case FetchError::TimedOut: return status::kTimedOut;
    case FetchError::Tls: return status::kBadCertificate;
    case FetchError::TooLarge: return status::kTooMuchData;
    case FetchError::BadUrl: return status::kBadAddress;
    case FetchError::Cancelled: return status::kCancelled;
    case FetchError::CannotWrite: return status::kCannotWrite;
    case FetchError::None:
    case FetchError::Other: break;
  }
  // Other, and None if ever passed here, fall back to the generic network-error phrase.
  return status::kNetworkError;
}

}  // namespace

Text FailureReason(const FetchedFile& fetched) {
  if (fetched.Succeeded()) return "";
  if (fetched.error != FetchError::None) return TransferFailurePhrase(fetched.error);
  // Reached only when the transfer raised no error, so the status code is the cause; for example,
  // 404 gives the HTTP status text followed by "404".
  return ConcatText(status::kHttpStatus, NumberToText(static_cast<double>(fetched.status)));
}

Text DownloadLine(const Text& reference, const Text& failureReason) {
  if (failureReason.empty()) return ConcatText(reference, status::kSaved);
  return ConcatText(reference, status::kFailedOpen, failureReason, status::kClose);
}

Text KeptLine(const Text& reference, const Text& address, const FetchedFile& fetched) {
  // A copy kept from an earlier run is reported by its address, not its reference, and never with
  // a failure reason.
  return fetched.keptFromBefore ? ConcatText(status::kUnchanged, address) : DownloadLine(reference, "");
}

Text GuessNotFoundLine(const Text& reference, const Text& failureReason) {
  return ConcatText(reference, status::kGuessNotFoundOpen, failureReason, status::kClose);
}

}  // namespace lumivex
