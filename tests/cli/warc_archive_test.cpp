// --warc: every exchange of a run, read back with a real WARC reader (the npm
// package warcio, through tests/cli/read_warc.mjs) and held against the bytes
// the server saw and sent, and against the run's log.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "support/compression.h"
#include "support/quick_run.h"
#include "support/raw_http_server.h"
#include "support/temp_dir.h"

namespace lumivex {
namespace {

using test::ProgramRun;
using test::RawHttpServer;
using test::TempDir;

// Writes each byte as two lowercase hex digits, high half first, so "\r\n" becomes "0d0a". The
// checks below hold the reader's blockHex and payloadHex fields against the server's bytes in this
// form.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // The cast to unsigned char keeps bytes above 0x7f from turning into a negative value before
    // the shift and mask, which would index outside kDigits.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// Builds an HTTP/1.0 answer. `headers` must be empty or end each line in "\r\n", and
// Content-Length always comes last. For example, Answer("200 OK", "", "ab") gives "HTTP/1.0 200
// OK\r\nContent-Length: 2\r\n\r\nab", and an empty body gives "Content-Length: 0".
std::string Answer(const std::string& statusLine, const std::string& headers, const std::string& body) {
  return "HTTP/1.0 " + statusLine + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// How many gzip members follow each other in `bytes` (0 when it is no gzip).
int GzipMembers(const std::string& bytes) {
  int members = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    z_stream stream{};
    // Window bits 15 + 16 select the largest window and accept only a gzip wrapper, so a zlib or
    // raw deflate stream fails here or in inflate. Empty input never enters the loop and gives 0.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
    stream.avail_in = static_cast<uInt>(bytes.size() - at);
    char out[4096];
    int result = Z_OK;
    // The output is thrown away, since only member boundaries matter. Inflate returns Z_STREAM_END
    // at the end of one member, or Z_BUF_ERROR when the input runs out partway, or an error code
    // on bad data.
    while (result == Z_OK) {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      result = inflate(&stream, Z_NO_FLUSH);
    }
    // Bytes this member took: what was offered minus what inflate left unread. The next member
    // starts right after them.
    const std::size_t used = bytes.size() - at - stream.avail_in;
    inflateEnd(&stream);
    // One truncated or trailing non-gzip piece makes the whole count 0, not a partial number. So a
    // match with the record count means the file is nothing but whole members.
    if (result != Z_STREAM_END) return 0;
    at += used;
    ++members;
  }
  return members;
}

// Runs read_warc.mjs under node with the npm folder and the archive path, and parses each
// non-empty stdout line as one record's JSON. EXPECT rather than ASSERT lets a failed run still
// return, possibly with no records, which the caller's ASSERT_FALSE then reports. A malformed line
// makes parse throw.
std::vector<nlohmann::json> ReadWithWarcio(const std::string& warcPath) {
  const std::string npm = LUMIVEX_NPM_DIR;
  EXPECT_TRUE(test::IsRunnable("/usr/bin/node")) << "node is installed by scripts/setup";
  const ProgramRun reader =
      test::RunProgram("/usr/bin/node", {std::string(LUMIVEX_TESTS_DIR) + "/cli/read_warc.mjs", npm, warcPath});
  EXPECT_EQ(reader.exitCode, 0) << reader.err << "\n(scripts/setup installs warcio in " << npm << ")";
  std::vector<nlohmann::json> records;
  for (const std::string& line : test::SplitLines(reader.out, "\n")) {
    if (!line.empty()) records.push_back(nlohmann::json::parse(line));
  }
  return records;
}

TEST(WarcArchiveTest, EveryExchangeAsItWentOverTheWire) {
  // The page names seven images. The last is on port 1 of the loopback address, which this server
  // does not listen on, so that fetch never reaches it.
  const std::string page =
      "<img src=\"a.png\"><img src=\"old.png\"><img src=\"missing.png\"><img src=\"z.png\">"
      "<img src=\"gone.png\"><img src=\"chunked.png\"><img src=\"http://127.0.0.1:1/refused.png\">";
  // Sent gzip-encoded unasked: the archive keeps the bytes as sent, the copy the decoded ones.
  const std::string zipped = test::Compress("decoded only in the copy", test::Compression::Gzip);
  // Keyed by request target. "/new.png" is not on the page and is reached only through the
  // redirect from "/old.png". The chunked answer is written out by hand as HTTP/1.1, because
  // Answer would add a Content-Length.
  const std::map<std::string, std::string> answers = {
      {"/page.html", Answer("200 OK", "Content-Type: text/html\r\n", page)},
      {"/a.png", Answer("200 OK", "Content-Type: image/png\r\nX-Extra:  spaced \r\n", "PNG-A")},
      {"/old.png", Answer("302 Found", "Location: /new.png\r\n", "")},
      {"/new.png", Answer("200 OK", "Content-Type: image/png\r\n", "PNG-NEW")},
      {"/missing.png", Answer("404 Not Found", "Content-Type: text/plain\r\n", "not here\n")},
      {"/z.png", Answer("200 OK", "Content-Type: image/png\r\nContent-Encoding: gzip\r\n", zipped)},
      {"/gone.png", ""},  // the connection closes with no answer at all
      // Kept chunked in the archive, joined in the copy.
      {"/chunked.png", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "5\r\nCHUNK\r\n3\r\nED!\r\n0\r\n\r\n"},
  };
  RawHttpServer server([&answers](const std::string& head) {
    // "GET /a.png HTTP/1.0" gives substr(4, 10 - 4), which is "/a.png". This assumes a
    // three-letter method and one space before the version. A target not in the map gets a bare
    // 404 with an empty body.
    std::string target = RawHttpServer::RequestLine(head);
    target = target.substr(4, target.rfind(' ') - 4);
    const auto found = answers.find(target);
    return found == answers.end() ? Answer("404 Not Found", "", "") : found->second;
  });

  // The same server serves both runs, so each run's requests are the heads recorded after
  // headsBefore. The ".gz" name also puts the archive one folder down.
  for (const std::string name : {"run.warc", "out/run.warc.gz"}) {
    SCOPED_TRACE(name);
    TempDir home;
    TempDir work;
    test::ProgramSettings settings;
    settings.workingFolder = work.path();
    settings.environment["LUMIVEX_HOME"] = home.path();
    // no_proxy lists the loopback address, so a proxy setting in the environment does not take
    // these requests elsewhere.
    settings.environment["no_proxy"] = "127.0.0.1";
    const std::size_t headsBefore = server.RequestHeads().size();
    const ProgramRun run = test::RunProgram(
        LUMIVEX_CLI_PATH, {server.Url("/page.html"), "-o", "page.html", "--scan-pause", "0", "--warc", name},
        settings);
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;  // the page saved, some images not
    const std::string saved = work.path() + "/pagedata/127.0.0.1_" + std::to_string(server.Port());
    // The gzip body comes back decoded, and the chunks "CHUNK" and "ED!" are joined to "CHUNKED!".
    EXPECT_EQ(test::ReadFileContents(saved + "z.png"), "decoded only in the copy");
    EXPECT_EQ(test::ReadFileContents(saved + "chunked.png"), "CHUNKED!");
    const std::string warcPath = work.File(name);
    const std::string archive = test::ReadFileContents(warcPath);
    ASSERT_FALSE(archive.empty());
    // Looks for hidden entries in the folder that holds the archive: "out" for the gzip run, the
    // work folder itself otherwise.
    EXPECT_TRUE(test::HiddenEntries(work.File(name.starts_with("out/") ? "out" : "")).empty())
        << "no temporary file left beside the archive";

    const std::vector<nlohmann::json> records = ReadWithWarcio(warcPath);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()["type"], "warcinfo");
    if (name.ends_with(".gz")) {
      // Equal counts mean each record is compressed as a gzip member of its own.
      EXPECT_EQ(GzipMembers(archive), static_cast<int>(records.size())) << "one gzip member per record";
    } else {
      EXPECT_TRUE(archive.starts_with("WARC/1.1\r\n"));
    }

    std::map<std::string, nlohmann::json> byId;
    for (const nlohmann::json& record : records) {
      SCOPED_TRACE(record.dump());
      EXPECT_EQ(record["version"], "WARC/1.1");
      EXPECT_TRUE(record["id"].get<std::string>().starts_with("<urn:uuid:"));
      // emplace returns false in .second when the id is already in the map, which marks a repeated
      // id.
      EXPECT_TRUE(byId.emplace(record["id"].get<std::string>(), record).second) << "record ids are unique";
      EXPECT_EQ(record["length"], record["blockBytes"]);
      EXPECT_TRUE(record["blockDigestHolds"]);
      EXPECT_TRUE(record["payloadDigestHolds"]);
      // Twenty characters is the length of a UTC timestamp to the second in the form
      // YYYY-MM-DDThh:mm:ssZ.
      EXPECT_EQ(record["date"].get<std::string>().size(), 20u);
    }

    // Each request the server saw: a request record with its bytes exactly,
    // and the answer's bytes exactly in the response record naming it.
    const std::vector<std::string> heads = server.RequestHeads();
    std::set<std::string> targetsSeen;
    // Only this run's heads, from headsBefore on.
    for (std::size_t i = headsBefore; i < heads.size(); ++i) {
      const std::string& head = heads[i];
      std::string target = RawHttpServer::RequestLine(head);
      target = target.substr(4, target.rfind(' ') - 4);
      SCOPED_TRACE(target);
      targetsSeen.insert(target);
      const nlohmann::json* request = nullptr;
      // If two request records had the same uri, the last one would win here.
      for (const nlohmann::json& record : records) {
        if (record["type"] == "request" && record["uri"] == server.Url(target)) request = &record;
      }
      ASSERT_NE(request, nullptr);
      EXPECT_EQ((*request)["payloadHex"], "") << "a GET has no body";
      EXPECT_EQ((*request)["firstLine"], "GET " + target + " HTTP/1.0");
      EXPECT_EQ((*request)["contentType"], "application/http;msgtype=request");
      EXPECT_EQ((*request)["ip"], "127.0.0.1");
      EXPECT_EQ((*request)["blockHex"], Hex(head)) << "the request as sent";
      // operator[] inserts a null JSON value for an id no record has, so is_null below means no
      // response record names this request.
      const nlohmann::json& responseOfRequest = byId[(*request)["concurrentTo"].get<std::string>()];
      const std::string answer = answers.at(target);
      // Only "/gone.png" has an empty answer. It must still have a request record, plus a metadata
      // record tied to it.
      if (answer.empty()) {
        EXPECT_TRUE(responseOfRequest.is_null()) << "no answer came, so no response record";
        bool saidWhy = false;
        for (const nlohmann::json& record : records) {
          saidWhy |= record["type"] == "metadata" && record["concurrentTo"] == (*request)["id"];
        }
        EXPECT_TRUE(saidWhy) << "a metadata record says why the exchange has no answer";
        continue;
      }
      ASSERT_FALSE(responseOfRequest.is_null());
      EXPECT_EQ(responseOfRequest["type"], "response");
      EXPECT_EQ(responseOfRequest["concurrentTo"], (*request)["id"]);
      EXPECT_EQ(responseOfRequest["uri"], server.Url(target));
      EXPECT_EQ(responseOfRequest["contentType"], "application/http;msgtype=response");
      // The status code is the three characters after the first space, so "HTTP/1.0 302 Found"
      // gives 302 and "HTTP/1.1 200 OK" gives 200.
      EXPECT_EQ(responseOfRequest["status"], std::stoi(answer.substr(answer.find(' ') + 1, 3)));
      EXPECT_EQ(responseOfRequest["hasDigests"], true);
      EXPECT_EQ(responseOfRequest["blockHex"], Hex(answer)) << "the answer as received";
      // The payload is everything after the first blank line. So the chunked answer keeps its
      // chunk sizes and the gzip answer its compressed bytes, unlike the saved copies.
      EXPECT_EQ(responseOfRequest["payloadHex"], Hex(answer.substr(answer.find("\r\n\r\n") + 4)));
    }
    // "/new.png" is here only through the redirect. The refused address never reaches this server.
    EXPECT_EQ(targetsSeen, (std::set<std::string>{"/page.html", "/a.png", "/old.png", "/new.png", "/missing.png",
                                                  "/z.png", "/gone.png", "/chunked.png"}));
    std::size_t requests = 0;
    std::size_t responses = 0;
    for (const nlohmann::json& record : records) {
      requests += record["type"] == "request";
      responses += record["type"] == "response";
    }
    EXPECT_EQ(requests, heads.size() - headsBefore) << "a request record for every request, none more";
    // Exactly one target ("/gone.png") got no answer, so responses are one fewer than requests.
    EXPECT_EQ(responses, requests - 1) << "a response for every answer";

    // Every address the log names has its exchange, the refused one its reason.
    for (const char* reference : {"a.png", "old.png", "missing.png", "z.png", "gone.png", "chunked.png"}) {
      // Each reference must start a log line, followed by a space and the log's word as printed.
      EXPECT_NE(run.out.find(std::string("\n") + reference + " 下载"), std::string::npos) << reference;
    }
    bool refusedSaid = false;
    for (const nlohmann::json& record : records) {
      // The refused fetch sent nothing, so its only record is metadata. "fetch-failure:" is 14
      // bytes, hence the first 2 * 14 = 28 hex digits.
      if (record["uri"] != "http://127.0.0.1:1/refused.png") continue;
      EXPECT_EQ(record["type"], "metadata") << "nothing went out, so no request record";
      EXPECT_EQ(record["payloadHex"].get<std::string>().substr(0, 2 * 14), Hex("fetch-failure:"));
      refusedSaid = true;
    }
    EXPECT_TRUE(refusedSaid);
    EXPECT_NE(run.out.find("http://127.0.0.1:1/refused.png 下载失败！"), std::string::npos) << run.out;
  }
}

// An archive that cannot be made stops the run before anything is fetched.
TEST(WarcArchiveTest, UnwritableArchiveFolderFailsFirst) {
  TempDir home;
  TempDir work;
  // A plain file named "file" stands where the archive's folder would have to be, so
  // "file/run.warc" cannot be created.
  work.Write("file", "x");
  RawHttpServer server;
  test::ProgramSettings settings;
  settings.workingFolder = work.path();
  settings.environment["LUMIVEX_HOME"] = home.path();
  const ProgramRun run = test::RunProgram(
      LUMIVEX_CLI_PATH, {server.Url("/page.html"), "-o", "page.html", "--warc", "file/run.warc"}, settings);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // The server never answers, and no request reaching it shows that the archive failure came
  // before any fetch.
  EXPECT_TRUE(server.RequestHeads().empty());
  EXPECT_FALSE(work.Exists("page.html"));
}

}  // namespace
}  // namespace lumivex
