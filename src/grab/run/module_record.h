// What a run learns of the page's ES modules: which addresses are modules,
// the modules it saved, and what of them a copy cannot carry.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grab/names/resolve.h"
#include "grab/scan/collectors.h"
#include "grab/scan/module_lexer.h"
#include "grab/scan/span.h"
#include "primitives/text/text.h"

namespace lumivex {

struct SavedModule {
  std::string key;    // AddressKey of the address asked for
  Text url;           // the address asked for
  Text address;       // the address that answered: what its specifiers resolve against
  Text localName;
  Text path;          // the saved file
  ModuleScan scan;    // of the saved text
};

// One import of a saved module, to be planned like a page reference.
struct ModuleImport {
  ReferenceSite site;  // written: the specifier, or the address the page's import map gives it
  PageBase base;       // the module's own final address
  std::string specifier;  // the value of the string the module writes
};

// A string of module code naming a file by its extension, and the saved
// address it was found at (empty: none of the guesses exists).
struct ModuleFileString {
  std::size_t module = 0;  // index in ModuleRecord::saved
  std::size_t string = 0;  // index in the module's scan.strings
  std::string key;         // AddressKey of the address found; empty when none
};

// What module code does that a copy opened from disk cannot follow; each is
// left as it is and counted for the run's status line.
struct ModuleLimits {
  int computedImports = 0;     // import(x) of something computed at run time
  int dataFetches = 0;         // strings naming JSON or WASM files (read by fetch())
  int attributeImports = 0;    // JSON and CSS module imports
  int moduleWorkers = 0;
  int unsaved = 0;             // modules not saved (failed, or past the run's budget)
  int unreadable = 0;          // modules the lexer could not read to their end
};

// What the page holds of modules, as spans into its bytes as fetched: the
// module edits of the copy are made at these places, in the one write that
// also makes its link edits.
struct PageModuleParts {
  std::optional<std::size_t> insertAt;  // the first module script, preload or import map
  std::vector<Span> moduleAddresses;    // src of module scripts, href of module preloads
  std::vector<Span> inlineModules;      // the code of inline module scripts
  std::vector<Span> importMapCode;      // the JSON of import maps
  std::vector<Span> importMapElements;  // whole <script type="importmap"> elements
};

struct ModuleRecord {
  std::unordered_set<std::string> keys;  // every address met as a module
  std::vector<SavedModule> saved;        // in the order saved
  std::unordered_map<std::string, std::size_t> savedIndex;  // key → index in saved
  std::vector<ModuleFileString> files;   // strings of saved modules that name files
  ModuleLimits limits;
  // The page's own import map: specifier → address, in its order.
  std::vector<std::pair<std::string, std::string>> pageImports;
  // Whether the page has module scripts of its own (inline ones included).
  bool pageHasModules = false;
  PageModuleParts pageParts;
};

}  // namespace lumivex
