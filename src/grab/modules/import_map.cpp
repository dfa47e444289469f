#include "grab/modules/import_map.h"

#include "grab/scan/js_string.h"

#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// A reader of just enough JSON: objects, strings, and anything else skipped.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  void Space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool AtString() {
    Space();
    return at_ < text_.size() && text_[at_] == '"';
  }
  bool AtObject() {
    Space();
    return at_ < text_.size() && text_[at_] == '{';
  }

  // A string at the current place, its escapes decoded; false when there is none.
  // JSON's escapes are a part of JavaScript's, read by the same decoding.
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    const std::size_t begin = at_;
    while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    if (at_ >= text_.size()) return false;
    std::optional<std::string> value = JsStringValue(text_.substr(begin, at_ - begin), '"');
    ++at_;
    if (!value) return false;
    out = std::move(*value);
    return true;
  }

  // Skips one value of any kind; false on malformed text.
  bool Skip() {
    Space();
    if (at_ >= text_.size()) return false;
    std::string ignored;
    if (text_[at_] == '"') return String(ignored);
    if (text_[at_] != '{' && text_[at_] != '[') {
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']') ++at_;
      return true;
    }
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        if (!String(ignored)) return false;
        continue;
      }
      ++at_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Reads the members of an object, handing each name to `member`, which reads
// or skips its value; false on malformed text.
template <typename Member>
bool Members(JsonReader& reader, const Member& member) {
  if (!reader.Take('{')) return false;
  if (reader.Take('}')) return true;
  std::string name;
  do {
    if (!reader.String(name) || !reader.Take(':') || !member(name)) return false;
  } while (reader.Take(','));
  return reader.Take('}');
}

}  // namespace

ImportEntries ReadImportMap(std::string_view json) {
  ImportEntries entries;
  JsonReader reader(json);
  const bool wellFormed = Members(reader, [&](const std::string& name) {
    if (name != "imports" || !reader.AtObject()) return reader.Skip();
    return Members(reader, [&](const std::string& specifier) {
      std::string address;
      if (!reader.AtString()) return reader.Skip();
      if (!reader.String(address)) return false;
      entries.emplace_back(specifier, address);
      return true;
    });
  });
  if (!wellFormed) entries.clear();
  return entries;
}

ImportMapWriter::ImportMapWriter(std::string& out) : out_(out) { out_ += "{\"imports\":{"; }

void ImportMapWriter::Separate() {
  if (!first_) out_ += ",\n";
  first_ = false;
}

void ImportMapWriter::Entry(std::string_view specifier, std::string_view address) {
  Separate();
  AppendJsonString(specifier, out_);
  out_ += ':';
  AppendJsonString(address, out_);
}

void ImportMapWriter::OpenAddress(std::string_view specifier) {
  Separate();
  AppendJsonString(specifier, out_);
  out_ += ":\"";
}

void ImportMapWriter::CloseAddress() { out_ += '"'; }

void ImportMapWriter::Finish() { out_ += "}}"; }

std::string ImportMapJson(const ImportEntries& entries) {
  std::string json;
  ImportMapWriter map(json);
  for (const auto& [specifier, address] : entries) map.Entry(specifier, address);
  map.Finish();
  return json;
}

}  // namespace lumivex
