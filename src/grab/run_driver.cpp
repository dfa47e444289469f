#include "grab/run_driver.h"

#include "grab/commit/copy_commit.h"
#include "grab/commit/final_path_controls.h"
#include "grab/download/download_report.h"
#include "grab/download/download_resources.h"
#include "grab/download/list_files.h"
#include "grab/download/main_page.h"
#include "grab/run/failure_list.h"
#include "grab/modules/module_graph.h"
#include "grab/modules/module_page.h"
#include "grab/names/address.h"
#include "grab/offline_check.h"
#include "grab/run/progress_report.h"
#include "grab/rewrite/rewrite.h"
#include "grab/run/save_locations.h"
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
  return ConcatText(ConcatText("离线检查：本地 ", CountText(check.local), " 个，缺失 "),
                    ConcatText(CountText(check.missing.size()), " 个，网络资源 ", CountText(check.network.size())),
                    ConcatText(" 个，外部链接 ", CountText(check.links.size()), " 个"));
}

// "共保存 N 个文件，失败 M 个；主页面：<path>" or "主页面未保存：<reason>"
Text SummaryLine(const RunOutcome& outcome) {
  if (!outcome.mainPageSaved) return ConcatText("主页面未保存：", outcome.pageFailure);
  return ConcatText(ConcatText("共保存 ", CountText(outcome.savedFiles), " 个文件，失败 "),
                    ConcatText(CountText(outcome.failures), " 个；主页面：", outcome.mainPagePath));
}

// Where the saved stylesheets lie once the copy is in place.
std::vector<Text> FinalPathsOf(const std::vector<SavedDocument>& documents, const CopyCommit& commit) {
  std::vector<Text> paths;
  for (const SavedDocument& document : documents) paths.push_back(commit.FinalPathOf(document.path));
  return paths;
}

// Everything after the page was saved: the resources and the links, written
// under the staging folder, the move into place, and the check of the copy in
// its place.
void CopyResources(RunControls& controls, FetchSession& session, MainPage& page,
                   const Text& pageAddress, const Text& siteRoot, CopyCommit& commit, RunCutOff& cutOff,
                   const RunOptions& options, RunRecord& record, RunOutcome& outcome) {
  SavedDocument document;
  document.path = commit.StagedPagePath();
  document.address = page.finalUrl.empty() ? pageAddress : page.finalUrl;
  document.base = DocumentBaseFor(page.bytes, siteRoot, document.address);
  document.isPage = true;
  document.sites = CollectPageReferences(
      ScanPage(page.bytes), ScanContext{.pauseMs = options.scanPauseMs,
                                        .charset = document.base.charset,
                                        .pausesOver = options.stopRequested});
  CollectInlineModules(page.bytes, document.base, document.sites, record.modules);

  // A data folder that cannot be replaced (a file or a symbolic link in its
  // place) is given as it is: nothing is fetched and each resource fails.
  const SaveLocations& resourceLocations =
      commit.DataFolderReplaceable() ? commit.StagedLocations() : DeriveSaveLocations(outcome.mainPagePath);
  DownloadResources(controls, session, document, pageAddress, resourceLocations, options, record, &cutOff);
  FinalPathControls shownFinal(controls, commit.StagingFolder(), DeriveSaveLocations(outcome.mainPagePath).pageFolder);
  RewriteLinks(shownFinal, document, page.bytes, record, options.fetch.maxBodyBytes);
  FinishModulePage(shownFinal, document, record, options.moduleInlining, options.fetch.maxBodyBytes);
  // The check reads the copy back: what the run held of the page goes first.
  std::string().swap(page.bytes);
  Sites().swap(document.sites);
  for (SavedDocument& framed : record.documents) Sites().swap(framed.sites);

  if (!commit.Commit()) {
    // The older copy is back in place; nothing of this run is.
    outcome.mainPageSaved = false;
    outcome.pageFailure = kCannotWrite;
    record.savedFiles = 0;
    ++record.failures;
    return;
  }
  if (options.beforeOfflineCheck) options.beforeOfflineCheck();
  outcome.offline = CheckCopy(outcome.mainPagePath, FinalPathsOf(record.stylesheets, commit),
                              FinalPathsOf(record.documents, commit));
  AppendStatus(controls, OfflineCheckLine(outcome.offline));
  // Stopped, timed out or failed resources stay on the network.
  if (record.failures > 0) AppendStatus(controls, IncompleteCopyLine(record.failures));
}

void Finish(RunControls& controls, JobState& job, const RunOutcome& outcome) {
  // A stopped run says so first: its copy is consistent but not whole.
  AppendStatus(controls, outcome.stopped ? ConcatText("已停止：", SummaryLine(outcome)) : SummaryLine(outcome));
  // A page not saved is the one failure, and the summary says why already.
  if (outcome.mainPageSaved) {
    for (const Text& line : FailureListLines(outcome.failedList)) AppendStatus(controls, line);
  }
  job.hasRunBefore = true;
  controls.AppendStatusText("运行完成！");
  controls.SetPageAddressReadOnly(false);
}

}  // namespace

RunOutcome RunGrab(RunControls& controls, JobState& job, const RunOptions& options) {
  RunOutcome outcome;
  if (job.hasRunBefore && !ResetForNextRun(controls, job)) {
    outcome.pageFailure = "未指定默认保存地址";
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

  if (!options.fetch.verifyPeer) AppendStatus(controls, "注意：本次运行不校验 HTTPS 证书");
  // A stop or the end of the run's time ends the fetching; the copy is then
  // finished from what was saved.
  RunCutOff cutOff(options);
  // The copy is built beside its place and moved into place at the end, so
  // an older copy stays whole until then and a killed run leaves it so.
  CopyCommit commit(outcome.mainPagePath, locations);
  commit.Begin();

  // One session for the whole run: one DNS cache, one TLS session cache.
  FetchSession session(FetchLimits{options.jobs, options.jobsPerHost});
  session.SetInterruption([&cutOff] { return cutOff.Due(); });
  // Every byte the run writes to its temporary files, the page's included,
  // counts against its budget, whether the file is kept or not.
  session.LimitWrittenBytes(options.runByteBudget);
  RunRecord record;
  ProgressReport progress(controls, record, session, options.progressInterval);
  session.SetProgressListener([&progress] { progress.Update(); });
  record.changed = [&progress] { progress.Update(); };
  progress.Update();
  MainPage page = DownloadMainPage(controls, session, pageAddress, commit.StagedPagePath(),
                                   commit.StagedLocations(), options, &cutOff);
  outcome.mainPageSaved = page.saved;
  outcome.pageFailure = page.failure;
  if (page.saved) {
    record.savedFiles = 1;
    record.bytesSaved = page.bytes.size();
    record.Changed();
    CopyResources(controls, session, page, pageAddress, job.siteRoot, commit, cutOff, options, record, outcome);
  } else {
    record.failures = 1;
    record.failedList.push_back({pageAddress, page.failure});
  }
  outcome.stopped = options.stopRequested != nullptr && options.stopRequested->load();
  outcome.savedFiles = record.savedFiles;
  outcome.failures = record.failures;
  outcome.failedList = record.failedList;
  WriteListFiles(record);
  progress.Finish();
  Finish(controls, job, outcome);
  return outcome;
}

}  // namespace lumivex
