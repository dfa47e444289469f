// Two lumivex-cli runs at the same time, sharing one program folder
// (LUMIVEX_HOME) and each writing its own copy. Some answers are held back a
// little so that the two runs' downloads and rewriting overlap. Each copy must
// be whole and every link in it must lead into its own data folder, however
// the two runs interleave.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cli/child_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace lumivex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRounds = 20;

// A resource the page (or a stylesheet) names, what it is served as, and the
// link the copy must hold instead of `reference`.
struct Resource {
  std::string reference;  // as written in the page or stylesheet
  std::string path;       // where the server has it
  std::string body;
  std::string contentType;
  std::chrono::milliseconds delay;
  std::string link;  // relative to the file that names it
};

const std::vector<Resource> kPageResources = {
    {"css/site.css", "/css/site.css", "body { background: url(../img/paper.gif); }\n", "text/css", 40ms,
     "indexdata/csssite.css"},
    {"/css/print.css", "/css/print.css", "p { color: black; }\n", "text/css", 0ms, "indexdata/cssprint.css"},
    {"js/app.js", "/js/app.js", "var app = 1;\n", "application/javascript", 30ms, "indexdata/jsapp.js"},
    {"js/menu.js", "/js/menu.js", "var menu = 2;\n", "application/javascript", 0ms, "indexdata/jsmenu.js"},
    {"img/logo.png", "/img/logo.png", "logo-bytes", "image/png", 20ms, "indexdata/imglogo.png"},
    {"img/photo.jpg", "/img/photo.jpg", "photo-bytes", "image/jpeg", 0ms, "indexdata/imgphoto.jpg"},
    {"/img/icon.gif", "/img/icon.gif", "icon-bytes", "image/gif", 20ms, "indexdata/imgicon.gif"},
};

// Named by css/site.css; its link is relative to the stylesheet, which sits
// in the data folder beside it.
const Resource kStylesheetBackground = {"../img/paper.gif", "/img/paper.gif", "paper-bytes", "image/gif", 30ms,
                                        "imgpaper.gif"};

const char* const kPageTemplate =
    "<html><head>\n"
    "<link rel=\"stylesheet\" href=\"{0}\">\n"
    "<link rel=\"stylesheet\" href=\"{1}\">\n"
    "<script src=\"{2}\"></script>\n"
    "<script src=\"{3}\"></script>\n"
    "</head><body>\n"
    "<img src=\"{4}\"> <img src=\"{5}\"> <img src=\"{6}\">\n"
    "</body></html>\n";

// The page template with the n-th placeholder "{n}" replaced by pick(n-th resource).
template <typename Pick>
std::string Page(Pick pick) {
  std::string page = kPageTemplate;
  for (std::size_t i = 0; i < kPageResources.size(); ++i) {
    const std::string placeholder = "{" + std::to_string(i) + "}";
    page.replace(page.find(placeholder), placeholder.size(), pick(kPageResources[i]));
  }
  return page;
}

void ServeHeldBack(TestServer& server, const Resource& resource) {
  const Reply reply{200, resource.body, resource.contentType, {}};
  const std::chrono::milliseconds delay = resource.delay;
  server.Respond(resource.path, [reply, delay](const RecordedRequest&) {
    std::this_thread::sleep_for(delay);
    return reply;
  });
}

// Everything wrong with one copy, one line per fault; empty when it is whole.
std::vector<std::string> FaultsOfCopy(const ProgramRun& run, const std::string& folder) {
  std::vector<std::string> faults;
  if (run.exitCode != 0) faults.push_back("exit status " + std::to_string(run.exitCode) + ": " + run.err);

  const std::string page = ReadFileContents(folder + "/index.html");
  const std::string expectedPage = Page([](const Resource& resource) { return resource.link; });
  if (page != expectedPage) faults.push_back("page differs:\n" + page);

  const std::string dataFolder = folder + "/indexdata/";
  for (const Resource& resource : kPageResources) {
    const std::string localName = resource.link.substr(resource.link.find('/') + 1);
    if (resource.reference == "css/site.css") continue;  // rewritten; checked below
    if (ReadFileContents(dataFolder + localName) != resource.body) faults.push_back(localName + " missing or wrong");
  }
  const std::string stylesheet = ReadFileContents(dataFolder + "csssite.css");
  if (stylesheet != "body { background: url(" + kStylesheetBackground.link + "); }\n") {
    faults.push_back("csssite.css not rewritten: " + stylesheet);
  }
  if (ReadFileContents(dataFolder + kStylesheetBackground.link) != kStylesheetBackground.body) {
    faults.push_back(kStylesheetBackground.link + " missing or wrong");
  }
  return faults;
}

TEST(ConcurrentRunsTest, TwoRunsSharingTheProgramFolderEachMakeAWholeCopy) {
  TestServer server;
  server.Serve("/index.html", Page([](const Resource& resource) { return resource.reference; }));
  for (const Resource& resource : kPageResources) ServeHeldBack(server, resource);
  ServeHeldBack(server, kStylesheetBackground);

  TempDir work;
  const std::string home = work.path() + "/home";
  fs::create_directories(home);
  ProgramSettings settings;
  settings.workingFolder = work.path();
  settings.environment = {{"LUMIVEX_HOME", home}, {"no_proxy", "*"}, {"NO_PROXY", "*"}};
  settings.deadline = 60s;

  std::vector<std::string> failedCopies;
  for (int round = 1; round <= kRounds; ++round) {
    std::vector<std::string> folders;
    std::vector<std::future<ProgramRun>> runs;
    for (const char* side : {"a", "b"}) {
      folders.push_back(work.path() + "/round" + std::to_string(round) + side);
      fs::create_directories(folders.back());
    }
    for (const std::string& folder : folders) {
      runs.push_back(std::async(std::launch::async, [&settings, &server, folder] {
        return RunProgram(LUMIVEX_CLI_PATH,
                          {server.Url("/index.html"), "-o", folder + "/index.html", "--scan-pause", "0"}, settings);
      }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::vector<std::string> faults = FaultsOfCopy(runs[i].get(), folders[i]);
      if (faults.empty()) continue;
      std::string description = fs::path(folders[i]).filename().string() + ":";
      for (const std::string& fault : faults) description += "\n  " + fault;
      failedCopies.push_back(description);
    }
  }

  std::string report;
  for (const std::string& line : failedCopies) report += line + "\n";
  EXPECT_TRUE(failedCopies.empty()) << failedCopies.size() << " of " << 2 * kRounds << " copies failed:\n"
                                    << report;
}

}  // namespace
}  // namespace lumivex::test
