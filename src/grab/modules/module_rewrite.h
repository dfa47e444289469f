// The saved modules written again for the copy: specifiers pointing at the
// saved modules, strings that name files at the saved files.
#pragma once

#include <string>
#include <vector>

#include "grab/modules/inlined_code.h"
#include "grab/run/run_record.h"
#include "grab/run/run_controls.h"

namespace lumivex {

// The import map key of a saved module: its link from the page, a bare
// specifier ("indexdata/assetsmain.js").
std::string ModuleKey(const AddressOutcome& outcome);

// The address a specifier of a module (or of an inline module script) at
// `base` names, when that address was saved as a module; nullptr otherwise.
const AddressOutcome* SavedModuleFor(std::string_view specifier, const PageBase& base, const RunRecord& record);

struct InlinedModule {
  std::string key;       // ModuleKey
  InlinedCode code;      // its code for a data: address
  Text linkFromPage;     // where the saved file is, from the page
  Text url;              // the address it was fetched from
  Text address;          // the address that answered
};

// Writes every saved module again: a specifier naming a saved module becomes
// "./<its local name>" (the data folder is flat), one naming an address that
// was not saved becomes that address; a string that names a saved file
// becomes its link from the page, or its local name where the module reads it
// against its own address. With `inlining`, also returns each module as a
// data: address in which specifiers are import map keys and each
// `import.meta` is the object that the page's module script gives it.
// `written` is false when a module file could not be written (a full disk).
struct RewrittenModules {
  std::vector<InlinedModule> inlined;
  bool written = true;
};
RewrittenModules RewriteSavedModules(RunControls& controls, const RunRecord& record,
                                               const PageBase& page, bool inlining, std::uint64_t maxBytes);

// What `import.meta` becomes in the copy: the object kept for `key` ("" for
// the page's inline module scripts) by the script that comes before the
// import map.
std::string ImportMetaFor(const std::string& key);

// A data: module whose only code is `import "<key>";`: what a module script or
// preload of a saved module loads in the copy. The module itself then comes
// through the import map, so however many elements name it, its code is in
// the page once and runs once.
std::string ImporterDataUrl(const std::string& key);

// A data: module that gives what the module of `key` exports (its default
// too, undefined where it has none): what the map gives for the address of a
// module's saved file, so that `import(import.meta.resolve(x))` of a saved
// module runs the module of the map.
std::string ForwarderDataUrl(const std::string& key);

}  // namespace lumivex
