// What a run remembers of what it saved: the ground that link rewriting, the
// list files and the summary stand on.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "grab/run/failed_reference.h"
#include "grab/run/module_record.h"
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
  Sites sites;       // every reference in it, with its span
  Text reference;    // a framed document: its reference as the log shows it
};

// What became of one address.
struct AddressOutcome {
  bool saved = false;
  Text linkFromPage;        // dataFolderName + local name (the page itself: its file name)
  Text linkFromStylesheet;  // the local name (the page itself: "../" + its file name)
};

struct RunRecord {
  std::unordered_map<std::string, AddressOutcome> outcomes;  // by AddressKey
  std::vector<SavedDocument> stylesheets;                     // in the order they were saved
  TextList entryList;       // every saved reference, as reported, in log order
  TextList stylesheetList;  // the saved stylesheets alone
  int savedFiles = 0;       // the page included
  int failures = 0;
  std::uint64_t bytesSaved = 0;
  std::vector<FailedReference> failedList;  // one per failed address, in log order
  int plannedFiles = 0;                     // resource fetches planned so far
  // Told after the figures above change; the run's progress report listens.
  std::function<void()> changed;
  void Changed() const {
    if (changed) changed();
  }
  std::vector<SavedDocument> documents;  // framed documents, in the order they were saved
  ModuleRecord modules;     // the page's ES modules

  // A file saved in the data folder (linked as `dataFolderName` + `localName`
  // from the page, `localName` from a stylesheet): counted, and listed under
  // `reference` as the log shows it.
  void RecordSaved(const std::string& key, const Text& reference, std::uint64_t bytes,
                   const Text& dataFolderName, const Text& localName);
  // A fetch that failed: counted, and listed with its reason after the summary.
  void RecordFailed(const Text& url, const Text& reason);

  // The outcome of the address a site of `document` names; nullptr when none.
  const AddressOutcome* OutcomeFor(const SavedDocument& document, const ReferenceSite& site) const;
};

}  // namespace lumivex
