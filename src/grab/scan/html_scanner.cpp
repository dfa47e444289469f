#include "grab/scan/html_scanner.h"

#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using ascii::IsSpace;
using ascii::Lower;

// Position just after the first `marker` at or after `from`; the end of the
// text when there is none.
std::size_t After(std::string_view text, std::size_t from, std::string_view marker) {
  const std::size_t found = text.find(marker, from);
  return found == std::string_view::npos ? text.size() : found + marker.size();
}

// The first "</name" (any letter case) at or after `from`; the end when none.
std::size_t FindEndTag(std::string_view text, std::size_t from, std::string_view name) {
  for (std::size_t at = text.find("</", from); at != std::string_view::npos;
       at = text.find("</", at + 2)) {
    if (ascii::WordAt(text, at + 2, name)) return at;
  }
  return text.size();
}

class Scanner {
 public:
  Scanner(std::string_view page, HtmlVisitor& visitor) : text_(page), visitor_(visitor) {}

  void Run() {
    while (at_ < text_.size() && !visitor_.Done()) {
      const std::size_t open = text_.find('<', at_);
      if (open == std::string_view::npos) break;
      at_ = open;
      ReadMarkup();
    }
  }

 private:
  void ReadMarkup() {
    if (text_.compare(at_, 4, "<!--") == 0) return SkipComment();
    if (text_.compare(at_, 2, "<!") == 0 || text_.compare(at_, 2, "<?") == 0 ||
        text_.compare(at_, 2, "</") == 0) {
      at_ = After(text_, at_ + 2, ">");
      return;
    }
    if (at_ + 1 < text_.size() && ascii::IsAlpha(text_[at_ + 1])) return ReadStartTag();
    ++at_;  // a "<" that starts nothing
  }

  // A conditional comment ("<!--[if IE]> … <![endif]-->") holds markup that
  // some browsers read: its inside is scanned like the rest of the page.
  void SkipComment() {
    if (text_.compare(at_ + 4, 3, "[if") == 0) {
      at_ = After(text_, at_ + 7, "]>");
      return;
    }
    at_ = After(text_, at_ + 4, "-->");
  }

  // One tag object serves every tag, so its buffers are reused.
  void ReadStartTag() {
    HtmlTag& tag = tag_;
    tag.name.clear();
    tag.attributes.clear();
    tag.whole.begin = at_;
    std::size_t at = at_ + 1;
    while (at < text_.size() && !IsSpace(text_[at]) && text_[at] != '>' && text_[at] != '/') {
      tag.name += Lower(text_[at++]);
    }
    bool closed = false;
    at = ReadAttributes(at, tag, closed);
    tag.whole.end = at;
    at_ = at;
    // A tag cut off by the end of the text is no tag, as in a browser.
    if (!closed) return;

    visitor_.OnTag(tag);
    if (tag.name == "script" || tag.name == "style" || tag.name == "textarea" ||
        tag.name == "title") {
      const std::size_t end = FindEndTag(text_, at_, tag.name);
      if (tag.name == "script") visitor_.OnScriptBlock({at_, end});
      if (tag.name == "style") visitor_.OnStyleBlock({at_, end});
      at_ = end;
    }
  }

  // Returns the position after the tag's ">" (or the end of the text); `closed`
  // tells which.
  std::size_t ReadAttributes(std::size_t at, HtmlTag& tag, bool& closed) {
    while (at < text_.size()) {
      const std::size_t spaceStart = at;
      while (at < text_.size() && (IsSpace(text_[at]) || text_[at] == '/')) ++at;
      if (at >= text_.size()) return at;
      if (text_[at] == '>') {
        closed = true;
        return at + 1;
      }

      HtmlAttribute attribute;
      attribute.whole.begin = spaceStart;
      // A name runs to white space, "/", ">" or "=" (an "=" at its start is part of it).
      const std::size_t nameStart = at;
      while (at < text_.size() && !IsSpace(text_[at]) && text_[at] != '/' && text_[at] != '>' &&
             (text_[at] != '=' || at == nameStart)) {
        attribute.name += Lower(text_[at++]);
      }
      std::size_t afterName = at;
      while (afterName < text_.size() && IsSpace(text_[afterName])) ++afterName;
      if (afterName < text_.size() && text_[afterName] == '=') {
        at = ReadValue(afterName + 1, attribute);
      }
      attribute.whole.end = at;
      tag.attributes.push_back(std::move(attribute));
    }
    return at;
  }

  std::size_t ReadValue(std::size_t at, HtmlAttribute& attribute) {
    while (at < text_.size() && IsSpace(text_[at])) ++at;
    attribute.hasValue = true;
    if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
      const char quote = text_[at];
      attribute.quote = quote;
      const std::size_t close = text_.find(quote, at + 1);
      const std::size_t end = close == std::string_view::npos ? text_.size() : close;
      attribute.value = {at + 1, end};
      return close == std::string_view::npos ? end : end + 1;
    }
    const std::size_t start = at;
    while (at < text_.size() && !IsSpace(text_[at]) && text_[at] != '>') ++at;
    attribute.value = {start, at};
    return at;
  }

  std::string_view text_;
  HtmlVisitor& visitor_;
  std::size_t at_ = 0;
  HtmlTag tag_;
};

}  // namespace

const HtmlAttribute* HtmlTag::Find(std::string_view wanted) const {
  for (const HtmlAttribute& attribute : attributes) {
    if (attribute.name == wanted) return &attribute;
  }
  return nullptr;
}

void ScanHtml(std::string_view page, HtmlVisitor& visitor) { Scanner(page, visitor).Run(); }

std::string CleanedValue(std::string_view value) {
  std::string cleaned;
  cleaned.reserve(value.size());
  for (char c : value) {
    if (c != '\t' && c != '\r' && c != '\n') cleaned += c;
  }
  const std::size_t first = cleaned.find_first_not_of(" \f");
  if (first == std::string::npos) return {};
  const std::size_t last = cleaned.find_last_not_of(" \f");
  return cleaned.substr(first, last - first + 1);
}

}  // namespace lumivex
