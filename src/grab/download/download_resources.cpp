#include "grab/download/download_resources.h"

#include "grab/download/download_plan.h"
#include "grab/download/download_report.h"
#include "grab/download/framed_documents.h"
#include "grab/download/resource_fetches.h"
#include "grab/download/shown_reference.h"
#include "grab/modules/module_graph.h"
#include "grab/names/address_key.h"
#include "grab/names/address.h"
#include "grab/run/save_locations.h"
#include "grab/run/status_texts.h"
#include "grab/scan/charset.h"
#include "primitives/fetch/url_encoding.h"
#include "primitives/files/files.h"

namespace lumivex {
namespace {

constexpr std::array kPassHeaders = {
    status::kStylesheetsHeader,    status::kScriptsHeader,      status::kImagesHeader,
    status::kPageBackgroundsHeader, status::kFlashMoviesHeader, status::kOtherResourcesHeader,
    status::kStylesheetBackgroundsHeader,
};

Pass PassOfRuntime(RuntimeKind kind);

class Passes {
 public:
  explicit Passes(Run& run)
      : run_(run),
        controls_(*run.controls),
        dataPath_(DataPath(run.saveTo)),
        options_(run.options),
        record_(run.record),
        fetches_(run.session, dataPath_, ResourceSettings(run.options), run.options.jobs > 1) {}

  // The page's sites are held already: what it adds to the record is a
  // planned fetch for each new address.
  void Plan(const SavedDocument& page) {
    pageCharset_ = page.base.charset;
    for (const ReferenceSite& site : page.sites) {
      if (!WithinBound()) break;
      MarkModule(site, page.base, record_.modules);
      const PlannedFetch* fetch = plan_.Add(site, Text::FromBytesUpToZero(site.written), page.base);
      if (!fetch) continue;
      ++recorded_;
      Request(*fetch);
    }
    record_.Changed();
  }

  // Nothing more is fetched for `reason`, unless an earlier reason stands.
  void CutOff(CutOffReason reason) {
    run_.cutOff.CutOff(reason);
    CutOffDue();
  }

  void Reserve(const std::string& key) { plan_.Reserve(key); }

  void FetchFramedDocuments(const SavedDocument& page) { DownloadFramedDocuments(run_, fetches_, plan_, page); }

  // A framed document's references join the page's passes; relative ones are
  // reported from its folder, as a stylesheet's are. They are read again from
  // its file and let go once planned.
  void PlanFramed(const SavedDocument& document) {
    for (const ReferenceSite& site : FramedDocumentSites(document)) {
      if (!WithinBound()) break;
      const PlannedFetch* fetch =
          plan_.Add(site, ReportedFromStylesheet(document.reference, site.written), document.base);
      if (!fetch) continue;
      ++recorded_;
      Request(*fetch);
    }
    record_.Changed();
  }

  void FetchInPassOrder() {
    for (std::size_t p = 0; p < kFetchPasses.size(); ++p) {
      AppendStatus(controls_, kPassHeaders[p]);
      // The stylesheet pass grows while it runs: each saved stylesheet adds its imports.
      ConsumeFrom(plan_.ListOf(kFetchPasses[p]), 0);
    }
    if (notFetched_ > 0) AppendStatus(controls_, CutOffLine(run_.cutOff.reason(), run_.cutOff.timeout(), notFetched_));
    reportedNotFetched_ = notFetched_;
  }

  // One more pass for what the page asked for while it ran: each address not
  // yet known is fetched, reported, named and budgeted as the passes' are.
  // A stylesheet among them is read for its own references, which are
  // fetched in this pass too.
  void FetchRuntimeRequests(const std::vector<RuntimeRequest>& requests) {
    AppendStatus(controls_, status::kRuntimeResourcesHeader);
    std::array<std::size_t, kFetchPasses.size()> planned{};
    for (std::size_t p = 0; p < kFetchPasses.size(); ++p) planned[p] = plan_.ListOf(kFetchPasses[p]).size();
    for (const RuntimeRequest& request : requests) {
      if (!WithinBound()) break;
      const PlannedFetch* fetch = plan_.AddRuntime(request.url, PassOfRuntime(request.kind));
      if (!fetch) continue;
      ++recorded_;
      Request(*fetch);
    }
    ConsumeFrom(plan_.RuntimeList(), 0);
    // What the stylesheets among them named, in pass order.
    for (std::size_t p = 0; p < kFetchPasses.size(); ++p) ConsumeFrom(plan_.ListOf(kFetchPasses[p]), planned[p]);
    for (const RuntimeRequest& request : requests) {
      if (request.kind == RuntimeKind::Data) record_.runtime.dataKeys.insert(AddressKey(request.url.view()));
    }
    record_.runtime.discovered = true;
    if (notFetched_ > reportedNotFetched_) {
      AppendStatus(controls_, CutOffLine(run_.cutOff.reason(), run_.cutOff.timeout(), notFetched_ - reportedNotFetched_));
    }
  }

  // The strings of saved modules that name files, each looked for where the
  // module's code may mean it; the first that exists is saved. A guess that
  // does not exist is no failure and says nothing.
  void FindModuleFiles(const PageBase& page) {
    if (CutOffDue()) return;  // the run fetches nothing more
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

  // A planned fetch counts towards the progress's total whether or not it
  // still starts.
  void Request(const PlannedFetch& fetch) {
    record_.RecordPlanned();
    if (!CutOffDue()) fetches_.Request(fetch.key, fetch.url);
  }

  // Whether the run's cut-off is due. The first time it is, the fetches end
  // as its reason asks: after a stop or the run's time what is queued is
  // cancelled and what had come whole is still kept; for any other reason
  // what is in flight is abandoned too.
  bool CutOffDue() {
    const CutOffReason reason = run_.cutOff.Check();
    if (reason == CutOffReason::none) return false;
    if (!fetchesEnded_) {
      fetchesEnded_ = true;
      if (KeepsWhatCameWhole(reason)) {
        fetches_.CancelUnfinished();
      } else {
        fetches_.CancelAll();
      }
    }
    return true;
  }

  // A reference a stop or the timeout left unfetched: counted as a failure,
  // reported with the others in one line after the passes.
  void NotFetched() {
    record_.RecordNotFetched();
    ++notFetched_;
  }

  // Whether the record may grow by one more reference. At the run's bound
  // "引用过多" is said once, as a failure, and the run is cut off; the planned
  // fetches it leaves are counted as failures without a line each. Once said,
  // `recorded_` stands one past the bound.
  bool WithinBound() {
    if (recorded_ < options_.maxPendingReferences) return true;
    if (recorded_ == options_.maxPendingReferences) {
      AppendStatus(controls_, ConcatText(ConcatText(status::kTooManyReferences, status::kReferencesRecorded,
                                                    NumberToText(static_cast<double>(recorded_))),
                                         status::kReferencesDropped));
      record_.RecordNotFetched();
      ++recorded_;
      CutOff(CutOffReason::tooManyReferences);
    }
    return false;
  }

  // Reports the planned fetches of `list` from `from` on, in order; the list
  // may grow while it is read (a saved stylesheet adds what it names).
  void ConsumeFrom(std::vector<PlannedFetch>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i) {
      const PlannedFetch fetch = list[i];
      Consume(fetch);
      record_.Changed();
    }
  }

  // Reports one planned fetch, in its turn, and keeps what it brought.
  void Consume(const PlannedFetch& fetch) {
    const CutOffReason cutOff = CutOffDue() ? run_.cutOff.reason() : CutOffReason::none;
    if (cutOff == CutOffReason::tooManyReferences) return record_.RecordNotFetched();
    Text reason;
    FetchedFile fetched;
    if (KeepsWhatCameWhole(cutOff)) {
      // What came whole before the stop or the timeout is kept; the rest is not fetched.
      fetched = fetches_.TakeIfFinished(fetch.key);
      if (!fetched.Succeeded()) return NotFetched();
    } else if (cutOff != CutOffReason::none) {
      reason = CutOffWord(cutOff);
    } else {
      fetched = fetches_.Await(fetch.key, fetch.url);
      reason = FailureReason(fetched);
      if (fetched.error == FetchError::Cancelled && CutOffDue() && KeepsWhatCameWhole(run_.cutOff.reason())) {
        return NotFetched();
      }
      // A write past the run's budget, by this fetch or one ahead of it.
      if (fetches_.OverBudget()) CutOff(CutOffReason::overBudget);
    }
    if (reason.empty() && PastBudget(run_, fetched.size)) {
      // Past the run's budget nothing more is fetched.
      CutOff(CutOffReason::overBudget);
      reason = status::kTooMuchData;
    }
    const Text path = ConcatText(dataPath_, fetch.localName);
    const bool fetchedWhole = reason.empty();
    reason = KeepFetchedFile(fetched, reason, path);
    // A body that could not be written, or kept once whole: the copy lacks a file it should have.
    if (fetched.error == FetchError::CannotWrite || (fetchedWhole && !reason.empty())) record_.RecordWriteFailure();

    if (!reason.empty() && fetch.guess) {
      AppendStatus(controls_, GuessNotFoundLine(fetch.reference, reason));
      return;
    }
    AppendStatus(controls_, DownloadLine(fetch.reference, reason));
    if (!reason.empty()) {
      record_.RecordFailed(fetch.url, reason);
      if (record_.modules.keys.contains(fetch.key)) ++record_.modules.limits.unsaved;
      return;
    }
    record_.RecordSaved(fetch.key, fetch.reference, fetched.size, run_.saveTo.dataFolderName, fetch.localName);
    if (fetch.pass == Pass::Stylesheets) AddStylesheet(fetch, path, fetched);
    if (fetch.pass != Pass::Stylesheets && record_.modules.keys.contains(fetch.key)) {
      AddModule(fetch, path, fetched.finalUrl);
    }
  }

  bool SaveGuess(const std::string& key, const Text& url, const Text& reported) {
    plan_.Reserve(key);
    if (CutOffDue()) return false;
    FetchedFile fetched = fetches_.Await(key, url);
    // A guess that does not exist takes no name from the files that do.
    Text reason = FailureReason(fetched);
    if (reason.empty() && PastBudget(run_, fetched.size)) reason = status::kTooMuchData;
    const Text localName = reason.empty() ? plan_.NameFor(key, url) : Text();
    if (!KeepFetchedFile(fetched, reason, ConcatText(dataPath_, localName)).empty()) return false;
    AppendStatus(controls_, DownloadLine(reported, ""));
    record_.RecordSaved(key, reported, fetched.size, run_.saveTo.dataFolderName, localName);
    record_.Changed();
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
      if (!WithinBound()) break;
      const PlannedFetch* next = plan_.Add(found.site, reported, found.base);
      if (next) {
        ++recorded_;
        Request(*next);
      } else {
        ReadAgainAsModule(found, reported, fetch.pass);
      }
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
        !outcome->second.linkFromPage.view().starts_with(LinkPath(run_.saveTo.dataFolderName).view())) {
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
  void AddStylesheet(const PlannedFetch& fetch, const Text& path, const FetchedFile& fetched) {
    SavedDocument stylesheet;
    stylesheet.path = path;
    stylesheet.address = fetched.finalUrl.empty() ? fetch.url : fetched.finalUrl;
    stylesheet.base = PageBaseFor(DeriveSiteRoot(stylesheet.address), stylesheet.address);
    const std::string text = ReadWholeFile(path).Release();
    // Its text and the queries of its addresses are in its own charset, as browsers read it.
    const ChosenCharset charset = ChooseStylesheetCharset(text, fetched.contentType, pageCharset_);
    stylesheet.base.charset = charset.charset;
    stylesheet.charsetFromHeader = StylesheetCopyMustDeclare(text, charset, pageCharset_);
    stylesheet.sites = CollectStylesheetReferences(
        text, ScanContext{.pauseMs = options_.scanPauseMs,
                          .charset = stylesheet.base.charset,
                          .pausesOver = options_.stopRequested});
    // Its sites are kept whole even past the bound, so it is rewritten
    // consistently; only those within the bound are planned.
    for (const ReferenceSite& site : stylesheet.sites) {
      if (!WithinBound()) break;
      ++recorded_;
      const PlannedFetch* found =
          plan_.Add(site, ShownFromStylesheet(fetch, site.written), stylesheet.base, /*namedByStylesheet=*/true);
      if (found) Request(*found);
    }
    record_.RecordStylesheetSaved(fetch.reference, std::move(stylesheet));
  }

  Run& run_;
  RunControls& controls_;
  Text dataPath_;
  const RunOptions& options_;
  RunRecord& record_;
  ResourceFetches fetches_;
  DownloadPlan plan_;
  Charset pageCharset_ = Charset::Utf8;
  std::size_t recorded_ = 0;  // the page's planned fetches and the saved stylesheets' sites
  bool fetchesEnded_ = false;  // the fetches were ended for the cut-off
  int notFetched_ = 0;
  int reportedNotFetched_ = 0;  // said already, after the passes
};

// The pass whose handling a request of the running page gets: a stylesheet
// is read for its references, a script may be a module; the rest are files.
Pass PassOfRuntime(RuntimeKind kind) {
  switch (kind) {
    case RuntimeKind::Stylesheet: return Pass::Stylesheets;
    case RuntimeKind::Script: return Pass::Scripts;
    case RuntimeKind::Image: return Pass::Images;
    default: return Pass::Others;
  }
}

// Links to the page itself, as asked for or as it answered, lead to the saved page.
void RecordThePageItself(const SavedDocument& page, const Text& pageAddress, RunRecord& record,
                         Passes& passes) {
  const Text fileName = RightPart(page.path, TextLength(page.path) - FindLastText(page.path, "/", true));
  for (const Text& address : {pageAddress, page.address}) {
    // Spelled as references resolve: a typed address may hold spaces or characters beyond ASCII.
    const std::string key = AddressKey(EncodeAddress(address.view(), Charset::Utf8));
    record.outcomes[key] = {true, LinkPath(fileName), ConcatText("../", LinkPath(fileName))};
    passes.Reserve(key);
  }
}

}  // namespace

void DownloadResources(Run& run, const SavedDocument& page, const RuntimeDiscovery& discover) {
  const Text dataPath = DataPath(run.saveTo);
  if (!IsRealFolder(dataPath)) CreateFolder(dataPath);
  Passes passes(run);
  // A data folder that cannot hold files gets no framed documents either:
  // nothing is fetched into it or through it, and each resource is reported
  // as not written.
  const bool canWrite = IsRealFolder(dataPath);
  if (!canWrite) {
    AppendStatus(*run.controls, ConcatText(status::kDataFolderUnusable, dataPath));
    passes.CutOff(CutOffReason::cannotWrite);
  }
  RecordThePageItself(page, run.pageAddress, run.record, passes);
  if (canWrite) {
    passes.FetchFramedDocuments(page);
  } else {
    AppendStatus(*run.controls, status::kFramedDocumentsHeader);
  }
  passes.Plan(page);
  for (const SavedDocument& document : run.record.documents) passes.PlanFramed(document);
  passes.FetchInPassOrder();
  passes.FindModuleFiles(page.base);
  if (!discover || run.cutOff.Due()) return;
  const std::optional<std::vector<RuntimeRequest>> requests = discover();
  if (requests && !run.cutOff.Due()) passes.FetchRuntimeRequests(*requests);
}

}  // namespace lumivex
