/*
 * Writes WARC records to a temporary file beside the target path and renames it into place in
 * Finish. Write builds each head outside the lock, taking the block's digests, then under mutex_
 * streams head, block and CRLF CRLF either straight to the file or through a GzipMember, one gzip
 * member per record. ok_ falls at the first failed record and stays down: later Writes do nothing
 * and Finish does not commit.
 */
#include "primitives/warc/warc_writer.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <random>

#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

constexpr std::string_view kRecordEnd = "\r\n\r\n";

// Retries after EINTR and continues after partial writes; a write of 0 bytes or any other error
// gives false.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// One record's bytes through a gzip member of its own.
class GzipMember {
 public:
  explicit GzipMember(int fd) : fd_(fd) {
    // 15 + 16: a gzip wrapper around the deflate stream.
    ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~GzipMember() {
    if (ready_) deflateEnd(&stream_);
  }
  bool Add(std::string_view bytes) { return ready_ && Deflate(bytes, Z_NO_FLUSH); }
  // Z_FINISH with no input flushes what deflate still holds and writes the gzip trailer.
  bool End() { return ready_ && Deflate({}, Z_FINISH); }

 private:
  bool Deflate(std::string_view bytes, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    unsigned char out[1 << 15];
    int result = Z_OK;
    do {
      stream_.next_out = out;
      stream_.avail_out = sizeof out;
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) return false;
      const std::size_t produced = sizeof out - stream_.avail_out;
      if (!WriteAll(fd_, std::string_view(reinterpret_cast<char*>(out), produced))) return false;
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return true;
  }

  int fd_;
  z_stream stream_{};
  bool ready_ = false;
};

// Finish is called on each digest here, so HeadOf may run only once per block.
std::string HeadOf(const WarcFields& fields, RecordBlock& block, bool digests) {
  std::string head = "WARC/1.1\r\n";
  for (const auto& [name, value] : fields) head += name + ": " + value + "\r\n";
  if (digests) {
    head += "WARC-Block-Digest: " + block.BlockDigest() + "\r\n";
    head += "WARC-Payload-Digest: " + block.PayloadDigest() + "\r\n";
  }
  // Content-Length counts the block alone, not the CRLF CRLF that ends the record.
  head += "Content-Length: " + std::to_string(block.size()) + "\r\n\r\n";
  return head;
}

}  // namespace

std::string NewWarcRecordId() {
  unsigned char bytes[16];
  // Falls back to std::random_device when OpenSSL cannot supply random bytes.
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device device;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = "<urn:uuid:";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 15];
  }
  return id + ">";
}

std::string WarcDate(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // The 20 characters and the terminating zero fit in 32.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

WarcWriter::WarcWriter(const Text& path, const std::string& software)
    : path_(path), gzip_(ascii::EndsWithIgnoringCase(path.view(), ".gz")) {
  // The folder keeps its trailing slash; a bare file name puts the temporary file in the current
  // folder.
  const std::string folder = [&] {
    const std::size_t slash = path.str().rfind('/');
    return slash == std::string::npos ? std::string(".") : path.str().substr(0, slash + 1);
  }();
  temporaryPath_ = CreateTemporaryFile(Text::FromBytesUpToZero(folder));
  // O_APPEND keeps every write at the end; O_NOFOLLOW refuses to open a symbolic link at that
  // path.
  if (!temporaryPath_.empty()) fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  // If no file could be made, ok_ is false and every Write, the warcinfo record's included,
  // returns at once.
  ok_ = fd_ >= 0;
  // For a path without a slash, npos + 1 wraps to 0, so the whole path is the name.
  const std::string name = path.str().substr(path.str().rfind('/') + 1);
  RecordBlock info;
  info.Add("software: " + software + "\r\nformat: WARC File Format 1.1\r\n");
  Write({{"WARC-Type", "warcinfo"},
         {"WARC-Record-ID", NewWarcRecordId()},
         {"WARC-Date", WarcDate(std::chrono::system_clock::now())},
         {"WARC-Filename", name},
         {"Content-Type", "application/warc-fields"}},
        info, /*digests=*/false);
}

WarcWriter::~WarcWriter() {
  if (fd_ >= 0) ::close(fd_);
  // A writer that was never finished discards its half-written file.
  if (!finished_ && !temporaryPath_.empty()) DiscardTemporaryFile(temporaryPath_);
}

bool WarcWriter::ok() const {
  std::lock_guard lock(mutex_);
  return ok_;
}

void WarcWriter::Write(const WarcFields& fields, RecordBlock& block, bool digests) {
  // Built before taking the lock, so hashing does not hold up other threads.
  const std::string head = HeadOf(fields, block, digests);
  std::lock_guard lock(mutex_);
  if (!ok_) return;
  // A block that lost bytes is not written, since its head already states its full size, and the
  // writer stops being ok.
  ok_ = block.whole() && WriteRecord(head, block);
}

bool WarcWriter::WriteRecord(const std::string& head, RecordBlock& block) {
  if (!gzip_) {
    return WriteOut(head) && block.ReadBack([this](std::string_view piece) { return WriteOut(piece); }) &&
           WriteOut(kRecordEnd);
  }
  GzipMember member(fd_);
  return member.Add(head) && block.ReadBack([&member](std::string_view piece) { return member.Add(piece); }) &&
         member.Add(kRecordEnd) && member.End();
}

bool WarcWriter::WriteOut(std::string_view bytes) { return WriteAll(fd_, bytes); }

bool WarcWriter::Finish() {
  std::lock_guard lock(mutex_);
  // A second Finish returns the first one's result without touching the file.
  if (finished_) return ok_;
  if (fd_ >= 0) {
    // fsync comes before the rename, so the file put in place holds all its records on disk.
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) ok_ = false;
    fd_ = -1;
  }
  if (!ok_) return false;
  // Set before the commit, so the destructor does not try to discard what the commit has renamed
  // or removed.
  finished_ = true;
  // CommitTemporaryFile removes the temporary file when the rename fails.
  ok_ = CommitTemporaryFile(temporaryPath_, path_);
  return ok_;
}

}  // namespace lumivex
