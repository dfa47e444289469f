// The classic script a copy carries before its import map: what `import.meta`
// is in each inlined module, and how elements made by the copy's code find
// the saved files.
#pragma once

#include <string>
#include <vector>

#include "grab/modules/import_map.h"
#include "grab/modules/module_rewrite.h"

namespace lumivex {

// A saved file that module code may name at run time.
struct ShimFile {
  std::string address;  // absolute, as fetched
  std::string link;     // from the page
};

// `<script>…</script>`: sets globalThis.__lumivexMeta[key] for every inlined
// module ("" for the page's own inline module scripts) to an object whose
// `url` is the module's saved file (made absolute against the page) and whose
// `resolve(specifier)` reads the specifier against the module's original
// address, a bare one through `pageImports` (the page's own import map, with
// absolute addresses), and answers an absolute address, as a browser does:
// the saved file's (made absolute against the page) for a saved address,
// module or not, the address the original would read for anything else, and
// a TypeError for a bare specifier no map entry names. It also keeps
// `crossOrigin` off <link> and <script> elements, points the href and src
// that code gives them at saved files where it names one (a module script at
// a small data: module that imports the saved module's key), and drops the
// modulepreload links that code makes (every saved module is in the map).
std::string ModuleShimScript(const std::vector<InlinedModule>& modules, const std::vector<ShimFile>& files,
                             const ImportEntries& pageImports, const Text& pageFile, const Text& pageAddress);

}  // namespace lumivex
