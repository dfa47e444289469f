#include "primitives/fetch/wire_capture.h"

#include <string_view>

namespace lumivex::detail {

WireCapture::WireCapture(CURL* curl, std::unique_ptr<ExchangeLog> log) : log_(std::move(log)) {
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &WireCapture::OnDebug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
  // The debug callback is called only in verbose mode; with a callback set,
  // nothing is printed.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
}

int WireCapture::OnDebug(CURL* curl, curl_infotype type, char* data, size_t size, void* self) {
  auto& capture = *static_cast<WireCapture*>(self);
  if (capture.ended_) return 0;  // the log has had its end
  const std::string_view bytes(data, size);
  switch (type) {
    case CURLINFO_HEADER_OUT: {
      // libcurl hands over a request's whole header block at once; by then
      // the connection is up and the address is the one this request asks
      // for (a redirect's target after a redirect).
      char* url = nullptr;
      char* ip = nullptr;
      curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
      curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip);
      capture.log_->RequestSent(url ? url : "", ip ? ip : "", bytes);
      break;
    }
    case CURLINFO_HEADER_IN: capture.log_->ResponseHeaderReceived(bytes); break;
    case CURLINFO_DATA_IN: capture.log_->ResponseBodyReceived(bytes); break;
    default: break;
  }
  return 0;
}

void WireCapture::End(CURLcode code, bool cancelled) {
  if (ended_) return;
  ended_ = true;
  if (cancelled) {
    log_->Ended("cancelled");
  } else {
    log_->Ended(code == CURLE_OK ? "" : curl_easy_strerror(code));
  }
}

}  // namespace lumivex::detail
