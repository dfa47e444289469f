// The tags, style blocks and script blocks of a page, in one left-to-right
// pass: each piece is taken where it stands, nothing is cut out of the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grab/scan/span.h"

namespace lumivex {

struct HtmlAttribute {
  std::string name;   // in small letters
  Span value;         // without its quotes; empty when the attribute has no value
  Span whole;         // the white space before the name up to the end of the value
  bool hasValue = false;
  char quote = ' ';   // the value's quote, '"' or '\''; ' ' for a bare value
};

struct HtmlTag {
  std::string name;   // in small letters
  Span whole;         // "<" up to and including ">" (or the end of the text)
  std::vector<HtmlAttribute> attributes;

  // The first attribute called `name` (small letters); nullptr when there is none.
  const HtmlAttribute* Find(std::string_view name) const;
};

// What a scan meets, handed over as it goes: nothing is kept, so a page of
// millions of tags costs no more memory than one.
class HtmlVisitor {
 public:
  virtual ~HtmlVisitor() = default;
  // A start tag, in page order (valid during the call only).
  virtual void OnTag(const HtmlTag& /*tag*/) {}
  // The text inside <style> … </style>, after OnTag of its <style>.
  virtual void OnStyleBlock(Span /*inside*/) {}
  // The text inside <script> … </script>, after OnTag of its <script>.
  virtual void OnScriptBlock(Span /*inside*/) {}
  // True once the visitor needs nothing more: the scan ends.
  virtual bool Done() const { return false; }
};

// Reads `page` as a browser does, well enough to find addresses: a tag cut
// off by the end of the text is dropped, comments are skipped (the inside of a conditional comment is read as markup), the text of
// <script>, <style>, <textarea> and <title> holds no tags, attribute values
// may be quoted with " or ' or stand bare. Every input ends the scan in time
// linear in its size.
void ScanHtml(std::string_view page, HtmlVisitor& visitor);

// The text of a value as it is used: tab, CR and LF removed, surrounding
// white space trimmed, as browsers do with addresses.
std::string CleanedValue(std::string_view value);

}  // namespace lumivex
