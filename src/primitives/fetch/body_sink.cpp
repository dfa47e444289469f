#include "primitives/fetch/body_sink.h"

#include "primitives/fetch/curl_handles.h"
#include "primitives/files/posix_file.h"

namespace lumivex::detail {
namespace {

// The encoding of the last answer, the one whose body this is (the bodies of
// followed redirects never reach the sink).
ContentEncoding AnswerEncoding(CURL* curl) {
  const char* value = LastAnswerHeader(curl, "Content-Encoding");
  return value ? ParseContentEncoding(value) : ContentEncoding::Identity;
}

}  // namespace

bool WriteBudget::Draw(std::uint64_t bytes) {
  if (spent_ || bytes > left_) {
    spent_ = true;
    return false;
  }
  left_ -= bytes;
  return true;
}

bool MemoryBody::Append(std::string_view bytes) {
  bytes_.append(bytes);
  return true;
}

bool FileBody::Append(std::string_view bytes) {
  if (!WriteAt(fd_, size_, bytes.data(), bytes.size())) return false;
  size_ += static_cast<off_t>(bytes.size());
  if (received_) *received_ += bytes.size();
  return true;
}

BodySink::BodySink(CURL* curl, BodyDestination& destination, std::size_t maxBodyBytes, WriteBudget* budget)
    : curl_(curl), destination_(destination), maxBodyBytes_(maxBodyBytes), budget_(budget) {
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &BodySink::Receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
}

BodySink::BodySink(ContentEncoding encoding, BodyDestination& destination, std::size_t maxBodyBytes)
    : givenEncoding_(encoding), destination_(destination), maxBodyBytes_(maxBodyBytes), budget_(nullptr) {}

std::size_t BodySink::Receive(char* data, std::size_t size, std::size_t count, void* context) {
  const std::size_t length = size * count;
  // Anything but `length` makes libcurl end the transfer (CURLE_WRITE_ERROR).
  return static_cast<BodySink*>(context)->Accept(std::string_view(data, length)) ? length : 0;
}

bool BodySink::Accept(std::string_view encoded) {
  if (!decoder_ && !BeginBody()) return false;
  switch (decoder_->Feed(encoded, [this](std::string_view decoded) { return Keep(decoded); })) {
    case BodyDecoder::Step::Ok: return true;
    case BodyDecoder::Step::Corrupt: fault_ = SinkFault::Corrupt; return false;
    case BodyDecoder::Step::Refused: return false;  // Keep has set the fault
  }
  return false;
}

bool BodySink::BeginBody() {
  if (!curl_) {
    decoder_ = std::make_unique<BodyDecoder>(givenEncoding_);
    return true;
  }
  const ContentEncoding encoding = AnswerEncoding(curl_);
  // A plain body that announces a length over the cap is refused before any
  // of it is kept; an encoded one is judged by what it decodes to.
  curl_off_t announced = -1;
  if (encoding == ContentEncoding::Identity &&
      curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0 &&
      static_cast<std::uint64_t>(announced) > maxBodyBytes_) {
    fault_ = SinkFault::TooLarge;
    return false;
  }
  decoder_ = std::make_unique<BodyDecoder>(encoding);
  return true;
}

bool BodySink::Keep(std::string_view decoded) {
  if (decoded.size() > maxBodyBytes_ - size_) {
    fault_ = SinkFault::TooLarge;
    return false;
  }
  if (budget_ && !budget_->Draw(decoded.size())) {
    fault_ = SinkFault::OverBudget;
    return false;
  }
  if (!destination_.Append(decoded)) {
    fault_ = SinkFault::CannotKeep;
    return false;
  }
  size_ += decoded.size();
  return true;
}

bool BodySink::Finish() {
  if (!decoder_ || decoder_->Complete()) return true;
  fault_ = SinkFault::Corrupt;
  return false;
}

}  // namespace lumivex::detail
