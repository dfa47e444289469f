#include "grab/download/download_resources.h"

#include <vector>

#include "grab/scan/collectors.h"
#include "grab/download/download_report.h"
#include "grab/download/list_files.h"
#include "grab/run_controls.h"
#include "grab/save_locations.h"
#include "primitives/files.h"

namespace lumivex {
namespace {

struct PassContext {
  RunControls& controls;
  const PageBase& base;
  const Text dataPath;
  const FetchSettings& fetch;
  FileNumber entryList;
};

struct Download {
  bool saved = false;
  Bytes body;
};

// The download step: resolve, fetch, save under the local name, report. A
// reference that failed leaves any file standing under its name untouched.
Download DownloadReference(PassContext& pass, const Text& reference) {
  const Text url = ResolveUrl(reference, pass.base);
  FetchResult fetched = FetchUrl(url, pass.fetch);
  const Text failure = SaveFetchedBody(fetched, ConcatText(pass.dataPath, LocalName(url)));
  AppendStatus(pass.controls, DownloadLine(reference, failure));
  return {failure.empty(), std::move(fetched.body)};
}

void DownloadAll(PassContext& pass, const TextList& references) {
  for (int i = 1; i <= references.Count(); ++i) {
    if (DownloadReference(pass, references[i]).saved) InsertLine(pass.entryList, references[i]);
  }
}

struct Stylesheet {
  Text reference;
  Text text;  // exactly the bytes that were saved, as scanned
};

std::vector<Stylesheet> DownloadStylesheets(PassContext& pass, const TextList& references,
                                            FileNumber stylesheetList) {
  std::vector<Stylesheet> saved;
  for (int i = 1; i <= references.Count(); ++i) {
    const Text& reference = references[i];
    Download download = DownloadReference(pass, reference);
    if (!download.saved) continue;
    InsertLine(stylesheetList, reference);
    InsertLine(pass.entryList, reference);
    saved.push_back({reference, BytesToText(download.body)});
  }
  return saved;
}

}  // namespace

void DownloadResources(RunControls& controls, JobState& job, const Text& pageAddress,
                       const Text& pageText, const PageBase& base, const SaveLocations& locations,
                       const RunOptions& options) {
  const FileNumber entryList = OpenFile(EntryListPath(), OpenMode::WriteOnly, ShareMode::Shared);
  const FileNumber stylesheetList = OpenFile(StylesheetListPath(), OpenMode::WriteOnly, ShareMode::Shared);

  ScanContext scan{job.siteRoot, pageAddress, job.seenText, options.scanPauseMs};
  const PageReferences references = CollectPageReferences(pageText, scan);

  PassContext pass{controls, base, DataPath(locations), options.fetch, entryList};
  CreateFolder(pass.dataPath);  // may stand from an earlier run

  AppendStatus(controls, "开始下载CSS文件");
  const std::vector<Stylesheet> savedStylesheets = DownloadStylesheets(pass, references.stylesheets, stylesheetList);
  AppendStatus(controls, "开始下载JS文件");
  DownloadAll(pass, references.scripts);
  AppendStatus(controls, "开始下载IMG图片");
  DownloadAll(pass, references.images);
  AppendStatus(controls, "开始下载网页内CSS背景图片");
  DownloadAll(pass, references.backgrounds);
  AppendStatus(controls, "开始下载网页内SWF文件");
  DownloadAll(pass, references.movies);

  // Each stylesheet's backgrounds come from its own saved text, with its own
  // folder in front, and are fetched once, right after they are collected.
  AppendStatus(controls, "开始下载CSS文件内背景图片");
  for (const Stylesheet& stylesheet : savedStylesheets) {
    TextList stylesheetBackgrounds;
    CollectStylesheetBackgrounds(stylesheet.text, stylesheet.reference, scan, stylesheetBackgrounds);
    DownloadAll(pass, stylesheetBackgrounds);
  }

  CloseFile(entryList);
  CloseFile(stylesheetList);
}

}  // namespace lumivex
