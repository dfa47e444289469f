// Records every exchange of a fetch session in a WARC file: for each request
// that went out a `request` record with its bytes as sent and a `response`
// record with the answer as received (status line, header lines and body
// before any decoding: a chunked or compressed body stays so, and its payload
// digest is taken over those bytes), each naming the other in
// WARC-Concurrent-To. Each hop of a redirect is an exchange of its own. A
// transfer that failed before a whole answer came gets a `metadata` record
// saying why (referring to its request when one went out); a request without
// any answer has no response record.
#pragma once

#include <memory>
#include <string_view>

#include "primitives/fetch/exchange_observer.h"
#include "primitives/warc/warc_writer.h"

namespace lumivex {

class WarcExchanges : public ExchangeObserver {
 public:
  // `writer` must outlive every transfer observed.
  explicit WarcExchanges(WarcWriter& writer) : writer_(writer) {}
  std::unique_ptr<ExchangeLog> TransferStarting(std::string_view url) override;

 private:
  WarcWriter& writer_;
};

}  // namespace lumivex
