#include "grab/download/framed_documents.h"

#include <fstream>

#include "grab/download/answer_type.h"
#include "grab/download/download_report.h"
#include "grab/names/address.h"
#include "grab/names/address_key.h"
#include "grab/run/save_locations.h"
#include "grab/run/status_texts.h"
#include "grab/scan/document_base.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

struct FrameToFetch {
  Text reference;  // as reported and listed
  Text url;        // fetched, without its fragment
  std::string key;
  Text urlForName;
};

bool IsWebAddress(std::string_view url) {
  return ascii::WordAt(url, 0, "http://") || ascii::WordAt(url, 0, "https://");
}

// The frames among `sites` of `document` whose documents the run does not
// know yet, in document order, each address once.
std::vector<FrameToFetch> FramesOf(const SavedDocument& document, const Sites& sites, DownloadPlan& plan) {
  std::vector<FrameToFetch> frames;
  for (const ReferenceSite& site : sites) {
    if (site.pass != Pass::Frames || HasControlByte(site.written)) continue;
    const Text written = Text::FromBytesUpToZero(site.written);
    if (BeginsWithScheme(site.written) && !IsWebAddress(site.written)) continue;  // ftp:, file: …
    const Text url = ResolveUrl(written, document.base);
    if (!IsWebAddress(url.view())) continue;
    FrameToFetch frame;
    frame.url = Text::FromBytesUpToZero(SplitFragment(url.view()).address);
    frame.key = AddressKey(url.view());
    if (!plan.Reserve(frame.key)) continue;
    frame.urlForName = AddressForNaming(frame.url, document.base.charset);
    frame.reference = document.isPage ? written : ReportedFromStylesheet(document.reference, site.written);
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The first bytes of a fetched body, enough to sniff its type.
std::string HeadOf(const Text& temporaryPath) {
  std::string head(kSniffedBytes, '\0');
  std::ifstream file(temporaryPath.str(), std::ios::binary);
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

// Fetches one frame's answer in its turn, saves and reports it. An HTML
// answer is a document: saved as .html, read back and scanned. Any other is
// saved under its own type's extension and only linked, so a browser shows
// it as the original did and never runs it as a page. A document's sites are
// given back (none for any other answer, or when not saved); the record keeps
// the document without them.
Sites SaveFrame(Run& run, ResourceFetches& fetches, DownloadPlan& plan, const FrameToFetch& frame) {
  RunRecord& record = run.record;
  FetchedFile fetched = fetches.Await(frame.key, frame.url);
  Text reason = FailureReason(fetched);
  if (reason.empty() && PastBudget(run, fetched.size)) reason = status::kTooMuchData;
  bool isDocument = false;
  Text name;
  if (reason.empty()) {
    isDocument = AnswersWithHtml(fetched.contentType, HeadOf(fetched.temporaryPath));
    name = isDocument ? plan.NameDocument(frame.key, frame.urlForName)
                      : plan.NameFramedFile(frame.key, frame.urlForName,
                                            ExtensionToKeepType(fetched.contentType, frame.url.view()));
  }
  const Text path = ConcatText(DataPath(run.saveTo), name);
  reason = KeepFetchedFile(fetched, reason, path);
  if (!reason.empty()) {
    AppendStatus(*run.controls, DownloadLine(frame.reference, reason));
    record.RecordFailed(frame.url, reason);
    record.Changed();
    return {};
  }
  AppendStatus(*run.controls, KeptLine(frame.reference, frame.url, fetched));
  run.validators.RecordSaved(frame.url, fetched, DataPath(run.saveTo), path);
  record.RecordSaved(frame.key, frame.reference, fetched.size, run.saveTo.dataFolderName, name);
  record.Changed();
  if (!isDocument) return {};

  SavedDocument document;
  document.path = path;
  document.address = fetched.finalUrl.empty() ? frame.url : fetched.finalUrl;
  document.reference = frame.reference;
  const std::string text = ReadWholeFile(path).Release();
  ChosenCharset charset;
  document.base =
      DocumentBaseFor(text, DeriveSiteRoot(document.address), document.address, fetched.contentType, &charset);
  document.charsetFromHeader = PageCopyMustDeclare(text, charset);
  Sites sites = FramedDocumentSites(document, text, run.options.scanPauseMs);
  record.RecordFramedDocumentSaved(std::move(document));
  return sites;
}

}  // namespace

void DownloadFramedDocuments(Run& run, ResourceFetches& fetches, DownloadPlan& plan, const SavedDocument& page) {
  RunRecord& record = run.record;
  AppendStatus(*run.controls, status::kFramedDocumentsHeader);
  std::vector<FrameToFetch> level = FramesOf(page, page.sites, plan);
  for (int depth = 1; !level.empty(); ++depth) {
    // A level's documents are all fetched at once and reported in order.
    for (const FrameToFetch& frame : level) fetches.Request(frame.key, frame.url);
    record.RecordPlanned(static_cast<int>(level.size()));
    record.Changed();
    // Each document's frames are named as soon as it is scanned, in document
    // order as before, and its sites let go: the next level needs its frames only.
    std::vector<FrameToFetch> next;
    for (const FrameToFetch& frame : level) {
      const Sites sites = SaveFrame(run, fetches, plan, frame);
      if (sites.empty() || depth == kMaxFrameDepth) continue;
      for (FrameToFetch& inner : FramesOf(record.documents().back(), sites, plan)) next.push_back(std::move(inner));
    }
    level = std::move(next);
  }
}

}  // namespace lumivex
