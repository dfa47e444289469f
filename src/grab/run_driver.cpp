#include "grab/run_driver.h"

#include "grab/commit/copy_commit.h"
#include "grab/commit/final_path_controls.h"
#include "grab/download/download_report.h"
#include "grab/download/download_resources.h"
#include "grab/download/list_files.h"
#include "grab/download/main_page.h"
#include "grab/modules/module_graph.h"
#include "grab/modules/module_page.h"
#include "grab/names/address.h"
#include "grab/offline_check.h"
#include "grab/rewrite/rewrite.h"
#include "grab/run/failure_list.h"
#include "grab/run/progress_report.h"
#include "grab/run/run.h"
#include "grab/run/save_locations.h"
#include "grab/run/status_texts.h"
#include "grab/scan/document_base.h"

namespace lumivex {
namespace {

// False when no default path could be had: the box still holds the last
// run's path, and saving there would overwrite that copy.
bool ResetForNextRun(RunControls& controls, JobState& job) {
  job.SetLocations({});
  job.siteRoot = "";
  return AssignDefaultSavePath(controls, job);
}

Text CountText(std::size_t count) { return NumberToText(static_cast<double>(count)); }

// "离线检查：本地 L 个，缺失 X 个，网络资源 K 个，外部链接 H 个"
Text OfflineCheckLine(const OfflineCheck& check) {
  return ConcatText(ConcatText(status::kOfflineCheckLocal, CountText(check.local), status::kOfflineCheckMissing),
                    ConcatText(CountText(check.missing.size()), status::kOfflineCheckNetwork,
                               CountText(check.network.size())),
                    ConcatText(status::kOfflineCheckLinks, CountText(check.links.size()), status::kCount));
}

// "共保存 N 个文件，失败 M 个；主页面：<path>" or "主页面未保存：<reason>"
Text SummaryLine(const RunOutcome& outcome) {
  if (!outcome.mainPageSaved) return ConcatText(status::kPageNotSaved, outcome.pageFailure);
  return ConcatText(ConcatText(status::kSummarySaved, CountText(outcome.savedFiles), status::kSummaryFailed),
                    ConcatText(CountText(outcome.failures), status::kSummaryPage, outcome.mainPagePath));
}

// Where the saved stylesheets lie once the copy is in place.
std::vector<Text> FinalPathsOf(const std::vector<SavedDocument>& documents, const CopyCommit& commit) {
  std::vector<Text> paths;
  for (const SavedDocument& document : documents) paths.push_back(commit.FinalPathOf(document.path));
  return paths;
}

// The page as fetched, with its references and its module parts recorded in
// one reading of its bytes.
SavedDocument CollectPage(Run& run, const MainPage& page, const Text& siteRoot) {
  SavedDocument document;
  document.path = run.pagePath;
  document.address = page.finalUrl.empty() ? run.pageAddress : page.finalUrl;
  document.base = DocumentBaseFor(page.bytes, siteRoot, document.address);
  document.isPage = true;
  document.sites = CollectPageReferences(
      ScanPage(page.bytes), ScanContext{.pauseMs = run.options.scanPauseMs,
                                        .charset = document.base.charset,
                                        .pausesOver = run.options.stopRequested});
  CollectInlineModules(page.bytes, document.base, document.sites, run.record.modules);
  return document;
}

// Every saved document written again from its records, each once: a page
// with modules last, after the saved modules it carries.
void RewriteCopy(Run& run, const SavedDocument& page, std::string_view pageBytes) {
  const std::uint64_t maxBytes = run.options.fetch.maxBodyBytes;
  if (!PageHasModules(run.record.modules)) {
    RewriteLinks(*run.controls, page, pageBytes, run.record, maxBytes);
    return;
  }
  RewriteStylesheetsAndFrames(*run.controls, run.record, maxBytes);
  WriteModulePage(run, page, pageBytes);
}

// Everything after the page was saved: the resources and the links, written
// under the staging folder, the move into place, and the check of the copy in
// its place.
void CopyResources(Run& run, MainPage& page, const Text& siteRoot, CopyCommit& commit, RunOutcome& outcome) {
  SavedDocument document = CollectPage(run, page, siteRoot);
  // A data folder that cannot be replaced (a file or a symbolic link in its
  // place) is given as it is: nothing is fetched and each resource fails.
  if (!commit.DataFolderReplaceable()) run.saveTo = DeriveSaveLocations(outcome.mainPagePath);
  DownloadResources(run, document);
  // From here on the status lines name the copy's final paths.
  FinalPathControls shownFinal(*run.controls, commit.StagingFolder(),
                               DeriveSaveLocations(outcome.mainPagePath).pageFolder);
  RunControls* const controls = run.controls;
  run.controls = &shownFinal;
  RewriteCopy(run, document, page.bytes);
  run.controls = controls;
  // The check reads the copy back: what the run held of the page goes first.
  std::string().swap(page.bytes);
  Sites().swap(document.sites);
  for (SavedDocument& framed : run.record.documents) Sites().swap(framed.sites);

  if (!commit.Commit()) {
    // The older copy is back in place; nothing of this run is.
    outcome.mainPageSaved = false;
    outcome.pageFailure = status::kCannotWrite;
    run.record.RecordCopyNotCommitted();
    return;
  }
  if (run.options.beforeOfflineCheck) run.options.beforeOfflineCheck();
  outcome.offline = CheckCopy(outcome.mainPagePath, FinalPathsOf(run.record.stylesheets, commit),
                              FinalPathsOf(run.record.documents, commit));
  AppendStatus(*run.controls, OfflineCheckLine(outcome.offline));
}

void Finish(RunControls& controls, JobState& job, const RunOutcome& outcome) {
  // A stopped run says so first: its copy is consistent but not whole.
  AppendStatus(controls, outcome.stopped
                             ? ConcatText(status::kStopped, status::kReasonSeparator, SummaryLine(outcome))
                             : SummaryLine(outcome));
  // A page not saved is the one failure, and the summary says why already.
  if (outcome.mainPageSaved) {
    for (const Text& line : FailureListLines(outcome.failedList)) AppendStatus(controls, line);
  }
  job.hasRunBefore = true;
  controls.AppendStatusText(status::kRunFinished);
  controls.SetPageAddressReadOnly(false);
}

}  // namespace

RunOutcome RunGrab(RunControls& controls, JobState& job, const RunOptions& options) {
  RunOutcome outcome;
  if (job.hasRunBefore && !ResetForNextRun(controls, job)) {
    outcome.pageFailure = status::kNoDefaultSavePath;
    outcome.failures = 1;
    Finish(controls, job, outcome);
    return outcome;
  }

  // The main page path is read once: an edit made while the run goes on takes
  // effect for the next run, so the page and its data folder always stay together.
  outcome.mainPagePath = controls.MainPagePath();
  const SaveLocations locations = DeriveSaveLocations(outcome.mainPagePath);
  const Text pageAddress = WithDefaultScheme(controls.PageAddress());
  job.siteRoot = DeriveSiteRoot(pageAddress);

  if (!options.fetch.verifyPeer) AppendStatus(controls, status::kNoCertificateCheck);
  // A stop or the end of the run's time ends the fetching; the copy is then
  // finished from what was saved. The run's time starts here.
  Run run(controls, options, pageAddress);
  // The copy is built beside its place and moved into place at the end, so
  // an older copy stays whole until then and a killed run leaves it so.
  CopyCommit commit(outcome.mainPagePath, locations);
  commit.Begin();
  run.pagePath = commit.StagedPagePath();
  run.saveTo = commit.StagedLocations();

  ProgressReport progress(controls, run.record, run.session, options.progressInterval);
  run.session.SetProgressListener([&progress] { progress.Update(); });
  run.record.changed = [&progress] { progress.Update(); };
  progress.Update();
  MainPage page = DownloadMainPage(run);
  outcome.mainPageSaved = page.saved;
  outcome.pageFailure = page.failure;
  if (page.saved) {
    run.record.RecordPageSaved(page.bytes.size());
    run.record.Changed();
    CopyResources(run, page, job.siteRoot, commit, outcome);
  } else {
    run.record.RecordPageFailed(pageAddress, page.failure);
  }
  outcome.stopped = options.stopRequested != nullptr && options.stopRequested->load();
  outcome.savedFiles = run.record.savedFiles();
  outcome.failures = run.record.failures();
  outcome.failedList = run.record.failedList();
  WriteListFiles(run.record);
  progress.Finish();
  Finish(controls, job, outcome);
  return outcome;
}

}  // namespace lumivex
