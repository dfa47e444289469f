/*
 * Finds the href of a page's first <base> that has one, by running the HTML scanner with a visitor
 * that ends the scan as soon as it holds an href, then resolves that href against the document's
 * own base. DocumentBaseFor builds that own base from the site root and address, sets the charset
 * chosen from the page and Content-Type, then applies the <base href>.
 */
#include "grab/scan/document_base.h"

#include "grab/scan/charset.h"
#include "grab/scan/html_scanner.h"
#include "grab/scan/value_reading.h"

namespace lumivex {
namespace {

class FirstBase : public HtmlVisitor {
 public:
  FirstBase(std::string_view page, Charset charset) : page_(page), charset_(charset) {}
  void OnTag(const HtmlTag& tag) override {
    if (tag.name != "base") return;
    const HtmlAttribute* href = tag.Find("href");
    // A <base> without href, or with a bare href and no value, is passed over, so a later <base>
    // can still supply one.
    if (href == nullptr || !href->hasValue) return;
    href_ = ReadValue(href->value.In(page_), {href->quote, 0, 0}, charset_);
  }
  // Once an href is held, ScanHtml stops, so only the first qualifying <base> counts.
  bool Done() const override { return href_.has_value(); }
  std::optional<std::string> Href() && { return std::move(href_); }

 private:
  std::string_view page_;
  Charset charset_;
  std::optional<std::string> href_;
};

}  // namespace

std::optional<std::string> FirstBaseHref(std::string_view page, Charset charset) {
  FirstBase first(page, charset);
  ScanHtml(page, first);
  return std::move(first).Href();
}

PageBase DocumentBase(std::string_view page, const PageBase& ownBase) {
  const std::optional<std::string> href = FirstBaseHref(page, ownBase.charset);
  return href ? BaseFromHref(Text::FromBytesUpToZero(*href), ownBase) : ownBase;
}

PageBase DocumentBaseFor(std::string_view page, const Text& siteRoot, const Text& address,
                         const Text& contentType, ChosenCharset* chosen) {
  PageBase own = PageBaseFor(siteRoot, address);
  const ChosenCharset charset = ChoosePageCharset(page, contentType);
  if (chosen != nullptr) *chosen = charset;
  // Must come before DocumentBase, because the <base href> is read with the charset held in `own`.
  own.charset = charset.charset;
  return DocumentBase(page, own);
}

}  // namespace lumivex
