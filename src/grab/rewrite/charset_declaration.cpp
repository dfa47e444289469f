#include "grab/rewrite/charset_declaration.h"

#include <optional>
#include <string>

#include "grab/scan/html_scanner.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

std::string_view LabelOf(Charset charset) { return charset == Charset::Gbk ? "GBK" : "UTF-8"; }

// Where the declaration goes: just after the <head> tag, else before the
// first element; the scan ends at <head> or <body>.
class DeclarationPlace : public HtmlVisitor {
 public:
  void OnTag(const HtmlTag& tag) override {
    if (tag.name.empty() || !ascii::IsAlpha(tag.name[0])) return;
    if (!firstElement_) firstElement_ = tag.whole.begin;
    if (tag.name == "head") head_ = tag.whole.end;
    done_ = tag.name == "head" || tag.name == "body";
  }
  bool Done() const override { return done_; }
  std::size_t Place() const { return head_.value_or(firstElement_.value_or(0)); }

 private:
  std::optional<std::size_t> firstElement_;
  std::optional<std::size_t> head_;
  bool done_ = false;
};

// The span of a stylesheet's own @charset rule at its start (empty when it has none).
Span OwnCharsetRule(std::string_view stylesheet) {
  constexpr std::string_view kRule = "@charset \"";
  if (!stylesheet.starts_with(kRule)) return {0, 0};
  const std::size_t end = stylesheet.find(';', kRule.size());
  return end == std::string_view::npos ? Span{0, 0} : Span{0, end + 1};
}

}  // namespace

std::vector<Edit> CharsetDeclarationEdits(const SavedDocument& document, std::string_view bytes, SavedKind kind) {
  if (!document.charsetFromHeader) return {};
  const std::string label(LabelOf(document.base.charset));
  if (kind == SavedKind::stylesheet) return {Edit{OwnCharsetRule(bytes), "@charset \"" + label + "\";"}};
  DeclarationPlace place;
  ScanHtml(bytes, place);
  return {Edit{{place.Place(), place.Place()}, "<meta charset=\"" + label + "\">"}};
}

}  // namespace lumivex
