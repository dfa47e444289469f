// --update: a copy made again into the path of an earlier copy of the same
// page asks for each file conditionally, keeps the earlier file on "not
// modified" and fetches what changed.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

using test::ProgramRun;
using test::RecordedRequest;
using test::Reply;
using test::TempDir;
using test::TestServer;

constexpr const char* kLastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

// A resource whose version the test changes; it answers 304 to a request
// that names its current validator, as a server does.
class Versioned {
 public:
  Versioned(std::string etag, std::string body, std::string lastModified = "")
      : etag_(std::move(etag)), body_(std::move(body)), lastModified_(std::move(lastModified)) {}

  void Change(std::string etag, std::string body) {
    std::lock_guard lock(mutex_);
    etag_ = std::move(etag);
    body_ = std::move(body);
  }

  Reply Answer(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    test::HeaderList headers;
    if (!etag_.empty()) headers.emplace_back("ETag", etag_);
    if (!lastModified_.empty()) headers.emplace_back("Last-Modified", lastModified_);
    const bool same = (!etag_.empty() && request.Header("If-None-Match") == etag_) ||
                      (etag_.empty() && !lastModified_.empty() && request.Header("If-Modified-Since") == lastModified_);
    statuses_.push_back(same ? 304 : 200);
    if (same) return Reply{304, "", "", headers};
    return Reply{200, body_, "application/octet-stream", headers};
  }

  // The status of every answer so far, in order.
  std::vector<int> Statuses() {
    std::lock_guard lock(mutex_);
    return statuses_;
  }

 private:
  std::mutex mutex_;
  std::string etag_;
  std::string body_;
  std::string lastModified_;
  std::vector<int> statuses_;
};

class UpdateCopyTest : public ::testing::Test {
 protected:
  TempDir home;
  TempDir work;
  TestServer server;
  Versioned same{"\"s1\"", "SAME BYTES"};
  Versioned changed{"\"c1\"", "OLD BYTES"};
  Versioned dated{"", "console.log(1);", kLastModified};
  // A stylesheet the copy rewrites (its link to the background changes), and
  // the background it names.
  Versioned style{"\"css1\"", "body { background: url(\"img/bg.png\") }"};
  Versioned background{"\"bg1\"", "BACKGROUND"};

  void SetUp() override {
    server.Serve("/page.html",
                 "<link rel=\"stylesheet\" href=\"style.css\"><img src=\"same.png\"><img src=\"changed.png\">"
                 "<script src=\"dated.js\"></script>");
    server.Serve("/other.html", "<img src=\"same.png\">");
    server.Respond("/same.png", [this](const RecordedRequest& r) { return same.Answer(r); });
    server.Respond("/changed.png", [this](const RecordedRequest& r) { return changed.Answer(r); });
    server.Respond("/dated.js", [this](const RecordedRequest& r) { return dated.Answer(r); });
    server.Respond("/style.css", [this](const RecordedRequest& r) { return style.Answer(r); });
    server.Respond("/img/bg.png", [this](const RecordedRequest& r) { return background.Answer(r); });
  }

  // Where the copy keeps the file of a server path at the site's root.
  std::string Saved(const std::string& name) const {
    return "pagedata/127.0.0.1_" + std::to_string(server.Port()) + name;
  }

  ProgramRun Cli(const std::vector<std::string>& arguments) {
    test::ProgramSettings settings;
    settings.workingFolder = work.path();
    settings.environment["LUMIVEX_HOME"] = home.path();
    settings.environment["no_proxy"] = "127.0.0.1";
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--scan-pause", "0"});
    return test::RunProgram(LUMIVEX_CLI_PATH, all, settings);
  }

  // The conditional headers of the last request for `path`, as "INM|IMS".
  std::string ConditionsOfLast(const std::string& path) const {
    std::string found = "none";
    for (const RecordedRequest& request : server.Requests()) {
      if (request.path == path) found = request.Header("If-None-Match") + "|" + request.Header("If-Modified-Since");
    }
    return found;
  }
};

TEST_F(UpdateCopyTest, UnchangedFilesAreKeptAndChangedOnesFetched) {
  const ProgramRun first = Cli({server.Url("/page.html"), "-o", "page.html"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(ConditionsOfLast("/same.png"), "|") << "a first copy asks unconditionally";
  EXPECT_TRUE(work.Exists("pagedata/lumivex-validators.txt"));
  const std::string firstStylesheet = work.Read(Saved("style.css"));
  ASSERT_NE(firstStylesheet.find("imgbg.png"), std::string::npos) << "the link changes in the copy: " << firstStylesheet;

  changed.Change("\"c2\"", "NEW BYTES");
  server.ClearRequests();
  const ProgramRun update = Cli({server.Url("/page.html"), "-o", "page.html", "--update"});
  ASSERT_EQ(update.exitCode, 0) << update.out << update.err;

  EXPECT_EQ(ConditionsOfLast("/page.html"), "|") << "the page itself is always fetched whole";
  EXPECT_EQ(ConditionsOfLast("/same.png"), "\"s1\"|");
  EXPECT_EQ(ConditionsOfLast("/changed.png"), "\"c1\"|");
  EXPECT_EQ(ConditionsOfLast("/dated.js"), std::string("|") + kLastModified);
  EXPECT_EQ(same.Statuses(), (std::vector<int>{200, 304}));
  EXPECT_EQ(changed.Statuses(), (std::vector<int>{200, 200}));
  EXPECT_EQ(dated.Statuses(), (std::vector<int>{200, 304}));
  // The stylesheet kept from before is read as fetched: its background is asked for too.
  EXPECT_EQ(style.Statuses(), (std::vector<int>{200, 304}));
  EXPECT_EQ(background.Statuses(), (std::vector<int>{200, 304}));
  EXPECT_EQ(server.RequestCount("/same.png"), 1u) << "a kept file is never fetched again";

  // The copy opens with the kept and the fetched files both.
  EXPECT_EQ(work.Read(Saved("same.png")), "SAME BYTES");
  EXPECT_EQ(work.Read(Saved("changed.png")), "NEW BYTES");
  EXPECT_EQ(work.Read(Saved("dated.js")), "console.log(1);");
  EXPECT_EQ(work.Read("pagedata/imgbg.png"), "BACKGROUND");
  EXPECT_EQ(server.RequestCount("/imgbg.png"), 0u) << "the stylesheet was read as fetched, not as rewritten";
  EXPECT_EQ(work.Read(Saved("style.css")), firstStylesheet) << "rewritten again as the first time";
  const std::string copy = work.Read("page.html");
  for (const char* name : {"same.png", "changed.png", "dated.js"}) {
    EXPECT_NE(copy.find("src=\"" + Saved(name) + "\""), std::string::npos) << name << "\n" << copy;
  }
  EXPECT_NE(update.out.find("未改变：" + server.Url("/same.png") + "\n"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("未改变：" + server.Url("/dated.js") + "\n"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("changed.png 下载成功！\n"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("更新：未改变 4 个文件\n"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("共保存 6 个文件，失败 0 个"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("个，缺失 0 个，"), std::string::npos) << update.out;

  // The validators stored now are the new ones: a third update finds all unchanged.
  server.ClearRequests();
  const ProgramRun again = Cli({server.Url("/page.html"), "-o", "page.html", "--update"});
  ASSERT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(ConditionsOfLast("/changed.png"), "\"c2\"|");
  EXPECT_EQ(work.Read(Saved("changed.png")), "NEW BYTES");
  EXPECT_NE(again.out.find("更新：未改变 5 个文件\n"), std::string::npos) << again.out;
  EXPECT_EQ(work.Read(Saved("style.css")), firstStylesheet);
}

// Conditional requests only with --update, and only over a copy of the same page.
TEST_F(UpdateCopyTest, OtherwiseEverythingIsFetchedAsBefore) {
  struct Case {
    const char* name;
    std::string secondAddress;
    bool update;
  };
  const Case cases[] = {
      {"the same page without --update", "/page.html", false},
      {"another page's copy at the path", "/other.html", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    ASSERT_EQ(Cli({server.Url("/page.html"), "-o", folder.File("page.html")}).exitCode, 0);
    server.ClearRequests();
    std::vector<std::string> arguments = {server.Url(row.secondAddress), "-o", folder.File("page.html")};
    if (row.update) arguments.push_back("--update");
    const ProgramRun second = Cli(arguments);
    EXPECT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(ConditionsOfLast("/same.png"), "|");
    EXPECT_EQ(second.out.find("未改变"), std::string::npos) << second.out;
    EXPECT_EQ(test::ReadFileContents(folder.File(Saved("same.png"))), "SAME BYTES");
  }
}

}  // namespace
}  // namespace lumivex
