// A listener to what a fetch session's transfers send and receive, byte for
// byte, for a record of the exchanges (an archive of the run).
//
// Every transfer that starts gets one ExchangeLog. One transfer may make
// several exchanges (a redirect and the answer it leads to): each begins with
// RequestSent, followed by the answer's header bytes and body bytes in the
// order they arrived, exactly as received: the status line, the header lines
// with their line ends, then the body before any decoding (still chunked or
// compressed when the server sent it so). Ended comes once, last.
#pragma once

#include <memory>
#include <string_view>

namespace lumivex {

class ExchangeLog {
 public:
  virtual ~ExchangeLog() = default;
  // A request went out to `targetUri` (the address it asks for) at
  // `ipAddress` (empty when unknown); `request` holds its bytes as sent.
  virtual void RequestSent(std::string_view targetUri, std::string_view ipAddress, std::string_view request) = 0;
  virtual void ResponseHeaderReceived(std::string_view bytes) = 0;
  virtual void ResponseBodyReceived(std::string_view bytes) = 0;
  // The transfer is over; `failure` says why when it failed without a whole
  // answer (empty when the last answer came whole).
  virtual void Ended(std::string_view failure) = 0;
};

class ExchangeObserver {
 public:
  virtual ~ExchangeObserver() = default;
  // A transfer of `url` is about to start. Called on the thread driving its
  // session; an observer shared by several sessions is called from each.
  virtual std::unique_ptr<ExchangeLog> TransferStarting(std::string_view url) = 0;
};

}  // namespace lumivex
