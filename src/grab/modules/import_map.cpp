#include "grab/modules/import_map.h"

#include <cstdio>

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
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned code = 0;
          for (int digit = 0; digit < 4; ++digit, ++at_) {
            if (at_ >= text_.size()) return false;
            const char h = text_[at_];
            const int value = ascii::HexValue(h);
            if (value < 0) return false;
            code = code * 16 + static_cast<unsigned>(value);
          }
          AppendUtf8(code, out);
          break;
        }
        default: out += e;
      }
    }
    return false;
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
  static void AppendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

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

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ImportMapJson(const ImportEntries& entries) {
  std::string json = "{\"imports\":{";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) json += ",\n";
    json += JsonString(entries[i].first) + ":" + JsonString(entries[i].second);
  }
  return json + "}}";
}

}  // namespace lumivex
