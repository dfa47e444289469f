// The page's own import map, read and written as JSON.
#pragma once

#include <cstddef>
#include <functional>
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

// An entry of a map being written: its address is a text kept elsewhere, not
// copied for it, or, when `write` is set, written into the map by `write`:
// `writtenSize` bytes that a JSON string holds as they are (a module's
// data: address, made there rather than held apart).
struct ImportEntryView {
  std::string_view specifier;
  std::string_view address;
  std::function<void(std::string&)> write = {};
  std::size_t writtenSize = 0;
};
using ImportEntryViews = std::vector<ImportEntryView>;

// The same for such entries, written at the end of `out`.
void AppendImportMapJson(const ImportEntryViews& entries, std::string& out);

}  // namespace lumivex
