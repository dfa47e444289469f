#include "grab/run_driver.h"

#include "grab/download/download_resources.h"
#include "grab/download/list_files.h"
#include "grab/download/main_page.h"
#include "grab/modules/module_graph.h"
#include "grab/modules/module_page.h"
#include "grab/names/address.h"
#include "grab/offline_check.h"
#include "grab/rewrite/rewrite.h"
#include "grab/save_locations.h"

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

// "离线检查：本地 L 个，缺失 X 个，网络 K 个"
Text OfflineCheckLine(const OfflineCheck& check) {
  return ConcatText(ConcatText("离线检查：本地 ", CountText(check.local), " 个，缺失 "),
                    ConcatText(CountText(check.missing.size()), " 个，网络 ", CountText(check.network.size())),
                    " 个");
}

// "共保存 N 个文件，失败 M 个；主页面：<path>" or "主页面未保存：<reason>"
Text SummaryLine(const RunOutcome& outcome) {
  if (!outcome.mainPageSaved) return ConcatText("主页面未保存：", outcome.pageFailure);
  return ConcatText(ConcatText("共保存 ", CountText(outcome.savedFiles), " 个文件，失败 "),
                    ConcatText(CountText(outcome.failures), " 个；主页面：", outcome.mainPagePath));
}

std::vector<Text> PathsOf(const std::vector<SavedDocument>& documents) {
  std::vector<Text> paths;
  for (const SavedDocument& document : documents) paths.push_back(document.path);
  return paths;
}

// Everything after the page was saved: the resources, the links, the check.
void CopyResources(RunControls& controls, FetchSession& session, MainPage& page,
                   const Text& pageAddress, const Text& siteRoot, const SaveLocations& locations,
                   const RunOptions& options, RunRecord& record, RunOutcome& outcome) {
  SavedDocument document;
  document.path = outcome.mainPagePath;
  document.address = page.finalUrl.empty() ? pageAddress : page.finalUrl;
  document.base = PageBaseFor(siteRoot, document.address);
  document.isPage = true;
  document.sites = CollectPageReferences(ScanPage(page.bytes), ScanContext{options.scanPauseMs});
  CollectInlineModules(page.bytes, document.base, document.sites, record.modules);

  DownloadResources(controls, session, document, pageAddress, locations, options, record);
  RewriteLinks(controls, document, page.bytes, record, options.fetch.maxBodyBytes);
  FinishModulePage(controls, document, record, options.moduleInlining, options.fetch.maxBodyBytes);
  // The check reads the copy back: what the run held of the page goes first.
  std::string().swap(page.bytes);
  Sites().swap(document.sites);

  if (options.beforeOfflineCheck) options.beforeOfflineCheck();
  outcome.offline = CheckCopy(outcome.mainPagePath, PathsOf(record.stylesheets));
  AppendStatus(controls, OfflineCheckLine(outcome.offline));
}

void Finish(RunControls& controls, JobState& job, const RunOutcome& outcome) {
  AppendStatus(controls, SummaryLine(outcome));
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

  // One session for the whole run: one DNS cache, one TLS session cache.
  FetchSession session(FetchLimits{options.jobs, options.jobsPerHost});
  MainPage page = DownloadMainPage(controls, session, pageAddress, outcome.mainPagePath, locations, options);
  RunRecord record;
  outcome.mainPageSaved = page.saved;
  outcome.pageFailure = page.failure;
  if (page.saved) {
    record.savedFiles = 1;
    record.bytesSaved = page.bytes.size();
    CopyResources(controls, session, page, pageAddress, job.siteRoot, locations, options, record, outcome);
  } else {
    record.failures = 1;
  }
  outcome.savedFiles = record.savedFiles;
  outcome.failures = record.failures;
  WriteListFiles(record);
  Finish(controls, job, outcome);
  return outcome;
}

}  // namespace lumivex
