// What a run remembers of what it saved: the ground that link rewriting, the
// list files and the summary stand on.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "grab/run/failed_reference.h"
#include "grab/run/module_record.h"
#include "grab/run/runtime_record.h"
#include "grab/names/resolve.h"
#include "grab/scan/collectors.h"

namespace lumivex {

// A saved file whose references are rewritten: the page, a framed document
// or a stylesheet.
struct SavedDocument {
  Text path;         // the file on disk
  Text address;      // where it was fetched from, after redirects
  PageBase base;     // what its references resolve against
  bool isPage = false;
  // Every reference in it, with its span. A framed document's are not kept:
  // each step that needs them reads them again (FramedDocumentSites), so a
  // run holds the references of one framed document at a time.
  Sites sites;
  Text reference;    // a framed document: its reference as the log shows it
  // Its charset was named by the answer's header and the file alone would be
  // read in another: the copy, which has no header, must declare it
  // (base.charset) in the file.
  bool charsetFromHeader = false;
};

// The references of a framed document whose saved text is `text`, read as
// the page's are; `pauseMs` as ScanContext::pauseMs.
Sites FramedDocumentSites(const SavedDocument& document, std::string_view text, int pauseMs = 0);
// The same, its text read from its file.
Sites FramedDocumentSites(const SavedDocument& document);

// What became of one address.
struct AddressOutcome {
  bool saved = false;
  Text linkFromPage;        // dataFolderName + local name (the page itself: its file name)
  Text linkFromStylesheet;  // the local name (the page itself: "../" + its file name)
};

// Its counts and lists are changed only through the Record… methods below,
// named after what happened, so that the summary, the progress and the list
// files always agree.
class RunRecord {
 public:
  std::unordered_map<std::string, AddressOutcome> outcomes;  // by AddressKey
  std::vector<SavedDocument> stylesheets;                     // in the order they were saved
  std::vector<SavedDocument> documents;  // framed documents, in the order they were saved
  ModuleRecord modules;     // the page's ES modules
  RuntimeRecord runtime;    // what the page asked for while it ran (with a browser)
  // Told after the figures change; the run's progress report listens.
  std::function<void()> changed;
  void Changed() const {
    if (changed) changed();
  }

  // The main page came whole: it is the run's first saved file.
  void RecordPageSaved(std::uint64_t bytes);
  // The main page was not saved: the run's one failure.
  void RecordPageFailed(const Text& url, const Text& reason);
  // The copy could not be moved into place: the older copy stays, so nothing
  // of this run counts as saved, and that is one more failure.
  void RecordCopyNotCommitted();
  // The copy was cut short over an older copy, which stays: nothing of this
  // run counts as saved.
  void RecordCopyDiscarded();
  // A file of the copy could not be written (a full disk): the copy is not
  // whole and must not replace an older one.
  void RecordWriteFailure() { writeFailed_ = true; }
  bool writeFailed() const { return writeFailed_; }
  // A file saved in the data folder (linked as `dataFolderName` + `localName`
  // from the page, `localName` from a stylesheet): counted, and listed under
  // `reference` as the log shows it.
  void RecordSaved(const std::string& key, const Text& reference, std::uint64_t bytes,
                   const Text& dataFolderName, const Text& localName);
  // The page grew by `bytes` when it was written again (module code put in it).
  void RecordPageGrowth(std::uint64_t bytes) { bytesSaved_ += bytes; }
  // A saved file that is a stylesheet is listed once more, with the stylesheets.
  void RecordStylesheetSaved(const Text& reference, SavedDocument stylesheet);
  // A fetch that failed: counted, and listed with its reason after the summary.
  void RecordFailed(const Text& url, const Text& reason);
  // A failure without a line of its own: a planned fetch a cut-off left, or
  // the bound on references reached.
  void RecordNotFetched();
  // `count` more fetches planned: the progress's total grows.
  void RecordPlanned(int count = 1);

  int savedFiles() const { return savedFiles_; }  // the page included
  int failures() const { return failures_; }
  std::uint64_t bytesSaved() const { return bytesSaved_; }
  int plannedFiles() const { return plannedFiles_; }  // resource fetches planned so far
  const std::vector<FailedReference>& failedList() const { return failedList_; }  // in log order
  const TextList& entryList() const { return entryList_; }  // every saved reference, in log order
  const TextList& stylesheetList() const { return stylesheetList_; }  // the saved stylesheets alone

  // The outcome of the address a site of `document` names; nullptr when none.
  const AddressOutcome* OutcomeFor(const SavedDocument& document, const ReferenceSite& site) const;

 private:
  TextList entryList_;
  TextList stylesheetList_;
  int savedFiles_ = 0;
  int failures_ = 0;
  std::uint64_t bytesSaved_ = 0;
  std::vector<FailedReference> failedList_;
  int plannedFiles_ = 0;
  bool writeFailed_ = false;
};

}  // namespace lumivex
