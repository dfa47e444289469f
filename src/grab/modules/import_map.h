// The page's own import map, read and written as JSON.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivex {

using ImportEntries = std::vector<std::pair<std::string, std::string>>;

// The "imports" of an import map, in their order; entries whose value is not a
// string are left out. Text that is no JSON object gives none.
ImportEntries ReadImportMap(std::string_view json);

// `{"imports":{…}}` with every entry, as a JSON text that is safe inside a
// <script> element (each string written by JsonString).
std::string ImportMapJson(const ImportEntries& entries);

// The same for entries that point into strings kept elsewhere (megabyte
// data: addresses are not copied for it), written at the end of `out`.
using ImportEntryViews = std::vector<std::pair<std::string_view, std::string_view>>;
void AppendImportMapJson(const ImportEntryViews& entries, std::string& out);

}  // namespace lumivex
