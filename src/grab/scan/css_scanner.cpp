#include "grab/scan/css_scanner.h"

#include <algorithm>

#include "grab/scan/css_escapes.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using ascii::IsSpace;
using ascii::WordAt;

bool IsNameByte(char c) {
  return ascii::IsAlnum(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

class CssScanner {
 public:
  CssScanner(std::string_view css, std::size_t offset) : text_(css), offset_(offset) {}

  std::vector<CssReference> Run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
        const std::size_t close = text_.find("*/", at_ + 2);
        at_ = close == std::string_view::npos ? text_.size() : close + 2;
      } else if (c == '"' || c == '\'') {
        const Quoted string = StringEnd(at_);
        // A candidate of image-set() given as a bare string.
        if (imageSetDepth_ == 1) Record(string.inside, false, c);
        at_ = string.next;
      } else if (c == '\\') {
        at_ = CssEscapeEnd(text_, at_);  // an escaped character starts nothing
      } else if (c == '@' && WordAt(text_, at_ + 1, "import") && !NameContinues(at_ + 7)) {
        ReadImport(at_ + 7);
      } else if (StartsWord("url(")) {
        at_ = ReadUrl(at_ + 4, false);
        if (imageSetDepth_ > 0) ++imageSetDepth_;  // its ")" is still to come
      } else if (imageSetDepth_ == 0 && (StartsWord("image-set(") || StartsWord("-webkit-image-set("))) {
        at_ = text_.find('(', at_) + 1;
        imageSetDepth_ = 1;
      } else {
        if (imageSetDepth_ > 0 && c == '(') ++imageSetDepth_;
        if (imageSetDepth_ > 0 && c == ')') --imageSetDepth_;
        ++at_;
      }
    }
    return std::move(found_);
  }

 private:
  struct Quoted {
    Span inside;       // within text_
    std::size_t next;  // just after the closing quote
  };

  // A string from its opening quote to the matching quote; a line break or
  // the end of the text ends it unfinished. An escape never ends it, not even
  // an escaped line break.
  Quoted StringEnd(std::size_t open) const {
    const char quote = text_[open];
    std::size_t at = open + 1;
    while (at < text_.size() && text_[at] != quote && !IsCssLineBreak(text_[at])) {
      at = text_[at] == '\\' ? CssEscapeEnd(text_, at) : at + 1;
    }
    at = std::min(at, text_.size());
    const std::size_t next = at < text_.size() && text_[at] == quote ? at + 1 : at;
    return {{open + 1, at}, next};
  }

  bool NameContinues(std::size_t at) const { return at < text_.size() && IsNameByte(text_[at]); }

  // `word` (small letters) at the scan's place, not the end of a longer name.
  bool StartsWord(std::string_view word) const {
    return WordAt(text_, at_, word) && (at_ == 0 || !IsNameByte(text_[at_ - 1]));
  }

  void Record(Span inside, bool import, char quote) {
    found_.push_back({{inside.begin + offset_, inside.end + offset_}, import, quote});
  }

  void ReadImport(std::size_t at) {
    while (at < text_.size() && IsSpace(text_[at])) ++at;
    if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
      const Quoted target = StringEnd(at);
      Record(target.inside, true, text_[at]);
      at_ = target.next;
    } else if (WordAt(text_, at, "url(")) {
      at_ = ReadUrl(at + 4, true);
    } else {
      at_ = at;
    }
  }

  // After "url(": a quoted or bare value up to ")". Returns where scanning goes on.
  std::size_t ReadUrl(std::size_t at, bool import) {
    while (at < text_.size() && IsSpace(text_[at])) ++at;
    if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
      const Quoted value = StringEnd(at);
      Record(value.inside, import, text_[at]);
      return value.next;
    }
    // An escaped ")", space or quote belongs to the value (url(a\).png)).
    const std::size_t start = at;
    while (at < text_.size() && text_[at] != ')' && !IsSpace(text_[at]) && text_[at] != '"' &&
           text_[at] != '\'') {
      at = text_[at] == '\\' ? CssEscapeEnd(text_, at) : at + 1;
    }
    Record({start, at}, import, ')');
    return at;
  }

  std::string_view text_;
  std::size_t offset_;
  std::size_t at_ = 0;
  // Inside image-set() or -webkit-image-set(): how many brackets are open,
  // its own counted; 0 outside.
  std::size_t imageSetDepth_ = 0;
  std::vector<CssReference> found_;
};

}  // namespace

std::vector<CssReference> ScanCss(std::string_view css, std::size_t offset) {
  return CssScanner(css, offset).Run();
}

}  // namespace lumivex
