/*
 * Reads saved pages and stylesheets with a plain scanner instead of a full parser. ReadPage walks
 * the HTML once, skipping comments, end tags and declarations, collects each start tag through
 * ReadAttributes and keeps the raw text of style blocks. PageReferences hands every tag to
 * AddTagReferences, which decides for each attribute whether its value is an address and whether
 * it is loaded or followed, and which runs ScanStyle on style attributes. ScanStyle lists url(),
 * @import and image-set() values and also rebuilds the text without them as a skeleton. A srcdoc
 * value is read as a whole page by recursing into PageReferences.
 */
#include "support/copy_references.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string_view>

namespace lumivex::test {
namespace {

// Only the text side is lowered, so callers pass `prefix` in lower case: "URL(" in the text
// matches "url(", but a prefix "URL(" never matches anything.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(std::string(text.substr(0, prefix.size()))) == prefix;
}

// Strips spaces, tabs, CR, LF and form feeds from both ends; empty or all-blank input gives "".
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n\f");
  return std::string(text.substr(first, last - first + 1));
}

// The character references that appear in attribute values of the fixture pages.
std::string DecodeEntities(const std::string& value) {
  // Tried in order at each position, in a single pass with no repeat, so "&amp;lt;" becomes "&lt;"
  // and not "<". Any other reference, such as "&#x2F;", is copied through unchanged.
  static const std::vector<std::pair<std::string, std::string>> kEntities = {
      {"&quot;", "\""}, {"&#34;", "\""}, {"&#39;", "'"}, {"&apos;", "'"},
      {"&lt;", "<"},    {"&gt;", ">"},   {"&amp;", "&"}};
  std::string decoded;
  for (std::size_t at = 0; at < value.size();) {
    bool replaced = false;
    for (const auto& [entity, character] : kEntities) {
      if (value.compare(at, entity.size(), entity) == 0) {
        decoded += character;
        at += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) decoded += value[at++];
  }
  return decoded;
}

// Quotes count as name characters here; only whitespace, ">", "/" and "=" end a name.
bool IsNameChar(char c) { return !std::isspace(static_cast<unsigned char>(c)) && c != '>' && c != '/' && c != '='; }

// Reads the attributes of the tag whose name ends at `at`; returns the
// position after its ">".
std::size_t ReadAttributes(const std::string& html, std::size_t at, Tag& tag) {
  // Whitespace and "/" between attributes are skipped, so "<img/src=a>" and a self-closing "<br/>"
  // read like their plain forms.
  while (at < html.size() && html[at] != '>') {
    if (std::isspace(static_cast<unsigned char>(html[at])) || html[at] == '/') {
      ++at;
      continue;
    }
    const std::size_t nameStart = at;
    while (at < html.size() && IsNameChar(html[at])) ++at;
    std::string name = Lower(html.substr(nameStart, at - nameStart));
    while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
    std::string value;
    // An attribute without "=" keeps an empty value, as in "<input disabled>".
    if (at < html.size() && html[at] == '=') {
      ++at;
      while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
      if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
        // A quoted value runs to the next quote of the same kind, so a ">" inside the quotes stays
        // in the value. With no closing quote, the value runs to the end of the text.
        const std::size_t close = html.find(html[at], at + 1);
        const std::size_t end = close == std::string::npos ? html.size() : close;
        value = html.substr(at + 1, end - at - 1);
        at = std::min(end + 1, html.size());
      } else {
        // An unquoted value ends at whitespace or ">", so "href=a/b>" gives "a/b".
        const std::size_t valueStart = at;
        while (at < html.size() && !std::isspace(static_cast<unsigned char>(html[at])) && html[at] != '>') ++at;
        value = html.substr(valueStart, at - valueStart);
      }
    }
    // Empty names, as from a stray "=", are dropped. Duplicate names are all kept, and
    // Tag::Attribute returns the first of them.
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  // With no ">" before the end, this returns the size of the text, which ends ReadPage's search.
  return std::min(at + 1, html.size());
}

// True when any whitespace-separated word of rel names a target the browser fetches with the page.
// "Alternate Stylesheet" counts through "stylesheet"; "canonical" or an empty rel does not.
bool IsLoadedLinkRel(const std::string& rel) {
  static const std::set<std::string> kLoaded = {"stylesheet", "icon", "apple-touch-icon", "mask-icon",
                                                "manifest",   "preload", "modulepreload", "prefetch"};
  std::istringstream words(Lower(rel));
  for (std::string word; words >> word;) {
    if (kLoaded.count(word) != 0) return true;
  }
  return false;
}

void AddTagReferences(const Tag& tag, std::vector<Reference>& references) {
  // Gives where strings such as "<img> src" for failure messages.
  const std::string where = "<" + tag.name + ">";
  for (const auto& [name, raw] : tag.attributes) {
    // Decoding happens before classification, so "a.png?x=1&amp;y=2" is recorded as
    // "a.png?x=1&y=2".
    const std::string value = DecodeEntities(raw);
    const std::string attributeWhere = where + " " + name;
    if (name == "style") {
      for (const std::string& found : ScanStyle(value).references) {
        references.push_back({found, Use::Loaded, attributeWhere});
      }
    } else if (name == "data-src" || name == "data-original" || name == "data-lazy-src" || name == "data-lazy" ||
               name == "data-bg" || name == "data-background") {
      // What lazy loaders move into src or a background once the page runs.
      references.push_back({Trim(value), Use::Loaded, attributeWhere});
    } else if (name == "srcset" || name == "data-srcset" || name == "data-lazy-srcset") {
      // Each comma-separated candidate gives its address up to its first blank: "a.png 1x, b.png
      // 2x" yields "a.png" and "b.png".
      std::istringstream candidates(value);
      for (std::string candidate; std::getline(candidates, candidate, ',');) {
        const std::string trimmed = Trim(candidate);
        references.push_back({trimmed.substr(0, trimmed.find_first_of(" \t\n")), Use::Loaded, attributeWhere});
      }
    } else if (name == "src") {
      // A frame's document is loaded with the page, unless an srcdoc takes its place.
      const bool followed = tag.name == "iframe" && tag.Attribute("srcdoc") != nullptr;
      references.push_back({Trim(value), followed ? Use::Followed : Use::Loaded, attributeWhere});
    } else if (name == "srcdoc") {
      // Each inner reference keeps its own use, and its where gains the frame's prefix, as in
      // "<iframe> srcdoc <img> src".
      for (Reference& inner : PageReferences(value)) {
        inner.where = attributeWhere + " " + inner.where;
        references.push_back(std::move(inner));
      }
    } else if (name == "poster" || name == "background" || name == "xlink:href" ||
               (name == "data" && tag.name == "object")) {
      references.push_back({Trim(value), Use::Loaded, attributeWhere});
    } else if (name == "href" && tag.name != "base") {
      // On <link>, rel decides, and a missing rel counts as empty and so as followed. On <a> and
      // <area>, href is followed; on any other tag it is loaded. <base> is excluded above because
      // its href sets the page's base address.
      const bool loaded = tag.name == "link" ? IsLoadedLinkRel(tag.Attribute("rel") ? *tag.Attribute("rel") : "")
                                             : tag.name != "a" && tag.name != "area";
      references.push_back({Trim(value), loaded ? Use::Loaded : Use::Followed, attributeWhere});
    } else if (name == "action") {
      references.push_back({Trim(value), Use::Followed, attributeWhere});
    } else if (name == "value" && tag.name == "param") {
      // Only a <param> named movie or src (in any case) holds an address.
      const std::string* paramName = tag.Attribute("name");
      if (paramName != nullptr && (Lower(*paramName) == "movie" || Lower(*paramName) == "src")) {
        references.push_back({Trim(value), Use::Loaded, attributeWhere});
      }
    }
  }
}

}  // namespace

// Works byte by byte with std::tolower, so under the C locale only ASCII letters change and the
// length never does.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A scheme is a letter followed by letters, digits, "+", "-" or "." up to the first colon.
// "data:x" and "mailto:a" qualify; "/a:b", ":x" and "a/b:c" do not; a one-letter prefix such as
// "c:" does.
bool HasScheme(const std::string& reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(reference[0]))) {
    return false;
  }
  return std::all_of(reference.begin(), reference.begin() + static_cast<long>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

// Cuts at the first "?" or "#": "a.css?v=1#top" gives "a.css". Text with neither comes back whole.
std::string WithoutQueryAndFragment(const std::string& reference) {
  return reference.substr(0, reference.find_first_of("?#"));
}

PageParts ReadPage(const std::string& html) {
  PageParts parts;
  // Has the same length as html, so a position found here, such as that of "</STYLE", is valid in
  // html too.
  const std::string lowerHtml = Lower(html);
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    if (html.compare(at, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", at + 4);
      // An unclosed comment hides the rest of the page.
      if (end == std::string::npos) break;
      at = end + 3;
      continue;
    }
    const char next = at + 1 < html.size() ? html[at + 1] : '\0';
    if (next == '/' || next == '!') {  // an end tag or <!DOCTYPE>
      // Moves to the ">", from which the next search for "<" starts; if there is none, the scan
      // ends.
      at = html.find('>', at);
      if (at == std::string::npos) break;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) {  // a "<" that is only text
      ++at;
      continue;
    }
    Tag tag;
    std::size_t nameEnd = at + 1;
    while (nameEnd < html.size() && IsNameChar(html[nameEnd])) ++nameEnd;
    // The name runs up to the first whitespace, ">", "/" or "=".
    tag.name = Lower(html.substr(at + 1, nameEnd - at - 1));
    at = ReadAttributes(html, nameEnd, tag);
    if (tag.name == "script" || tag.name == "style") {
      // Raw text up to the matching end tag: no tags and no comments inside.
      const std::size_t close = lowerHtml.find("</" + tag.name, at);
      const std::size_t end = close == std::string::npos ? html.size() : close;
      if (tag.name == "style") parts.styleBlocks.push_back(html.substr(at, end - at));
      at = end;
    }
    // The script or style tag itself is still recorded with its attributes.
    parts.tags.push_back(std::move(tag));
  }
  return parts;
}

StyleScan ScanStyle(const std::string& css) {
  StyleScan scan;
  // Reads a value up to `close`; a closing quote is taken with it, so that
  // it is not read as the start of another string.
  // An escaped character ("\)", "\"", "\" and a line break) never closes it.
  auto readValue = [&](std::size_t& at, char close) {
    std::size_t end = at;
    while (end < css.size() && css[end] != close) end += css[end] == '\\' ? 2 : 1;
    end = std::min(end, css.size());
    scan.references.push_back(Trim(std::string_view(css).substr(at, end - at)));
    at = end;
    // A ")" is left in the text for the main loop, which copies it or, inside image-set(), counts
    // it down.
    if (close != ')' && at < css.size()) scan.skeleton += css[at++];
  };
  // A string that opens at `at`: its quotes kept in the skeleton, its value
  // read; false when no string opens there.
  auto readString = [&](std::size_t& at) {
    if (at >= css.size() || (css[at] != '"' && css[at] != '\'')) return false;
    const char quote = css[at++];
    scan.skeleton += quote;
    readValue(at, quote);
    return true;
  };
  // Parentheses open inside an image-set(), whose bare strings are addresses too.
  int imageSetDepth = 0;
  for (std::size_t at = 0; at < css.size();) {
    if (css.compare(at, 2, "/*") == 0) {
      const std::size_t end = std::min(css.find("*/", at + 2), css.size() - 2) + 2;
      scan.skeleton += css.substr(at, end - at);
      at = end;
    } else if (StartsWithNoCase(std::string_view(css).substr(at), "image-set(")) {
      scan.skeleton += "image-set(";
      at += 10;
      // Depth 1 is the image-set's own parenthesis. Its ")" brings the count to 0, after which
      // bare strings are no longer addresses.
      imageSetDepth = 1;
    } else if (imageSetDepth > 0 && (css[at] == '"' || css[at] == '\'')) {
      readString(at);
    } else if (imageSetDepth > 0 && (css[at] == '(' || css[at] == ')')) {
      imageSetDepth += css[at] == '(' ? 1 : -1;
      scan.skeleton += css[at++];
    } else if (StartsWithNoCase(std::string_view(css).substr(at), "url(")) {
      if (imageSetDepth > 0) ++imageSetDepth;  // its ")" closes it
      scan.skeleton += "url(";
      at += 4;
      while (at < css.size() && std::isspace(static_cast<unsigned char>(css[at]))) ++at;
      // For `url( "x.png" )`, the blanks before the quote are skipped and dropped, and "x.png" is
      // read as a string. The skeleton becomes `url("" )`, and the reference is "x.png".
      if (!readString(at)) readValue(at, ')');
    } else if (StartsWithNoCase(std::string_view(css).substr(at), "@import")) {
      scan.skeleton += "@import";
      at += 7;
      while (at < css.size() && std::isspace(static_cast<unsigned char>(css[at]))) scan.skeleton += css[at++];
      // Only a quoted string directly after @import is read here; "@import url(a.css)" reaches the
      // url( branch on the next step.
      readString(at);
    } else {
      scan.skeleton += css[at++];
    }
  }
  return scan;
}

// Tag references come first, in page order, followed by those of all style blocks, so the result
// is not in strict document order.
std::vector<Reference> PageReferences(const std::string& html) {
  const PageParts parts = ReadPage(html);
  std::vector<Reference> references;
  for (const Tag& tag : parts.tags) AddTagReferences(tag, references);
  for (const std::string& block : parts.styleBlocks) {
    for (const std::string& found : ScanStyle(block).references) references.push_back({found, Use::Loaded, "<style>"});
  }
  return references;
}

std::vector<Reference> StylesheetReferences(const std::string& css) {
  std::vector<Reference> references;
  // Every stylesheet value counts as loaded, with "url()" as its where even for @import.
  for (const std::string& found : ScanStyle(css).references) references.push_back({found, Use::Loaded, "url()"});
  return references;
}

}  // namespace lumivex::test
