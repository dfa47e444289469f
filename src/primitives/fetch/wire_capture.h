// Hands what libcurl sends and receives on one easy handle to an
// ExchangeLog, through libcurl's debug callback (the only place that shows
// the request as sent and the answer before libcurl takes it apart).
#pragma once

#include <curl/curl.h>

#include <memory>

#include "primitives/fetch/exchange_observer.h"

namespace lumivex::detail {

class WireCapture {
 public:
  // Turns on the debug callback of `curl`, which must not outlive this.
  WireCapture(CURL* curl, std::unique_ptr<ExchangeLog> log);
  WireCapture(const WireCapture&) = delete;
  WireCapture& operator=(const WireCapture&) = delete;

  // The transfer is over with `code`; a transfer cut short by its owner says
  // so with `cancelled`.
  void End(CURLcode code, bool cancelled = false);

 private:
  static int OnDebug(CURL* curl, curl_infotype type, char* data, size_t size, void* self);

  std::unique_ptr<ExchangeLog> log_;
  bool ended_ = false;
};

}  // namespace lumivex::detail
