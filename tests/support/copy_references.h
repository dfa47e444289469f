// A small reader of a saved copy's HTML and CSS, independent of the engine,
// for tests that check a copy from the outside: the tags of a page outside
// comments with their attributes, the text of its style blocks, the url(),
// @import and image-set() values of style text outside CSS comments, and from
// these every reference a page or a stylesheet makes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumivex::test {

struct Tag {
  std::string name;  // lower case
  std::vector<std::pair<std::string, std::string>> attributes;  // lower-case names, raw values

  const std::string* Attribute(const std::string& wanted) const {
    for (const auto& [name, value] : attributes) {
      if (name == wanted) return &value;
    }
    return nullptr;
  }
};

struct PageParts {
  std::vector<Tag> tags;
  std::vector<std::string> styleBlocks;
};

// The start tags outside comments, in page order, and the raw text of each
// <style> block (<script> and <style> hold no tags).
PageParts ReadPage(const std::string& html);

struct StyleScan {
  std::vector<std::string> references;
  std::string skeleton;  // the text with every reference value taken out
};

// The url(), @import and image-set() string values of style text, outside
// CSS comments.
StyleScan ScanStyle(const std::string& css);

// A reference the browser loads as part of the page, or one it only follows
// when asked (a link, a form, a frame: a copy leaves those on the web).
enum class Use { Loaded, Followed };

struct Reference {
  std::string value;  // decoded
  Use use;
  std::string where;  // for failure messages
};

// The references of a page: attribute values (character references decoded)
// of tags and srcdoc documents, and the values of its style blocks and style
// attributes.
std::vector<Reference> PageReferences(const std::string& html);

// The url(), @import and image-set() values of a stylesheet.
std::vector<Reference> StylesheetReferences(const std::string& css);

// `text` with its capitals in small letters (the test programs keep the C locale).
std::string Lower(std::string text);

// "scheme:" in front, as in "http:", "data:" or "mailto:".
bool HasScheme(const std::string& reference);

std::string WithoutQueryAndFragment(const std::string& reference);

}  // namespace lumivex::test
