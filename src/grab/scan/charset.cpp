#include "grab/scan/charset.h"

#include <optional>
#include <string_view>

#include "grab/scan/html_scanner.h"
#include "primitives/fetch/content_type.h"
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
  return TextEquals(lower, "gb2312") || TextEquals(lower, "gbk") || TextEquals(lower, "gb18030") ||
         TextEquals(lower, "x-gbk");
}

bool NamesUtf8(const Text& value) {
  const Text lower = ToLowerCase(value);
  return TextEquals(lower, "utf-8") || TextEquals(lower, "utf8");
}

// UTF-8's and both of UTF-16's; a document in UTF-16 is read as UTF-8 here,
// which keeps its ASCII addresses apart at least.
bool BeginsWithByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE");
}

// The charset the header names, when it is one of the two read here.
std::optional<Charset> HeaderCharset(const Text& contentType) {
  const Text charset = ParseContentType(contentType.view()).charset;
  if (NamesGbFamily(charset)) return Charset::Gbk;
  if (NamesUtf8(charset)) return Charset::Utf8;
  return std::nullopt;
}

// The first two steps, shared by documents and stylesheets.
std::optional<ChosenCharset> ChosenBeforeTheDocument(std::string_view bytes, const Text& contentType) {
  if (BeginsWithByteOrderMark(bytes)) return ChosenCharset{Charset::Utf8, CharsetSource::byteOrderMark};
  if (const std::optional<Charset> header = HeaderCharset(contentType)) {
    return ChosenCharset{*header, CharsetSource::header};
  }
  return std::nullopt;
}

std::optional<Charset> StylesheetRuleCharset(std::string_view stylesheet) {
  constexpr std::string_view kRule = "@charset \"";
  if (stylesheet.substr(0, kRule.size()) != kRule) return std::nullopt;
  const std::size_t close = stylesheet.find('"', kRule.size());
  if (close == std::string_view::npos) return std::nullopt;
  const Text name = Text::FromBytesUpToZero(stylesheet.substr(kRule.size(), close - kRule.size()));
  return NamesGbFamily(name) ? Charset::Gbk : Charset::Utf8;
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

Charset PageCharset(std::string_view page) { return ChoosePageCharset(page, Text()).charset; }

Charset StylesheetCharset(std::string_view stylesheet, Charset linkedFrom) {
  return StylesheetRuleCharset(stylesheet).value_or(linkedFrom);
}

ChosenCharset ChoosePageCharset(std::string_view page, const Text& contentType) {
  if (const std::optional<ChosenCharset> chosen = ChosenBeforeTheDocument(page, contentType)) return *chosen;
  FirstDeclaration first(page);
  ScanHtml(page, first);
  if (!first.Declared()) return {};
  return {NamesGbFamily(*first.Declared()) ? Charset::Gbk : Charset::Utf8, CharsetSource::document};
}

ChosenCharset ChooseStylesheetCharset(std::string_view stylesheet, const Text& contentType, Charset linkedFrom) {
  if (const std::optional<ChosenCharset> chosen = ChosenBeforeTheDocument(stylesheet, contentType)) return *chosen;
  if (const std::optional<Charset> rule = StylesheetRuleCharset(stylesheet)) {
    return {*rule, CharsetSource::document};
  }
  return {linkedFrom, CharsetSource::fallback};
}

bool PageCopyMustDeclare(std::string_view page, const ChosenCharset& chosen) {
  if (chosen.source != CharsetSource::header) return false;
  const ChosenCharset fileAlone = ChoosePageCharset(page, Text());
  return fileAlone.source == CharsetSource::fallback || fileAlone.charset != chosen.charset;
}

bool StylesheetCopyMustDeclare(std::string_view stylesheet, const ChosenCharset& chosen, Charset linkedFrom) {
  return chosen.source == CharsetSource::header &&
         ChooseStylesheetCharset(stylesheet, Text(), linkedFrom).charset != chosen.charset;
}

Text DetectPageCharset(std::string_view page) {
  FirstDeclaration first(page);
  ScanHtml(page, first);
  return first.Declared() && NamesGbFamily(*first.Declared()) ? "GBK" : "UTF";
}

}  // namespace lumivex
