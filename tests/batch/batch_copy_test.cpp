// Whole batches: lumivex-cli -i run as a process against a local site whose
// pages share their stylesheet, script and pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/browser_check.h"
#include "cli/child_process.h"
#include "support/copy_references.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What every page names, held back a little so that pages running side by
// side ask for them at once.
const std::vector<std::string> kSharedPaths = {"/css/site.css", "/js/app.js", "/img/logo.png", "/img/bg.png"};

std::string PagePath(int page) { return "/pages/p" + std::to_string(page) + ".html"; }
std::string OwnPicture(int page) { return "/img/own" + std::to_string(page) + ".png"; }

// Odd and even pages each name a mark of their own, under addresses that want
// one local name ("imgmark.png"): a batch that numbered its names in the order
// met would name them differently in different shards.
std::string Mark(int page) { return page % 2 == 1 ? "/odd/img/mark.png" : "/even/img/mark.png"; }

// `pages` pages, each with the shared files and a picture of its own; page
// numbers in `withoutPicture` name a picture the server does not have.
void ServeSite(TestServer& server, int pages, const std::set<int>& withoutPicture = {}) {
  server.Serve("/odd/img/mark.png", "odd-mark", "image/png");
  server.Serve("/even/img/mark.png", "even-mark", "image/png");
  server.Delay("/css/site.css", "body { background: url(../img/bg.png); }\n", 20ms);
  server.Delay("/js/app.js", "document.title = 'copied';\n", 20ms);
  server.Delay("/img/logo.png", "logo-bytes", 20ms);
  server.Serve("/img/bg.png", "bg-bytes", "image/png");
  for (int page = 1; page <= pages; ++page) {
    server.Serve(PagePath(page),
                 "<html><head><link rel=\"stylesheet\" href=\"../css/site.css\">"
                 "<script src=\"/js/app.js\"></script></head><body>"
                 "<img src=\"../img/logo.png\"><img src=\"" + OwnPicture(page) + "\"><img src=\"" + Mark(page) +
                     "\"></body></html>\n");
    if (withoutPicture.count(page) == 0) server.Serve(OwnPicture(page), "own-" + std::to_string(page), "image/png");
  }
}

ProgramRun RunList(const TempDir& dir, const std::string& list, const std::vector<std::string>& options) {
  const std::string listPath = dir.Write("list-" + std::to_string(list.size()) + ".txt", list);
  std::vector<std::string> arguments = {"-i", listPath, "--scan-pause", "0"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return RunProgram(LUMIVEX_CLI_PATH, arguments);
}

std::vector<std::string> PagesIn(const std::string& folder) {
  std::vector<std::string> pages;
  for (const std::string& name : FolderEntries(folder)) {
    if (name.ends_with(".html")) pages.push_back(folder + "/" + name);
  }
  return pages;
}

// Every reference a browser loads from the file names a file that exists.
void ExpectLocalReferencesExist(const std::string& file, const std::vector<Reference>& references) {
  for (const Reference& reference : references) {
    if (reference.use != Use::Loaded || HasScheme(reference.value)) continue;
    const fs::path target = fs::path(file).parent_path() / WithoutQueryAndFragment(reference.value);
    EXPECT_TRUE(fs::is_regular_file(target)) << file << " names " << reference.value << ", which is missing";
  }
}

// Four pages sharing files: each shared file is fetched once for the whole
// batch and stored once in the one data folder; every page's lines carry its
// list line number; and each copy opens from disk in Chromium, the server
// gone, with every file it loads read from the folder and nothing asked of
// the network.
TEST(BatchCopy, SharedFilesAreFetchedOnceAndEveryCopyOpensFromDisk) {
  ScopedHome home;
  TempDir dir;
  auto server = std::make_unique<TestServer>();
  ServeSite(*server, 4);
  std::string list = "# the site's pages\n\n";
  for (int page = 1; page <= 4; ++page) list += server->Url(PagePath(page)) + "\n";
  const std::string out = dir.File("out");

  const ProgramRun run = RunList(dir, list, {"-o", out + "/"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const std::string& path : kSharedPaths) EXPECT_EQ(server->RequestCount(path), 1u) << path;
  for (int page = 1; page <= 4; ++page) {
    EXPECT_EQ(server->RequestCount(PagePath(page)), 1u);
    EXPECT_EQ(server->RequestCount(OwnPicture(page)), 1u);
    // The page's lines are prefixed with its line in the list (3 to 6).
    EXPECT_NE(run.out.find("[" + std::to_string(page + 2) + "] " + server->Url(PagePath(page)) + " 下载成功！"),
              std::string::npos)
        << run.out;
  }
  EXPECT_NE(run.out.find("批量完成：网页 4 个，已复制 4 个，不完整 0 个，失败 0 个；共保存 14 个文件，"), std::string::npos)
      << run.out;

  // One data folder beside the pages, each shared file in it once.
  const std::vector<std::string> pages = PagesIn(out);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(FolderEntries(out).size(), 5u) << "four pages and data/, nothing left behind";
  EXPECT_EQ(FolderEntries(out + "/data").size(), 10u);

  server.reset();  // the copies must open without it
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    const std::string html = ReadFileContents(page);
    ExpectLocalReferencesExist(page, PageReferences(html));
    for (const std::string& name : FolderEntries(out + "/data")) {
      if (name.ends_with(".css")) ExpectLocalReferencesExist(out + "/data/" + name, StylesheetReferences(ReadFileContents(out + "/data/" + name)));
    }
    const PageRender opened =
        RenderPage("file://" + page, RenderSettings{dir.File("browser"), false, {out, out + "/data"}});
    ASSERT_TRUE(opened.rendered) << opened.browserLog;
    EXPECT_EQ(opened.pageRequests, std::vector<std::string>{}) << "the copy asked the network";
    for (const std::string& name : FolderEntries(out + "/data")) {
      const std::string file = out + "/data/" + name;
      // Another page's own picture or mark is not this page's to load.
      const bool ofAnother = (name.find("own") != std::string::npos || name.find("mark") != std::string::npos) &&
                             html.find(name) == std::string::npos;
      if (!ofAnother) {
        EXPECT_EQ(opened.openedFiles.count(file), 1u) << file << " was not loaded from disk";
      }
    }
  }
}

// A server that sends validators: every page of the batch is copied, and the
// shared data folder holds no validators or as-fetched copies of one page,
// which would stand in the way of the next page's files being merged in.
TEST(BatchCopy, PagesOfAServerThatSendsValidatorsAreAllCopied) {
  ScopedHome home;
  TempDir dir;
  TestServer server;
  const HeaderList validators = {{"ETag", "\"v1\""}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}};
  server.Serve("/css/site.css", Reply{200, "body { background: url(../img/bg.png); }\n", "text/css", validators});
  server.Serve("/img/bg.png", Reply{200, "bg-bytes", "image/png", validators});
  std::string list;
  for (int page = 1; page <= 3; ++page) {
    server.Serve(PagePath(page), "<link rel=\"stylesheet\" href=\"../css/site.css\"><p>" + std::to_string(page));
    list += server.Url(PagePath(page)) + "\n";
  }
  const std::string out = dir.File("out");

  const ProgramRun run = RunList(dir, list, {"-o", out + "/"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("批量完成：网页 3 个，已复制 3 个，不完整 0 个，失败 0 个"), std::string::npos) << run.out;
  EXPECT_EQ(PagesIn(out).size(), 3u);
  const std::vector<std::string> data = FolderEntries(out + "/data");
  EXPECT_EQ(data.size(), 2u) << "the stylesheet and its background, nothing else";
}

// --warc with a batch: one archive for every page, named with the shard's
// number like the folder, holding each exchange once (a shared file fetched
// once is recorded once).
TEST(BatchCopy, ArchivesEveryExchangeOfTheBatchInOneWarc) {
  ScopedHome home;
  TempDir dir;
  TestServer server;
  server.Serve("/img/shared.png", "shared-bytes", "image/png");
  std::string list;
  for (int page = 1; page <= 2; ++page) {
    server.Serve(PagePath(page), "<img src=\"/img/shared.png\"><p>" + std::to_string(page));
    list += server.Url(PagePath(page)) + "\n";
  }

  const ProgramRun run =
      RunList(dir, list, {"-o", dir.File("out-%K") + "/", "--shard", "1/1", "--warc", dir.File("batch-%K.warc")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string warc = ReadFileContents(dir.File("batch-1.warc"));
  const auto count = [&warc](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = warc.find(text); at != std::string::npos; at = warc.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("WARC-Type: warcinfo\r\n"), 1u);
  EXPECT_EQ(count("WARC-Type: request\r\n"), 3u);
  EXPECT_EQ(count("WARC-Type: response\r\n"), 3u);
  for (int page = 1; page <= 2; ++page) {
    EXPECT_EQ(count("WARC-Target-URI: " + server.Url(PagePath(page)) + "\r\n"), 2u) << "its request and response";
  }
  EXPECT_EQ(count("WARC-Target-URI: " + server.Url("/img/shared.png") + "\r\n"), 2u);
  EXPECT_EQ(PagesIn(dir.File("out-1")).size(), 2u);
}

// Bad lines and comments, and the exit status of the batch: the worst of its
// pages' (a page saved with a failed resource 3, a page not saved or a bad
// line 1).
TEST(BatchCopy, ReportsBadLinesAndEndsWithTheWorstPagesStatus) {
  ScopedHome home;
  TempDir dir;
  TestServer server;
  ServeSite(server, 3, /*withoutPicture=*/{2});
  const std::string good = server.Url(PagePath(1));
  const std::string holed = server.Url(PagePath(2));
  const std::string missing = server.Url("/pages/none.html");
  struct Case {
    const char* name;
    std::string list;
    int exitCode;
    std::string summary;
    std::string badLine;  // expected on standard output, or empty
  };
  const std::vector<Case> cases = {
      {"all saved", "# one page\n" + good + "\n", 0, "网页 1 个，已复制 1 个，不完整 0 个，失败 0 个；", ""},
      {"a resource failed", good + "\n" + holed + "\n", 3, "网页 2 个，已复制 1 个，不完整 1 个，失败 0 个；", ""},
      {"a page not saved", holed + "\n" + missing + "\n" + good + "\n", 1,
       "网页 3 个，已复制 1 个，不完整 1 个，失败 1 个；", ""},
      {"a bad line", "\n# pages\nftp://" + server.Url("/x").substr(7) + "\n" + good + "\n", 1,
       "网页 2 个，已复制 1 个，不完整 0 个，失败 1 个（其中地址有误 1 行）；",
       "第 3 行不是可用的网页地址，已跳过：只能复制 http 和 https 网页"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunList(dir, row.list, {"-o", dir.File(row.name) + "/"});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    EXPECT_NE(run.out.find("批量完成：" + row.summary), std::string::npos) << run.out;
    if (!row.badLine.empty()) {
      EXPECT_NE(run.out.find(row.badLine + "\n"), std::string::npos) << run.out;
    }
  }
}

// A list split into three shards, each copied by its own process into its
// own folder: together they fetch every page once, and the three folders
// merged by copying equal the folder of one batch of the whole list, page
// files and data files alike.
TEST(BatchCopy, ThreeShardsMergeIntoTheFolderOfOneBatch) {
  ScopedHome home;
  TempDir dir;
  TestServer server;
  constexpr int kPages = 12;
  ServeSite(server, kPages);
  std::string list;
  for (int page = 1; page <= kPages; ++page) list += server.Url(PagePath(page)) + "\n";

  const ProgramRun whole = RunList(dir, list, {"-o", dir.File("whole") + "/"});
  ASSERT_EQ(whole.exitCode, 0) << whole.out << whole.err;
  const std::map<std::string, std::string> wholeFiles = FilesUnder(dir.File("whole"));

  server.ClearRequests();
  std::map<std::string, std::string> merged;
  std::string mergedArchive;
  std::size_t pagesCopied = 0;
  for (int shard = 1; shard <= 3; ++shard) {
    const ProgramRun run = RunList(dir, list,
                                   {"--shard", std::to_string(shard) + "/3", "-o", dir.File("shards/out-%K") + "/",
                                    "--warc", dir.File("shards/pages-%K.warc")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Archives are merged by putting one after another.
    mergedArchive += ReadFileContents(dir.File("shards/pages-" + std::to_string(shard) + ".warc"));
    const std::string folder = dir.File("shards/out-" + std::to_string(shard));
    pagesCopied += PagesIn(folder).size();
    for (const auto& [name, contents] : FilesUnder(folder)) {
      const auto [at, added] = merged.emplace(name, contents);
      if (!added) {
        EXPECT_EQ(at->second, contents) << name << " differs between shards";
      }
    }
  }
  for (int page = 1; page <= kPages; ++page) {
    EXPECT_EQ(server.RequestCount(PagePath(page)), 1u) << page;
    const std::string target = "WARC-Target-URI: " + server.Url(PagePath(page)) + "\r\n";
    const std::size_t first = mergedArchive.find(target);
    ASSERT_NE(first, std::string::npos) << page << " is not in the merged archive";
    const std::size_t second = mergedArchive.find(target, first + 1);
    EXPECT_NE(second, std::string::npos) << "its request and its response";
    EXPECT_EQ(mergedArchive.find(target, second + 1), std::string::npos) << page << " archived more than once";
  }
  EXPECT_EQ(pagesCopied, static_cast<std::size_t>(kPages));
  EXPECT_EQ(merged, wholeFiles);
}

}  // namespace
}  // namespace lumivex::test
