#include "grab/run_driver.h"

#include <unordered_set>

#include "grab/browse/copy_check.h"
#include "grab/browse/rendered_page.h"
#include "grab/browse/run_browser.h"
#include "grab/browse/runtime_discovery.h"
#include "grab/commit/copy_commit.h"
#include "grab/commit/final_path_controls.h"
#include "grab/download/download_report.h"
#include "grab/download/download_resources.h"
#include "grab/download/list_files.h"
#include "grab/download/main_page.h"
#include "grab/modules/module_graph.h"
#include "grab/modules/module_page.h"
#include "grab/modules/runtime_shim.h"
#include "grab/names/address.h"
#include "grab/offline_check.h"
#include "grab/rewrite/rewrite.h"
#include "grab/run/failure_list.h"
#include "grab/run/progress_report.h"
#include "grab/run/run.h"
#include "grab/run/save_locations.h"
#include "grab/run/shared_files.h"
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

// Where the copy goes: the page path and its data folder, which a page of a
// batch shares with the batch's other pages.
SaveLocations FinalLocations(const Text& mainPagePath, const RunOptions& options) {
  SaveLocations locations = DeriveSaveLocations(mainPagePath);
  if (options.sharedFiles) locations.dataFolderName = SharedFiles::kDataFolderName;
  return locations;
}

Text CountText(std::size_t count) { return NumberToText(static_cast<double>(count)); }

// "离线检查：本地 L 个，缺失 X 个，网络资源 K 个，外部链接 H 个"
Text OfflineCheckLine(const OfflineCheck& check) {
  return ConcatText(ConcatText(status::kOfflineCheckLocal, CountText(check.local), status::kOfflineCheckMissing),
                    ConcatText(CountText(check.missing.size()), status::kOfflineCheckNetwork,
                               CountText(check.networkCount)),
                    ConcatText(status::kOfflineCheckLinks, CountText(check.linkCount), status::kCount));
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
  ChosenCharset charset;
  document.base = DocumentBaseFor(page.bytes, siteRoot, document.address, page.contentType, &charset);
  document.charsetFromHeader = PageCopyMustDeclare(page.bytes, charset);
  document.isPage = true;
  document.sites = CollectPageReferences(
      ScanPage(page.bytes), ScanContext{.pauseMs = run.options.scanPauseMs,
                                        .charset = document.base.charset,
                                        .pausesOver = run.options.stopRequested});
  run.record.RecordPageModules(CollectInlineModules(page.bytes, document.base, document.sites));
  return document;
}

// Every saved document written again from its records, each once: a page
// with modules last, after the saved modules it carries.
// False when one could not be written.
bool RewriteCopy(Run& run, const SavedDocument& page, std::string_view pageBytes) {
  const std::uint64_t maxBytes = run.options.fetch.maxBodyBytes;
  if (!PageHasModules(run.record.modules())) {
    return RewriteLinks(*run.controls, page, pageBytes, run.record, maxBytes, RuntimeShimEdits(run, page, pageBytes));
  }
  const bool others = RewriteStylesheetsAndFrames(*run.controls, run.record, maxBytes);
  return WriteModulePage(run, page, pageBytes) && others;
}

// The validators of the files the copy holds as fetched, for a later update;
// the files the copy rewrote are left out.
bool WriteValidators(const Run& run) {
  std::unordered_set<std::string> rewritten;
  for (const SavedDocument& document : run.record.stylesheets()) rewritten.insert(document.path.str());
  for (const SavedDocument& document : run.record.documents()) rewritten.insert(document.path.str());
  for (const SavedModule& module : run.record.modules().saved) rewritten.insert(module.path.str());
  return run.validators.Write(DataPath(run.saveTo), run.pageAddress, rewritten);
}

// Everything after the page was saved: the resources and the links, written
// under the staging folder. False when a file of the copy could not be written
// there (a full disk): the copy is then not whole. A data folder that cannot
// be replaced fails its resources on purpose, and the page is kept.
bool CopyResources(Run& run, RunBrowser& browser, MainPage& page, const Text& siteRoot, CopyCommit& commit,
                   RunOutcome& outcome) {
  SavedDocument document = CollectPage(run, page, siteRoot);
  // A data folder that cannot be replaced (a file or a symbolic link in its
  // place) is given as it is: nothing is fetched and each resource fails.
  if (!commit.DataFolderReplaceable()) run.saveTo = FinalLocations(outcome.mainPagePath, run.options);
  // With a browser, what the page asks for while it runs is fetched after the
  // passes; the run's browser, started with the run, stays for the copy's check.
  std::optional<RuntimeDiscoverer> discoverer;
  RuntimeDiscovery discover;
  if (run.options.browser) {
    discoverer.emplace(run, browser);
    discover = [&discoverer] { return discoverer->Discover(); };
  }
  DownloadResources(run, document, discover);
  discoverer.reset();
  // From here on the status lines name the copy's final paths.
  FinalPathControls shownFinal(*run.controls, commit.StagingFolder(),
                               DeriveSaveLocations(outcome.mainPagePath).pageFolder);
  RunControls* const controls = run.controls;
  run.controls = &shownFinal;
  const bool rewritten = RewriteCopy(run, document, page.bytes);
  run.controls = controls;
  const bool validatorsWritten = WriteValidators(run);
  // The check reads the copy back: what the run held of the page goes first.
  std::string().swap(page.bytes);
  Sites().swap(document.sites);
  const bool stagingFolderFailed =
      commit.DataFolderReplaceable() && run.cutOff.reason() == CutOffReason::cannotWrite;
  return rewritten && validatorsWritten && !run.record.writeFailed() && !stagingFolderFailed;
}

// The staged copy moved into place and checked there, when it is whole and
// the run was not cut short (a stop, its time) over an older copy; else the
// older copy stays as it was and nothing of this run is kept.
void PlaceCopy(Run& run, RunBrowser& browser, CopyCommit& commit, bool whole, RunOutcome& outcome) {
  const CutOffReason cut = run.cutOff.Check();
  const bool cutShort = cut == CutOffReason::stopped || cut == CutOffReason::timedOut;
  if (whole && cutShort && commit.OlderCopyStands()) {
    outcome.mainPageSaved = false;
    outcome.olderCopyKept = true;
    outcome.pageFailure = CutOffWord(cut);
    run.record.RecordCopyDiscarded();
    return;
  }
  if (!whole || !commit.Commit(run.options.betweenCommitMoves)) {
    // The older copy is (back) in place; nothing of this run is.
    outcome.mainPageSaved = false;
    outcome.pageFailure = status::kCannotWrite;
    run.record.RecordCopyNotCommitted();
    return;
  }
  if (run.options.beforeOfflineCheck) run.options.beforeOfflineCheck();
  outcome.offline = CheckCopy(outcome.mainPagePath, FinalPathsOf(run.record.stylesheets(), commit),
                              FinalPathsOf(run.record.documents(), commit), run.options.listOfflineAddresses);
  AppendStatus(*run.controls, OfflineCheckLine(outcome.offline));
  // Stopped, timed out or failed resources stay on the network.
  if (run.record.failures() > 0) AppendStatus(*run.controls, IncompleteCopyLine(run.record.failures()));
  // Asked for, or part of the browser steps; with these alone, a missing
  // browser was told once already, by the discovery.
  const bool asked = run.options.checkInBrowser || run.options.rendered;
  if (asked || run.options.browser) {
    outcome.browserCheck = CheckCopyInBrowser(run, browser, run.pageAddress, outcome.mainPagePath, asked);
  }
}

// The list files are the record of the last run in the program's folder. The
// pages of a batch run side by side and would replace them under each other
// (a file being replaced is locked, and a second writer refused), and no one
// page is "the last run": a page of a batch leaves none.
bool WriteListFilesOfRun(const Run& run) {
  if (run.options.sharedFiles) return true;
  return WriteListFiles(run.record);
}

void Finish(RunControls& controls, JobState& job, const RunOutcome& outcome) {
  if (outcome.olderCopyKept) {
    AppendStatus(controls, ConcatText(CutOffWord(outcome.cutOff), status::kReasonSeparator, status::kOlderCopyKept));
  } else {
    // A stopped run says so first: its copy is consistent but not whole.
    AppendStatus(controls, outcome.stopped
                               ? ConcatText(status::kStopped, status::kReasonSeparator, SummaryLine(outcome))
                               : SummaryLine(outcome));
  }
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
  const SaveLocations locations = FinalLocations(outcome.mainPagePath, options);
  const Text pageAddress = WithDefaultScheme(controls.PageAddress());
  job.siteRoot = DeriveSiteRoot(pageAddress);

  if (!options.fetch.verifyPeer) AppendStatus(controls, status::kNoCertificateCheck);
  // A stop or the end of the run's time ends the fetching; the copy is then
  // finished from what was saved. The run's time starts here.
  Run run(controls, options, pageAddress);
  // The copy is built beside its place and moved into place at the end, so
  // an older copy stays whole until then and a killed run leaves it so. One
  // run at a time builds a copy for one path: a later one waits its turn.
  CopyCommit commit(outcome.mainPagePath, locations, /*batchPage=*/options.sharedFiles != nullptr);
  const CopyCommit::Start start = commit.Begin(controls, options.pathLockWait, [&run] { return run.cutOff.Due(); });
  if (start == CopyCommit::Start::waitedTooLong || start == CopyCommit::Start::givenUp) {
    outcome.pageFailure =
        start == CopyCommit::Start::givenUp ? CutOffWord(run.cutOff.reason()) : Text(status::kAnotherRunWriting);
    outcome.failures = 1;
    outcome.cutOff = run.cutOff.reason();
    outcome.stopped = run.cutOff.reason() == CutOffReason::stopped;
    Finish(controls, job, outcome);
    return outcome;
  }
  run.pagePath = commit.StagedPagePath();
  run.saveTo = commit.StagedLocations();
  // Read once the path is ours: no other run can replace the earlier copy now.
  if (options.update) run.validators.ReadEarlier(DataPath(locations), pageAddress);
  if (options.sharedFiles != nullptr) run.validators.StoreNone();

  ProgressReport progress(controls, run.record, run.session, options.progressInterval);
  run.session.SetProgressListener([&progress] { progress.Update(); });
  run.record.ReportChangesTo([&progress] { progress.Update(); });
  progress.Update();
  // Ended with the run. Started now when a browser step is asked for: its
  // start (a second or so) then runs beside the page's fetch and the passes.
  RunBrowser browser(run);
  if (options.browser || options.rendered || options.checkInBrowser) browser.StartEarly();
  MainPage page = DownloadMainPage(run);
  if (page.saved && options.rendered) UseRenderedPage(run, browser, page);
  outcome.mainPageSaved = page.saved;
  outcome.pageFailure = page.failure;
  if (page.saved) {
    run.record.RecordPageSaved(page.bytes.size());
    run.record.Changed();
    const bool written = CopyResources(run, browser, page, job.siteRoot, commit, outcome);
    // The list files are part of what the run leaves: without them it is not done.
    const bool listed = WriteListFilesOfRun(run);
    PlaceCopy(run, browser, commit, written && listed, outcome);
  } else {
    run.record.RecordPageFailed(pageAddress, page.failure);
    WriteListFilesOfRun(run);
  }
  outcome.stopped = options.stopRequested != nullptr && options.stopRequested->load();
  outcome.cutOff = run.cutOff.reason();
  outcome.savedFiles = run.record.savedFiles();
  outcome.failures = run.record.failures();
  outcome.failedList = run.record.failedList();
  progress.Finish();
  Finish(controls, job, outcome);
  return outcome;
}

}  // namespace lumivex
