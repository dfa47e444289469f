// What a run remembers of what it saved: the ground that link rewriting, the
// list files and the summary stand on.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "grab/modules/module_record.h"
#include "grab/names/resolve.h"
#include "grab/scan/collectors.h"

namespace lumivex {

// A saved file whose references are rewritten: the page or a stylesheet.
struct SavedDocument {
  Text path;         // the file on disk
  Text address;      // where it was fetched from, after redirects
  PageBase base;     // what its references resolve against
  bool isPage = false;
  Sites sites;       // every reference in it, with its span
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
  ModuleRecord modules;     // the page's ES modules

  // The outcome of the address a site of `document` names; nullptr when none.
  const AddressOutcome* OutcomeFor(const SavedDocument& document, const ReferenceSite& site) const;
};

}  // namespace lumivex
