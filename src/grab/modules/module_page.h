// The saved page made to run its ES modules: the last step of a module page.
#pragma once

#include <cstdint>

#include <string_view>

#include "grab/run/run.h"

namespace lumivex {

// Whether the page needs the module step: it has module scripts or preloads
// of its own, or the run saved modules.
bool PageHasModules(const ModuleRecord& modules);

// The last step of a module page, after the stylesheets and framed documents
// are rewritten: writes every saved module again (RewriteSavedModules), then
// the page, once, from `pageBytes` (its bytes as fetched) with its link edits
// and its module edits together. With inlining (RunOptions::moduleInlining),
// the page gets one classic script (ModuleShimScript) and one import map
// before its first module script, module preload or import map, whose own
// elements go; the map holds the page's own entries and a key per saved module
// whose value is the module's data: address; module scripts and preloads of
// saved modules point at their data: addresses; inline module scripts name
// saved modules by their keys and read `import.meta` from the script. Without
// it, inline module scripts name saved modules by "./" + their link, which a
// server of the copy serves. Where a module edit and a link edit meet, the
// module edit is made. When the page with its module edits cannot be written
// (too large, or not at all), it is written with its links alone and says so.
// Says how much the page grew and, in one line, what module code the copy
// leaves as it is. False when the page or a module could not be written (a
// full disk): the copy is then not whole.
bool WriteModulePage(Run& run, const SavedDocument& page, std::string_view pageBytes);

// The status line of what a copy of module code cannot follow; empty when nothing.
Text ModuleLimitsLine(const ModuleLimits& limits);

}  // namespace lumivex
