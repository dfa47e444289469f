/*
 * Sets up one GET on a fresh libcurl easy handle, or records why none can be made, and afterwards
 * turns libcurl's end code and what the handle reports into a TransferOutcome. The constructor
 * builds the header list before applying the request shape, so the handle points at headers_,
 * which the Transfer keeps. The body sink is made last, on the finished handle. Conclude returns a
 * recorded refusal at once without touching the handle, which may then be null.
 */
#include "primitives/fetch/transfer.h"

#include "primitives/fetch/fetch_failure.h"
#include "primitives/fetch/request_shape.h"
#include "primitives/fetch/transfer_limits.h"
#include "primitives/fetch/url_encoding.h"

namespace lumivex::detail {

Transfer::Transfer(const Text& url, const FetchSettings& settings, BodyDestination& destination,
                   WriteBudget* budget) {
  // Refused before libcurl is touched, so curl_, headers_ and sink_ all stay empty.
  if (!IsFetchableAddress(url.view())) {
    refusal_ = FetchError::BadUrl;
    return;
  }
  EnsureCurlInitialised();
  curl_.reset(curl_easy_init());
  headers_ = RequestHeaders(settings);
  if (!curl_ || !headers_) {
    refusal_ = FetchError::Other;
    return;
  }
  // Kept for the life of the transfer; Conclude falls back to it when libcurl reports no effective
  // address.
  requestUrl_ = PrepareUrlForRequest(url.view());
  ApplyRequestShape(curl_.get(), requestUrl_, headers_.get(), settings);
  ApplyLimits(curl_.get(), settings);
  ApplyTrustStore(curl_.get());
  ApplyCertificateCheck(curl_.get(), settings);
  sink_ = std::make_unique<BodySink>(curl_.get(), destination, settings.maxBodyBytes, budget);
}

TransferOutcome Transfer::Conclude(CURLcode code) {
  TransferOutcome outcome;
  if (refusal_ != FetchError::None) {
    outcome.error = refusal_;
    return outcome;
  }
  // The sink is finished only on success; on any other code its fault and size are read as they
  // stand.
  if (code == CURLE_OK) sink_->Finish();
  curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &outcome.status);
  char* effectiveUrl = nullptr;
  curl_easy_getinfo(curl_.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl);
  outcome.finalUrl = Text::FromBytesUpToZero(effectiveUrl ? effectiveUrl : requestUrl_);
  // Not CURLINFO_CONTENT_TYPE: after a redirect to an answer without the
  // header, that still gives the redirect's.
  const auto lastAnswers = [this](const char* name) {
    const char* value = LastAnswerHeader(curl_.get(), name);
    return value ? Text::FromBytesUpToZero(value) : Text();
  };
  outcome.contentType = lastAnswers("Content-Type");
  // What a later run may send to ask whether the body changed since.
  outcome.etag = lastAnswers("ETag");
  outcome.lastModified = lastAnswers("Last-Modified");
  // The error weighs libcurl's code, the sink's own fault and the final status together.
  outcome.error = ClassifyFailure(code, sink_->fault(), outcome.status);
  outcome.bodyBytes = sink_->size();
  return outcome;
}

}  // namespace lumivex::detail
