/*
 * Turns the callbacks of one transfer into WARC records. RequestSent opens an Exchange, the
 * response callbacks feed its RecordBlock, and the next RequestSent or Ended writes it out: a
 * request record, a response record when any answer byte came, and a metadata record when a reason
 * is given. WarcExchanges gives each transfer its own WarcTransferLog, all sharing one WarcWriter;
 * current_, sentAny_ and ended_ belong to that transfer alone.
 */
#include "primitives/warc/warc_exchanges.h"

#include <chrono>
#include <optional>
#include <string>

namespace lumivex {
namespace {

constexpr const char* kRequestType = "application/http;msgtype=request";
constexpr const char* kResponseType = "application/http;msgtype=response";

// One request and what has come of its answer so far.
struct Exchange {
  std::string targetUri;
  std::string ipAddress;
  std::string date;
  // Both IDs exist before either record is written, so each record can name the other in
  // WARC-Concurrent-To.
  std::string requestId = NewWarcRecordId();
  std::string responseId = NewWarcRecordId();
  std::string request;
  // RecordBlock can be neither copied nor moved, so it is held through a pointer.
  std::unique_ptr<RecordBlock> response = std::make_unique<RecordBlock>();
  bool bodyStarted = false;
};

class WarcTransferLog : public ExchangeLog {
 public:
  WarcTransferLog(WarcWriter& writer, std::string_view url) : writer_(writer), url_(url) {}

  // A transfer destroyed without Ended (its session went) still leaves what it sent.
  ~WarcTransferLog() override {
    // Passing a reason gives the unfinished exchange a metadata record saying why.
    if (!ended_) Ended("the transfer was abandoned");
  }

  void RequestSent(std::string_view targetUri, std::string_view ipAddress, std::string_view request) override {
    // A new request ends the exchange before it: a redirect's answer is
    // whole; a request without any answer was sent again (a kept connection
    // the server had closed).
    if (current_) {
      // An empty reason writes no metadata record; an answer with any bytes means the previous hop
      // finished.
      WriteExchange(*current_, current_->response->size() > 0 ? "" : "no answer; the request was sent again");
    }
    current_.emplace();
    // An empty target falls back to the address the transfer was started for.
    current_->targetUri = targetUri.empty() ? url_ : std::string(targetUri);
    current_->ipAddress = ipAddress;
    // Taken when the request went out and shared by its request, response and failure records.
    current_->date = WarcDate(std::chrono::system_clock::now());
    current_->request = request;
    sentAny_ = true;
  }

  void ResponseHeaderReceived(std::string_view bytes) override {
    // Header bytes that come before any request are dropped.
    if (current_) current_->response->Add(bytes);
  }

  void ResponseBodyReceived(std::string_view bytes) override {
    if (!current_) return;
    // The first body bytes mark where the payload starts, so the payload digest covers only the
    // body while the header block counts in the block digest alone.
    if (!current_->bodyStarted) {
      current_->bodyStarted = true;
      current_->response->StartPayload();
    }
    current_->response->Add(bytes);
  }

  void Ended(std::string_view failure) override {
    ended_ = true;
    if (current_) {
      WriteExchange(*current_, failure);
      current_.reset();
    } else if (!sentAny_) {
      // Nothing went out (no connection, a refused address): only why.
      WriteFailure(url_, WarcDate(std::chrono::system_clock::now()), "", failure.empty() ? "no request was sent" : failure);
    }
  }

 private:
  void WriteExchange(Exchange& exchange, std::string_view failure) {
    RecordBlock request;
    request.Add(exchange.request);
    // A GET has no body: its payload is empty.
    request.StartPayload();
    writer_.Write(Fields("request", exchange.requestId, exchange, exchange.responseId, kRequestType), request);
    // An answer of no bytes gets no record, though the request record still names responseId.
    const bool answered = exchange.response->size() > 0;
    if (answered) {
      writer_.Write(Fields("response", exchange.responseId, exchange, exchange.requestId, kResponseType),
                    *exchange.response);
    }
    if (!failure.empty()) WriteFailure(exchange.targetUri, exchange.date, exchange.requestId, failure);
  }

  WarcFields Fields(const char* type, const std::string& id, const Exchange& exchange, const std::string& other,
                    const char* contentType) const {
    WarcFields fields = {{"WARC-Type", type},
                         {"WARC-Record-ID", id},
                         {"WARC-Date", exchange.date},
                         {"WARC-Target-URI", exchange.targetUri},
                         {"WARC-Concurrent-To", other}};
    // WARC-IP-Address is written only when the address is known.
    if (!exchange.ipAddress.empty()) fields.emplace_back("WARC-IP-Address", exchange.ipAddress);
    fields.emplace_back("Content-Type", contentType);
    return fields;
  }

  void WriteFailure(const std::string& targetUri, const std::string& date, const std::string& requestId,
                    std::string_view failure) {
    RecordBlock block;
    block.Add("fetch-failure: " + std::string(failure) + "\r\n");
    WarcFields fields = {{"WARC-Type", "metadata"},
                         {"WARC-Record-ID", NewWarcRecordId()},
                         {"WARC-Date", date},
                         {"WARC-Target-URI", targetUri}};
    // A failure with no request sent has no requestId, and so no WARC-Concurrent-To.
    if (!requestId.empty()) fields.emplace_back("WARC-Concurrent-To", requestId);
    fields.emplace_back("Content-Type", "application/warc-fields");
    writer_.Write(fields, block, /*digests=*/false);
  }

  WarcWriter& writer_;
  std::string url_;
  std::optional<Exchange> current_;
  bool sentAny_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<ExchangeLog> WarcExchanges::TransferStarting(std::string_view url) {
  return std::make_unique<WarcTransferLog>(writer_, url);
}

}  // namespace lumivex
