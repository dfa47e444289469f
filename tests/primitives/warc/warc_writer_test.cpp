// The pieces of a WARC file: digests in the form readers check, blocks larger
// than memory keeps, and the file appearing under its name only when whole.
#include "primitives/warc/warc_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "primitives/warc/warc_digest.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

// Base32 pads with '=' to a multiple of eight characters. Finish returns "sha1:" followed by the
// Base32 of the 20-byte digest, the form WARC digest headers take. Adding the sentence in two
// pieces must give the same digest as adding it whole.
TEST(WarcDigestTest, Base32AndSha1AsArchivesWriteThem) {
  struct Case {
    std::string bytes;
    std::string base32;
  };
  // RFC 4648's vectors.
  for (const Case& row : {Case{"", ""}, Case{"f", "MY======"}, Case{"fo", "MZXQ===="}, Case{"foo", "MZXW6==="},
                          Case{"foob", "MZXW6YQ="}, Case{"fooba", "MZXW6YTB"}, Case{"foobar", "MZXW6YTBOI======"}}) {
    EXPECT_EQ(Base32(row.bytes), row.base32) << row.bytes;
  }
  Sha1Digest empty;
  EXPECT_EQ(empty.Finish(), "sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ");
  Sha1Digest pieces;
  pieces.Add("The quick brown fox ");
  pieces.Add("jumps over the lazy dog");
  EXPECT_EQ(pieces.Finish(), "sha1:" + Base32("\x2f\xd4\xe1\xc6\x7a\x2d\x28\xfc\xed\x84\x9e\xe1\xbb\x76\xe7\x39\x1b\x93\xeb\x12"));
}

// A block past what memory keeps goes to a file and reads back whole, with
// the payload digest over what follows StartPayload only.
TEST(RecordBlockTest, LargeBlockReadsBackWholeWithItsDigests) {
  // The sizes cover a small block, exactly kMemoryBytes, and over three times that plus 7, which
  // goes to a file and ends in a partial piece. The pattern shifts every 4096 bytes, so
  // equal-length stretches from different places differ.
  for (const std::size_t size : {std::size_t{10}, RecordBlock::kMemoryBytes, RecordBlock::kMemoryBytes * 3 + 7}) {
    SCOPED_TRACE(size);
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    RecordBlock block;
    block.Add(head);
    block.StartPayload();
    // The body goes in 100000-byte slices, and substr shortens the last slice to what remains.
    for (std::size_t at = 0; at < body.size(); at += 100000) block.Add(std::string_view(body).substr(at, 100000));
    EXPECT_EQ(block.size(), head.size() + size);
    std::string back;
    // The callback accepts every piece, so ReadBack must report success and deliver the head and
    // body in order.
    ASSERT_TRUE(block.ReadBack([&back](std::string_view piece) {
      back.append(piece);
      return true;
    }));
    EXPECT_EQ(back, head + body);
    Sha1Digest whole;
    whole.Add(head + body);
    Sha1Digest payload;
    payload.Add(body);
    // BlockDigest covers the head and body, while PayloadDigest covers only the bytes added after
    // StartPayload.
    EXPECT_EQ(block.BlockDigest(), whole.Finish());
    EXPECT_EQ(block.PayloadDigest(), payload.Finish());
  }
}

// A writer destroyed without Finish leaves nothing in the folder, and a written file shows under
// its name only after Finish. The file opens with a warcinfo record carrying the software text
// given to the constructor, and each record ends with its block and two CRLFs.
TEST(WarcWriterTest, FileAppearsOnlyWhenFinished) {
  test::TempDir folder;
  {
    WarcWriter abandoned(Text::FromBytesUpToZero(folder.File("a.warc")), "test");
    ASSERT_TRUE(abandoned.ok());
  }
  EXPECT_TRUE(test::FolderEntries(folder.path()).empty()) << "a writer never finished leaves nothing";

  WarcWriter writer(Text::FromBytesUpToZero(folder.File("b.warc")), "test 1");
  RecordBlock block;
  block.Add("hello");
  writer.Write({{"WARC-Type", "resource"}, {"WARC-Record-ID", NewWarcRecordId()}}, block);
  EXPECT_FALSE(folder.Exists("b.warc"));
  ASSERT_TRUE(writer.Finish());
  const std::string file = folder.Read("b.warc");
  EXPECT_TRUE(file.starts_with("WARC/1.1\r\nWARC-Type: warcinfo\r\n")) << file;
  EXPECT_NE(file.find("\r\n\r\nsoftware: test 1\r\nformat: WARC File Format 1.1\r\n\r\n\r\nWARC/1.1\r\n"),
            std::string::npos)
      << file;
  EXPECT_TRUE(file.ends_with("Content-Length: 5\r\n\r\nhello\r\n\r\n")) << file;
  EXPECT_EQ(test::FolderEntries(folder.path()), std::vector<std::string>{"b.warc"});
}

// Records written from several threads at once each come whole, one after
// another, none lost.
TEST(WarcWriterTest, RecordsFromManyThreadsStayWhole) {
  test::TempDir folder;
  constexpr int kThreads = 4;
  constexpr int kEach = 40;
  {
    WarcWriter writer(Text::FromBytesUpToZero(folder.File("c.warc")), "test");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&writer, t] {
        for (int i = 0; i < kEach; ++i) {
          RecordBlock block;
          const std::string body = "thread " + std::to_string(t) + " record " + std::to_string(i) + " ";
          for (int piece = 0; piece < 50; ++piece) block.Add(body);
          writer.Write({{"WARC-Type", "resource"}}, block);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(writer.Finish());
  }
  const std::string file = folder.Read("c.warc");
  std::multiset<std::string> bodies;
  std::size_t at = 0;
  int records = 0;
  // The file is parsed back record by record. Each record must open with the version line and take
  // its block length from Content-Length. Its block starts after the blank line that follows that
  // header, and two CRLFs must close it. A record interleaved with another would fail one of these
  // checks.
  while (at < file.size()) {
    ASSERT_EQ(file.compare(at, 10, "WARC/1.1\r\n"), 0) << "a record starts at " << at;
    const std::size_t length = file.find("Content-Length: ", at);
    const std::size_t blockStart = file.find("\r\n\r\n", length) + 4;
    const std::size_t size = std::stoul(file.substr(length + 16, blockStart - 4 - length - 16));
    bodies.insert(file.substr(blockStart, size));
    ASSERT_EQ(file.compare(blockStart + size, 4, "\r\n\r\n"), 0);
    at = blockStart + size + 4;
    ++records;
  }
  // The one extra record is the leading warcinfo record.
  EXPECT_EQ(records, 1 + kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      std::string body;
      for (int piece = 0; piece < 50; ++piece) body += "thread " + std::to_string(t) + " record " + std::to_string(i) + " ";
      // Each body must occur exactly once: none lost, none written twice.
      EXPECT_EQ(bodies.count(body), 1u) << t << " " << i;
    }
  }
}

TEST(WarcWriterTest, RecordIdsAndDates) {
  const std::string id = NewWarcRecordId();
  // The id is "<urn:uuid:" (10 characters), a 36-character UUID and ">", 47 in all. Index 24 is 10
  // plus 14, the UUID's version digit.
  ASSERT_EQ(id.size(), 47u) << id;
  EXPECT_TRUE(id.starts_with("<urn:uuid:") && id.ends_with(">")) << id;
  EXPECT_EQ(id[24], '4') << "a random (version 4) id";
  EXPECT_NE(NewWarcRecordId(), id);
  EXPECT_EQ(WarcDate(std::chrono::system_clock::time_point(std::chrono::seconds(1700000000))),
            "2023-11-14T22:13:20Z");
}

}  // namespace
}  // namespace lumivex
