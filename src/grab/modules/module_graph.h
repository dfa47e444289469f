// Following the page's ES module graph: which references are modules, what a
// saved module imports, and which of its strings may name files.
#pragma once

#include <string_view>
#include <vector>

#include "grab/run/run_record.h"
#include "grab/names/resolve.h"
#include "grab/scan/collectors.h"

namespace lumivex {

// Reads the page for its module scripts: the specifiers of every inline
// `<script type="module">` are added to `sites` as module sites of the
// scripts pass (strings of script text: rewritten only when saved). Returns
// what the page holds of modules (for RunRecord::RecordPageModules): its
// module parts, its own `<script type="importmap">` to resolve bare
// specifiers, whether there are any modules, and the limits of the inline ones.
ModuleRecord CollectInlineModules(std::string_view page, const PageBase& base, Sites& sites);

// A module saved at `path` from `url` (answered by `finalUrl`; empty when it
// did not move), read back: the module with its scan, what a copy cannot
// carry of it, and its static imports, re-exports and literal import()s, in
// the pass `pass`, resolved through the page's import map in `modules`.
// Code the lexer cannot read to its end is kept as saved and its imports are
// not followed. RunRecord::RecordModuleSaved keeps what it returns.
struct ReadModule {
  SavedModule module;
  ModuleLimits limits;
  std::vector<ModuleImport> imports;
};
ReadModule ReadSavedModule(const std::string& key, const Text& url, const Text& finalUrl, const Text& localName,
                           const Text& path, Pass pass, const ModuleRecord& modules);

// Where a string of a saved module that names a file by its extension may
// point: against the module's own folder, the page's folder and the site
// root, in that order, without repeats. JSON and WASM files are not followed
// (they are counted in the limits instead); JavaScript files only to modules
// the run saved.
struct FileGuess {
  std::size_t module = 0;
  std::size_t string = 0;
  Text reported;                  // the value of the string the module writes
  std::vector<Text> candidates;   // absolute addresses, the fragment removed
  // A JavaScript file: taken only where the run saved it as a module (a
  // bundle's list of chunks to preload); never fetched as a guess.
  bool savedModuleOnly = false;
};
// `dataFiles`: how many strings name data files (JSON, WASM) instead.
struct FileGuesses {
  std::vector<FileGuess> guesses;
  int dataFiles = 0;
};
FileGuesses ModuleFileGuesses(const ModuleRecord& modules, const PageBase& page);

// Whether a specifier is a relative or absolute address ("./", "../", "/",
// or a scheme); anything else is bare and needs an import map.
bool IsAddressSpecifier(std::string_view specifier);

// The address a specifier of a module at `base` stands for: through the
// page's import map when bare; empty when it names no address.
Text ResolveSpecifier(std::string_view specifier, const PageBase& base, const ModuleRecord& modules);

}  // namespace lumivex
