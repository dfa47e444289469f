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

// Writes `{"imports":{…}}` at the end of `out`, an entry at a time, each
// string as JsonString writes it. An entry's address may instead be written
// by the caller between OpenAddress and CloseAddress (text that a JSON string
// holds as it is: a module's data: address, made piece by piece elsewhere).
class ImportMapWriter {
 public:
  explicit ImportMapWriter(std::string& out);
  void Entry(std::string_view specifier, std::string_view address);
  void OpenAddress(std::string_view specifier);
  void CloseAddress();
  void Finish();

 private:
  void Separate();

  std::string& out_;
  bool first_ = true;
};

}  // namespace lumivex
