#include "grab/scan/charset.h"

#include <optional>
#include <string_view>

#include "grab/scan/html_scanner.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

using ascii::IsSpace;
bool IsQuote(char c) { return c == '"' || c == '\''; }
bool EndsValue(char c) { return IsQuote(c) || IsSpace(c) || c == ';' || c == '/' || c == '>'; }

// The value of the first charset declaration in one meta tag: "charset",
// optional spaces, "=", optional spaces, an optional quote, then the value up
// to the next quote, space, ";", "/" or ">". A "charset" not followed by "="
// (a word in a description, say) declares nothing.
std::optional<Text> CharsetDeclaredIn(const Text& tag) {
  const std::string_view bytes = tag.view();
  const std::size_t size = bytes.size();
  for (int found = FindText(tag, "charset", true); found != -1;
       found = FindText(tag, "charset", found + 7, true)) {
    std::size_t at = static_cast<std::size_t>(found - 1) + 7;
    while (at < size && IsSpace(bytes[at])) ++at;
    if (at >= size || bytes[at] != '=') continue;
    ++at;
    while (at < size && IsSpace(bytes[at])) ++at;
    if (at < size && IsQuote(bytes[at])) ++at;
    const std::size_t valueStart = at;
    while (at < size && !EndsValue(bytes[at])) ++at;
    return Text::FromBytesUpToZero(bytes.substr(valueStart, at - valueStart));
  }
  return std::nullopt;
}

bool NamesGbFamily(const Text& value) {
  const Text lower = ToLowerCase(value);
  return TextEquals(lower, "gb2312") || TextEquals(lower, "gbk") || TextEquals(lower, "gb18030");
}


// The first meta tag in page order that declares a charset.
class FirstDeclaration : public HtmlVisitor {
 public:
  explicit FirstDeclaration(std::string_view page) : page_(page) {}
  void OnTag(const HtmlTag& tag) override {
    if (tag.name == "meta") declared_ = CharsetDeclaredIn(Text::FromBytesUpToZero(tag.whole.In(page_)));
  }
  bool Done() const override { return declared_.has_value(); }
  const std::optional<Text>& Declared() const { return declared_; }

 private:
  std::string_view page_;
  std::optional<Text> declared_;
};

}  // namespace

Charset PageCharset(std::string_view page) {
  return TextEquals(DetectPageCharset(page), "GBK") ? Charset::Gbk : Charset::Utf8;
}

Charset StylesheetCharset(std::string_view stylesheet, Charset linkedFrom) {
  constexpr std::string_view kRule = "@charset \"";
  if (stylesheet.substr(0, kRule.size()) != kRule) return linkedFrom;
  const std::size_t close = stylesheet.find('"', kRule.size());
  if (close == std::string_view::npos) return linkedFrom;
  const Text name = Text::FromBytesUpToZero(stylesheet.substr(kRule.size(), close - kRule.size()));
  return NamesGbFamily(name) ? Charset::Gbk : Charset::Utf8;
}

Text DetectPageCharset(std::string_view page) {
  FirstDeclaration first(page);
  ScanHtml(page, first);
  return first.Declared() && NamesGbFamily(*first.Declared()) ? "GBK" : "UTF";
}

}  // namespace lumivex
