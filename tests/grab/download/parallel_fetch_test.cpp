// Fetching many references at once changes nothing a user sees: a run with
// eight transfers in flight gives the same log, files, lists and links as a
// run that fetches one at a time, also when some fetches fail and a slow one
// finishes after the ones listed behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "grab/run/memory_controls.h"
#include "grab/run_driver.h"
#include "support/quick_run.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace lumivex {
namespace {

namespace fs = std::filesystem;
using test::ReadFileContents;
using test::Reply;
using test::ScopedHome;
using test::TestServer;

struct CopyResult {
  std::string log;
  std::map<std::string, std::string> files;  // relative path → bytes
  std::string entryList, stylesheetList;
};

// Copies the page into <home>/<folder>/index.html and reads back everything
// the run produced, with the folder's own name taken out of the log.
CopyResult Copy(const TestServer& server, const std::string& home, const std::string& folder, int jobs) {
  const std::string root = home + "/" + folder;
  fs::create_directories(root);
  MemoryControls controls(Text(server.Url("/site/page.html").c_str()), Text((root + "/index.html").c_str()));
  JobState job;
  RunOptions options = test::QuickRunOptions();
  options.jobs = jobs;
  RunGrab(controls, job, options);

  CopyResult result;
  result.log = controls.StatusText().str();
  for (std::size_t at = result.log.find(root); at != std::string::npos; at = result.log.find(root)) {
    result.log.replace(at, root.size(), "<copy>");
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      result.files[fs::relative(entry.path(), root).string()] = ReadFileContents(entry.path().string());
    }
  }
  result.entryList = ReadFileContents(home + "/temp.txt");
  result.stylesheetList = ReadFileContents(home + "/temp_css.txt");
  return result;
}

TEST(ParallelFetch, GivesTheSameCopyAsOneAtATime) {
  ScopedHome home;
  TestServer server;
  TestServer other;
  std::string page = "<link rel=stylesheet href=css/a.css><link rel=stylesheet href=" +
                     other.Url("/b.css") + "><script src=js/slow.js></script>";
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    page += "<img src=img/p" + n + ".gif>";
    if (i % 4 == 3) continue;  // every fourth image is missing
    server.Serve("/site/img/p" + n + ".gif", Reply{200, "GIF" + n, "image/gif", {}});
  }
  page += "<img src=" + other.Url("/img/p1.gif") + "><div style='background:url(img/p2.gif)'></div>";
  server.Serve("/site/page.html", page);
  server.Serve("/site/css/a.css", Reply{200, "@import 'c.css'; a{background:url(../img/bg.gif)}", "text/css", {}});
  server.Serve("/site/css/c.css", Reply{200, "c{background:url(x.png)}", "text/css", {}});
  server.Serve("/site/img/bg.gif", "bg");
  server.Serve("/site/css/x.png", "x");
  other.Serve("/b.css", Reply{200, "b{background:url(img/p1.gif)}", "text/css", {}});
  other.Serve("/img/p1.gif", "other p1");
  // Finishes long after the images listed behind it.
  server.Drip("/site/js/slow.js", "var slow = true;", std::chrono::milliseconds(20), "text/javascript");

  const CopyResult oneAtATime = Copy(server, home.path(), "one", 1);
  const CopyResult parallel = Copy(server, home.path(), "eight", 8);

  EXPECT_EQ(parallel.log, oneAtATime.log);
  EXPECT_EQ(parallel.files, oneAtATime.files);
  EXPECT_EQ(parallel.entryList, oneAtATime.entryList);
  EXPECT_EQ(parallel.stylesheetList, oneAtATime.stylesheetList);
  // The copy really holds what the page names, and its failures are said.
  EXPECT_NE(oneAtATime.log.find("img/p3.gif 下载失败！（HTTP 404）"), std::string::npos);
  EXPECT_NE(oneAtATime.log.find("js/slow.js 下载成功！"), std::string::npos);
  EXPECT_EQ(oneAtATime.files.count("indexdata/imgp1-2.gif"), 1u);
  EXPECT_EQ(oneAtATime.files.count("indexdata/cssc.css"), 1u);
}

}  // namespace
}  // namespace lumivex
