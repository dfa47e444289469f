/*
 * Fetches one URL into memory: a Transfer is built around a MemoryBody, then either stopped by its
 * refusal or run blocking with curl_easy_perform, and its outcome and the collected body fill the
 * FetchResult.
 */
#include "primitives/fetch/fetch.h"

#include "primitives/fetch/body_sink.h"
#include "primitives/fetch/transfer.h"

namespace lumivex {

FetchResult FetchUrl(const Text& url, const FetchSettings& settings) {
  detail::MemoryBody body;
  detail::Transfer transfer(url, settings, body);
  FetchResult result;
  // A refused transfer makes no request, so the result keeps an empty body and status 0.
  if (transfer.Refusal() != FetchError::None) {
    result.error = transfer.Refusal();
    return result;
  }
  const detail::TransferOutcome outcome = transfer.Conclude(curl_easy_perform(transfer.handle()));
  result.body = Bytes(body.Take());
  result.status = outcome.status;
  result.finalUrl = outcome.finalUrl;
  result.contentType = outcome.contentType;
  result.error = outcome.error;
  return result;
}

}  // namespace lumivex
