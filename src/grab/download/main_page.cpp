#include "grab/download/main_page.h"

#include <filesystem>

#include "grab/download/download_report.h"
#include "grab/scan/charset.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

FetchedFile FetchPage(FetchSession& session, const Text& pageAddress, const Text& folder,
                      const RunOptions& options) {
  FetchSettings settings = options.fetch;
  settings.deadline = options.pageDeadline;
  const FetchId id = session.Queue(pageAddress, folder, settings);
  while (!session.Finished(id) && session.WaitForNext()) {
  }
  // An interrupted wait abandons the fetch rather than leave it in flight.
  if (!session.Finished(id)) session.Cancel(id);
  return session.Take(id);
}

}  // namespace

MainPage DownloadMainPage(RunControls& controls, FetchSession& session, const Text& pageAddress,
                          const Text& mainPagePath, const SaveLocations& locations,
                          const RunOptions& options, RunCutOff* cutOff) {
  AppendStatus(controls, "开始下载网页");
  MainPage page;
  std::error_code error;
  const bool folderExists = std::filesystem::is_directory(locations.pageFolder.str(), error);
  FetchedFile fetched;
  if (folderExists) {
    fetched = FetchPage(session, pageAddress, locations.pageFolder, options);
    page.finalUrl = fetched.finalUrl;
    page.failure = FailureReason(fetched);
    // An empty page is no copy: an older one is never replaced by nothing.
    if (page.failure.empty() && fetched.size == 0) page.failure = kEmptyPage;
    if (fetched.error == FetchError::Cancelled && cutOff != nullptr && cutOff->Due()) {
      page.failure = CutOffWord(cutOff->reason());
    }
  } else {
    page.failure = kCannotWrite;
  }
  // The charset and every collector read this one body: a page that changes
  // from request to request is scanned exactly as it was saved.
  if (page.failure.empty()) page.bytes = ReadWholeFile(fetched.temporaryPath).Release();

  AppendStatus(controls, "开始获取网页编码");
  if (TextEquals(DetectPageCharset(page.bytes), "GBK")) {
    AppendStatus(controls, "网页编码为： GBK2312");
  } else {
    AppendStatus(controls, "网页编码为： UTF-8");
  }

  if (page.failure.empty() && !CommitTemporaryFile(fetched.temporaryPath, mainPagePath)) {
    page.failure = kCannotWrite;
  } else if (!page.failure.empty() && !fetched.temporaryPath.empty()) {
    DiscardTemporaryFile(fetched.temporaryPath);
  }
  page.saved = page.failure.empty();
  if (!page.saved) page.bytes.clear();
  AppendStatus(controls, DownloadLine(pageAddress, page.failure));
  return page;
}

}  // namespace lumivex
