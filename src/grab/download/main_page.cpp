#include "grab/download/main_page.h"

#include <filesystem>

#include "grab/download/download_report.h"
#include "grab/run/status_texts.h"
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

MainPage DownloadMainPage(Run& run) {
  RunControls& controls = *run.controls;
  AppendStatus(controls, status::kPageHeader);
  MainPage page;
  std::error_code error;
  const bool folderExists = std::filesystem::is_directory(run.saveTo.pageFolder.str(), error);
  FetchedFile fetched;
  if (folderExists) {
    fetched = FetchPage(run.session, run.pageAddress, run.saveTo.pageFolder, run.options);
    page.finalUrl = fetched.finalUrl;
    page.failure = FailureReason(fetched);
    // An empty page is no copy: an older one is never replaced by nothing.
    if (page.failure.empty() && fetched.size == 0) page.failure = status::kEmptyPage;
    if (fetched.error == FetchError::Cancelled && run.cutOff.Due()) page.failure = CutOffWord(run.cutOff.reason());
  } else {
    page.failure = status::kCannotWrite;
  }
  // The charset and every collector read this one body: a page that changes
  // from request to request is scanned exactly as it was saved.
  if (page.failure.empty()) page.bytes = ReadWholeFile(fetched.temporaryPath).Release();

  AppendStatus(controls, status::kCharsetHeader);
  page.contentType = fetched.contentType;
  const bool gbk = ChoosePageCharset(page.bytes, page.contentType).charset == Charset::Gbk;
  AppendStatus(controls, gbk ? status::kCharsetGbk : status::kCharsetUtf8);

  if (page.failure.empty() && !CommitTemporaryFile(fetched.temporaryPath, run.pagePath)) {
    page.failure = status::kCannotWrite;
  } else if (!page.failure.empty() && !fetched.temporaryPath.empty()) {
    DiscardTemporaryFile(fetched.temporaryPath);
  }
  page.saved = page.failure.empty();
  if (!page.saved) page.bytes.clear();
  AppendStatus(controls, DownloadLine(run.pageAddress, page.failure));
  return page;
}

}  // namespace lumivex
