#include "grab/download/download_resources.h"

#include "grab/download/download_plan.h"
#include "grab/download/download_report.h"
#include "grab/download/resource_fetches.h"
#include "grab/modules/module_graph.h"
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
         const RunOptions& options, RunRecord& record)
      : controls_(controls),
        locations_(locations),
        dataPath_(DataPath(locations)),
        options_(options),
        record_(record),
        fetches_(session, dataPath_, ResourceSettings(options), options.jobs > 1) {}

  void Plan(const SavedDocument& page) {
    for (const ReferenceSite& site : page.sites) {
      MarkModule(site, page.base, record_.modules);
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
  }

  // The strings of saved modules that name files, each looked for where the
  // module's code may mean it; the first that exists is saved. A guess that
  // does not exist is no failure and says nothing.
  void FindModuleFiles(const PageBase& page) {
    const std::vector<FileGuess> guesses = ModuleFileGuesses(record_.modules, page);
    for (const FileGuess& guess : guesses) {
      const std::string first = AddressKey(guess.candidates.front().view());
      if (!guess.savedModuleOnly && !plan_.Knows(first)) fetches_.Request(first, guess.candidates.front());
    }
    for (const FileGuess& guess : guesses) {
      for (const Text& candidate : guess.candidates) {
        const std::string key = AddressKey(candidate.view());
        if (guess.savedModuleOnly && !record_.modules.keys.contains(key)) continue;
        if (plan_.Knows(key)) {
          const auto known = record_.outcomes.find(key);
          if (known == record_.outcomes.end() || !known->second.saved) continue;
        } else if (guess.savedModuleOnly || !SaveGuess(key, candidate, guess.reported)) {
          continue;
        }
        record_.modules.files.push_back({guess.module, guess.string, key});
        break;
      }
    }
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
    if (!overBudget_) {
      fetched = fetches_.Await(fetch.key, fetch.url);
      reason = FailureReason(fetched);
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
      if (record_.modules.keys.contains(fetch.key)) ++record_.modules.limits.unsaved;
      return;
    }
    ++record_.savedFiles;
    record_.bytesSaved += fetched.size;
    record_.entryList.Append(fetch.reference);
    record_.outcomes[fetch.key] = {true, ConcatText(LinkPath(locations_.dataFolderName), fetch.localName),
                                   fetch.localName};
    if (fetch.pass == Pass::Stylesheets) AddStylesheet(fetch, path, fetched.finalUrl);
    if (fetch.pass != Pass::Stylesheets && record_.modules.keys.contains(fetch.key)) {
      AddModule(fetch, path, fetched.finalUrl);
    }
  }

  bool SaveGuess(const std::string& key, const Text& url, const Text& reported) {
    plan_.Reserve(key);
    if (overBudget_) return false;
    FetchedFile fetched = fetches_.Await(key, url);
    // A guess that does not exist takes no name from the files that do.
    bool saved = FailureReason(fetched).empty() && record_.bytesSaved + fetched.size <= options_.runByteBudget;
    const Text localName = saved ? plan_.NameFor(key, url) : Text();
    const Text path = ConcatText(dataPath_, localName);
    if (saved) saved = CommitTemporaryFile(fetched.temporaryPath, path);
    if (!saved) {
      if (!fetched.temporaryPath.empty()) DiscardTemporaryFile(fetched.temporaryPath);
      return false;
    }
    AppendStatus(controls_, DownloadLine(reported, ""));
    ++record_.savedFiles;
    record_.bytesSaved += fetched.size;
    record_.entryList.Append(reported);
    record_.outcomes[key] = {true, ConcatText(LinkPath(locations_.dataFolderName), localName), localName};
    return true;
  }

  // A saved module is read back from disk; its imports join the pass it
  // was saved in (the scripts pass), each resolved against its own address.
  void AddModule(const PlannedFetch& fetch, const Text& path, const Text& finalUrl) {
    for (const ModuleImport& found : ReadSavedModule(fetch.key, fetch.url, finalUrl, fetch.localName, path,
                                                     fetch.pass, record_.modules)) {
      // "./x.js" of "js/main.js" is reported as "js/x.js".
      const std::string_view specifier = std::string_view(found.specifier).starts_with("./")
                                             ? std::string_view(found.specifier).substr(2)
                                             : std::string_view(found.specifier);
      const Text reported = IsAddressSpecifier(found.specifier)
                                ? ReportedFromStylesheet(fetch.reference, std::string(specifier))
                                : Text::FromBytesUpToZero(found.specifier);
      const PlannedFetch* next = plan_.Add(found.site, reported, found.base);
      if (next) fetches_.Request(next->key, next->url);
      if (!next) ReadAgainAsModule(found, reported, fetch.pass);
    }
  }

  // An address saved before the run knew it as a module (a classic script
  // that a module imports too) is read as a module now.
  void ReadAgainAsModule(const ModuleImport& found, const Text& reported, Pass pass) {
    const Text url = Text::FromBytesUpToZero(
        SplitFragment(ResolveUrl(Text::FromBytesUpToZero(found.site.written), found.base).view()).address);
    const std::string key = AddressKey(url.view());
    const auto outcome = record_.outcomes.find(key);
    if (outcome == record_.outcomes.end() || !outcome->second.saved || record_.modules.savedIndex.contains(key) ||
        !outcome->second.linkFromPage.view().starts_with(LinkPath(locations_.dataFolderName).view())) {
      return;
    }
    PlannedFetch fetch;
    fetch.reference = reported;
    fetch.url = url;
    fetch.key = key;
    fetch.localName = outcome->second.linkFromStylesheet;
    fetch.pass = pass;
    AddModule(fetch, ConcatText(dataPath_, fetch.localName), url);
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
    stylesheet.sites = CollectStylesheetReferences(text, ScanContext{options_.scanPauseMs});
    for (const ReferenceSite& site : stylesheet.sites) {
      const PlannedFetch* found =
          plan_.Add(site, ReportedFromStylesheet(fetch.reference, site.written), stylesheet.base);
      if (found) fetches_.Request(found->key, found->url);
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
                       const Text& pageAddress, const SaveLocations& locations, const RunOptions& options, RunRecord& record) {
  const Text dataPath = DataPath(locations);
  if (!IsRealFolder(dataPath)) CreateFolder(dataPath);
  if (!IsRealFolder(dataPath)) {
    AppendStatus(controls, ConcatText("数据保存地址不是可用的文件夹，未保存任何资源：", dataPath));
    return;
  }

  Passes passes(controls, session, locations, options, record);
  RecordThePageItself(page, pageAddress, record, passes);
  passes.Plan(page);
  passes.Run();
  passes.FindModuleFiles(page.base);
}

}  // namespace lumivex
