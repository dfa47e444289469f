#include "grab/download/download_resources.h"

#include "grab/download/download_plan.h"
#include "grab/download/download_report.h"
#include "grab/download/resource_fetches.h"
#include "grab/download/run_cut_off.h"
#include "grab/names/address_key.h"
#include "grab/names/address.h"
#include "grab/save_locations.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

constexpr std::array kPassHeaders = {
    "开始下载CSS文件",         "开始下载JS文件",         "开始下载IMG图片",
    "开始下载网页内CSS背景图片", "开始下载网页内SWF文件",   "开始下载其他资源",
    "开始下载CSS文件内背景图片",
};

class Passes {
 public:
  Passes(RunControls& controls, FetchSession& session, const SaveLocations& locations,
         const RunOptions& options, RunRecord& record, RunCutOff* cutOff)
      : controls_(controls),
        locations_(locations),
        dataPath_(DataPath(locations)),
        options_(options),
        record_(record),
        fetches_(session, dataPath_, ResourceSettings(options), options.jobs > 1),
        cutOff_(cutOff) {}

  void Plan(const SavedDocument& page) {
    for (const ReferenceSite& site : page.sites) {
      const PlannedFetch* fetch = plan_.Add(site, Text::FromBytesUpToZero(site.written), page.base);
      if (fetch) fetches_.Request(fetch->key, fetch->url);
    }
  }

  void Reserve(const std::string& key) { plan_.Reserve(key); }

  void Run() {
    for (std::size_t p = 0; p < kFetchPasses.size(); ++p) {
      AppendStatus(controls_, kPassHeaders[p]);
      // The stylesheet pass grows while it runs: each saved stylesheet adds its imports.
      std::vector<PlannedFetch>& list = plan_.ListOf(kFetchPasses[p]);
      for (std::size_t i = 0; i < list.size(); ++i) {
        const PlannedFetch fetch = list[i];
        Consume(fetch);
      }
    }
    if (notFetched_ > 0) AppendStatus(controls_, CutOffLine(cutOff_->reason(), cutOff_->timeout(), notFetched_));
  }

 private:
  static FetchSettings ResourceSettings(const RunOptions& options) {
    FetchSettings settings = options.fetch;
    settings.deadline = options.resourceDeadline;
    return settings;
  }

  // Reports one planned fetch, in its turn, and keeps what it brought.
  void Consume(const PlannedFetch& fetch) {
    Text reason = kTooMuchData;
    FetchedFile fetched;
    if (CutOff()) {
      // What came whole before the cut-off is kept; the rest is not fetched.
      fetched = fetches_.TakeIfFinished(fetch.key);
      if (!fetched.Succeeded()) return NotFetched();
      reason = "";
    } else if (!overBudget_) {
      fetched = fetches_.Await(fetch.key, fetch.url);
      reason = FailureReason(fetched);
      if (fetched.error == FetchError::Cancelled && CutOff()) return NotFetched();
    }
    if (reason.empty() && record_.bytesSaved + fetched.size > options_.runByteBudget) {
      // Past the run's budget nothing more is fetched.
      overBudget_ = true;
      fetches_.CancelAll();
      reason = kTooMuchData;
    }
    const Text path = ConcatText(dataPath_, fetch.localName);
    if (reason.empty() && !CommitTemporaryFile(fetched.temporaryPath, path)) reason = kCannotWrite;
    if (!reason.empty() && !fetched.temporaryPath.empty()) DiscardTemporaryFile(fetched.temporaryPath);

    AppendStatus(controls_, DownloadLine(fetch.reference, reason));
    if (!reason.empty()) {
      ++record_.failures;
      return;
    }
    ++record_.savedFiles;
    record_.bytesSaved += fetched.size;
    record_.entryList.Append(fetch.reference);
    record_.outcomes[fetch.key] = {true, ConcatText(LinkPath(locations_.dataFolderName), fetch.localName),
                                   fetch.localName};
    if (fetch.pass == Pass::Stylesheets) AddStylesheet(fetch, path, fetched.finalUrl);
  }

  // Once a stop or the run's time ends the fetching: everything queued is
  // cancelled, and from then on nothing is started or waited for.
  bool CutOff() {
    if (cutOff_ == nullptr || !cutOff_->Due()) return false;
    if (!cutOffSeen_) {
      cutOffSeen_ = true;
      fetches_.CancelAll();
    }
    return true;
  }

  // A reference the cut-off left unfetched: counted as a failure, reported
  // with the others in one line after the passes.
  void NotFetched() {
    ++record_.failures;
    ++notFetched_;
  }

  // A saved stylesheet is read back from disk, its imports join the
  // stylesheet pass and its backgrounds the last stage; its references are
  // kept for rewriting.
  void AddStylesheet(const PlannedFetch& fetch, const Text& path, const Text& finalUrl) {
    record_.stylesheetList.Append(fetch.reference);
    SavedDocument stylesheet;
    stylesheet.path = path;
    stylesheet.address = finalUrl.empty() ? fetch.url : finalUrl;
    stylesheet.base = PageBaseFor(DeriveSiteRoot(stylesheet.address), stylesheet.address);
    const std::string text = ReadWholeFile(path).Release();
    stylesheet.sites = CollectStylesheetReferences(text, ScanContext{options_.scanPauseMs, options_.stopRequested});
    for (const ReferenceSite& site : stylesheet.sites) {
      const PlannedFetch* found =
          plan_.Add(site, ReportedFromStylesheet(fetch.reference, site.written), stylesheet.base);
      if (found && !cutOffSeen_) fetches_.Request(found->key, found->url);
    }
    record_.stylesheets.push_back(std::move(stylesheet));
  }

  RunControls& controls_;
  const SaveLocations& locations_;
  Text dataPath_;
  const RunOptions& options_;
  RunRecord& record_;
  ResourceFetches fetches_;
  DownloadPlan plan_;
  bool overBudget_ = false;
  RunCutOff* cutOff_;
  bool cutOffSeen_ = false;
  int notFetched_ = 0;
};

// Links to the page itself, as asked for or as it answered, lead to the saved page.
void RecordThePageItself(const SavedDocument& page, const Text& pageAddress, RunRecord& record,
                         Passes& passes) {
  const Text fileName = RightPart(page.path, TextLength(page.path) - FindLastText(page.path, "/", true));
  for (const Text& address : {pageAddress, page.address}) {
    const std::string key = AddressKey(address.view());
    record.outcomes[key] = {true, LinkPath(fileName), ConcatText("../", LinkPath(fileName))};
    passes.Reserve(key);
  }
}

}  // namespace

void DownloadResources(RunControls& controls, FetchSession& session, const SavedDocument& page,
                       const Text& pageAddress, const SaveLocations& locations, const RunOptions& options, RunRecord& record,
                       RunCutOff* cutOff) {
  const Text dataPath = DataPath(locations);
  if (!IsRealFolder(dataPath)) CreateFolder(dataPath);
  if (!IsRealFolder(dataPath)) {
    AppendStatus(controls, ConcatText("数据保存地址不是可用的文件夹，未保存任何资源：", dataPath));
    return;
  }

  Passes passes(controls, session, locations, options, record, cutOff);
  RecordThePageItself(page, pageAddress, record, passes);
  passes.Plan(page);
  passes.Run();
}

}  // namespace lumivex
