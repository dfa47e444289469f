// The saved page made to run its ES modules: the last step of a module page.
#pragma once

#include <cstdint>

#include "grab/run/run_record.h"
#include "grab/run/run_controls.h"

namespace lumivex {

// After the page's links are rewritten: writes every saved module again
// (RewriteSavedModules) and the page with them. With `inlining`, the page
// gets one classic script (ModuleShimScript) and one import map before its
// first module script, module preload or import map; the map holds the
// page's own entries and a key per saved module whose value is the module's
// data: address; module scripts and preloads of saved modules point at their
// data: addresses; inline module scripts name saved modules by their keys and
// read `import.meta` from the script. Without it, inline module scripts name
// saved modules by "./" + their link, which a server of the copy serves. Says
// how much the page grew and, in one line, what module code the copy leaves
// as it is. Pages without modules are not touched. False when the page or a
// module could not be written (a full disk): the copy is then not whole.
bool FinishModulePage(RunControls& controls, const SavedDocument& page, const RunRecord& record, bool inlining,
                      std::uint64_t maxBytes);

// The status line of what a copy of module code cannot follow; empty when nothing.
Text ModuleLimitsLine(const ModuleLimits& limits);

}  // namespace lumivex
