// Where a fetched body goes while it arrives: decoded when the server sent it
// gzip- or deflate-encoded unasked, counted against the size cap, and handed
// piece by piece to a destination (memory for FetchUrl, a file for the
// session), so a body is never held whole unless memory is its destination.
#pragma once

#include <curl/curl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "primitives/fetch/body_decoder.h"

namespace lumivex::detail {

class BodyDestination {
 public:
  virtual ~BodyDestination() = default;
  // False when the bytes cannot be kept (a full disk, say).
  virtual bool Append(std::string_view bytes) = 0;
};

class MemoryBody final : public BodyDestination {
 public:
  bool Append(std::string_view bytes) override;
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Appends to an open file descriptor, which the caller owns. `received`,
// when given, is increased by every byte kept (a session's running tally).
class FileBody final : public BodyDestination {
 public:
  explicit FileBody(int fd, std::uint64_t* received = nullptr) : fd_(fd), received_(received) {}
  bool Append(std::string_view bytes) override;

 private:
  int fd_;
  off_t size_ = 0;
  std::uint64_t* received_;
};

// What a group of transfers (one session) may write in all, whatever
// becomes of the bytes afterwards. Used by one thread at a time.
class WriteBudget {
 public:
  explicit WriteBudget(std::uint64_t limit) : left_(limit) {}
  // Takes `bytes` from what is left. False when they do not fit, and from
  // then on for every draw: a spent budget stays spent.
  bool Draw(std::uint64_t bytes);
  bool Spent() const { return spent_; }

 private:
  std::uint64_t left_;
  bool spent_ = false;
};

// Why the sink stopped a transfer.
enum class SinkFault {
  None,
  TooLarge,    // the decoded body passed the cap (or announced a length over it)
  Corrupt,     // the encoded body is not a valid gzip or deflate stream
  CannotKeep,  // the destination refused bytes
  OverBudget,  // the bytes did not fit the write budget
};

class BodySink {
 public:
  // Installs itself as the write callback of `curl`, and reads the body's
  // encoding from the answer's headers. Every decoded byte is drawn from
  // `budget` (when given) before it reaches the destination.
  BodySink(CURL* curl, BodyDestination& destination, std::size_t maxBodyBytes, WriteBudget* budget = nullptr);
  // Without a transfer: the caller hands the body in with Accept, sent in
  // `encoding` (the fuzz checks drive it so).
  BodySink(ContentEncoding encoding, BodyDestination& destination, std::size_t maxBodyBytes);
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;

  // Takes the next piece of the body as received. False stops the transfer;
  // fault() then says why.
  bool Accept(std::string_view encoded);

  // For a transfer that libcurl ended well: false (fault Corrupt) when the
  // encoded stream stopped before its end.
  bool Finish();
  SinkFault fault() const { return fault_; }
  std::uint64_t size() const { return size_; }

 private:
  static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* context);
  bool BeginBody();
  bool Keep(std::string_view decoded);

  CURL* curl_ = nullptr;  // null: the encoding was given
  ContentEncoding givenEncoding_ = ContentEncoding::Identity;
  BodyDestination& destination_;
  std::size_t maxBodyBytes_;
  WriteBudget* budget_;
  std::uint64_t size_ = 0;
  SinkFault fault_ = SinkFault::None;
  std::unique_ptr<BodyDecoder> decoder_;  // made at the first body byte
};

}  // namespace lumivex::detail
