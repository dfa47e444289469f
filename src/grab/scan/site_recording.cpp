/*
 * Holds the recording steps that every collector shares. A raw span is read the way a browser
 * reads it (ReadValue), dropped if it names nothing, and pushed as a ReferenceSite carrying its
 * span, pass and syntax. The attribute and style-attribute helpers map their values onto that
 * step. Small helpers read rel and type tokens and note integrity and crossorigin attributes for
 * removal.
 */
#include "grab/scan/site_recording.h"

#include "grab/scan/css_scanner.h"
#include "grab/scan/value_reading.h"
#include "primitives/files/files.h"
#include "primitives/text/ascii.h"

namespace lumivex {
bool NamesNothing(const std::string& written) {
  if (written.empty()) return true;
  for (std::string_view prefix : {"#", "data:", "javascript:", "about:", "blob:", "mailto:"}) {
    if (ascii::WordAt(written, 0, prefix)) return true;
  }
  return false;
}

bool HasControlByte(const std::string& written) {
  for (const char c : written) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and DEL count; a tab, CR or LF still in the value counts as well.
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool RecordSite(std::string_view text, Span value, const ValueSyntax& syntax, Pass pass, const ScanContext& scan,
                Sites& sites) {
  // The filter runs on the decoded, trimmed value, so a prefix written with character references
  // or leading spaces is still caught.
  std::string written = ReadValue(value.In(text), syntax, scan.charset);
  if (NamesNothing(written)) return false;
  ReferenceSite site;
  site.value = value;
  site.written = std::move(written);
  site.pass = pass;
  site.syntax = syntax;
  sites.push_back(std::move(site));
  // Once the pausesOver flag reads true, every later site is recorded without pausing.
  if (scan.pauseMs > 0 && !(scan.pausesOver != nullptr && scan.pausesOver->load())) PauseMs(scan.pauseMs);
  return true;
}

bool RecordAttribute(const ScannedPage& page, const HtmlAttribute* attribute, Pass pass,
                     const ScanContext& scan, Sites& sites) {
  // A missing attribute and one written without "=" record nothing; an empty value goes on to
  // RecordSite, where NamesNothing drops it.
  if (attribute == nullptr || !attribute->hasValue) return false;
  return RecordSite(page.text, attribute->value, InAttribute(*attribute), pass, scan, sites);
}

void RecordCssOfAttribute(const ScannedPage& page, const HtmlAttribute& attribute, Pass pass,
                          const ScanContext& scan, Sites& sites) {
  const DecodedText decoded =
      ReadDocumentText(attribute.value.In(page.text), attribute.value.begin, scan.charset, true);
  // Each found span is in decoded text; rawOffset maps it back, so in
  // style="background:url(&quot;a.png&quot;)" the site covers the raw bytes of a.png.
  for (const CssReference& found : ScanCss(decoded.text)) {
    // Only url() values are recorded here; @import targets are passed by.
    if (found.import) continue;
    const Span value{decoded.rawOffset[found.value.begin], decoded.rawOffset[found.value.end]};
    // The site keeps both the attribute's quote and the CSS quote, so a new value is written to
    // fit both.
    RecordSite(page.text, value, {attribute.quote, found.quote, 0}, pass, scan, sites);
  }
}

void NoteAttributesToDropWhenLocal(const HtmlTag& tag, ReferenceSite& site) {
  for (const HtmlAttribute& attribute : tag.attributes) {
    if (attribute.name == "integrity" || attribute.name == "crossorigin") {
      // The whole attribute span is kept, so removing it takes the name and the value together.
      site.dropWhenLocal.push_back(attribute.whole);
    }
  }
}

std::string LowerValue(const ScannedPage& page, const HtmlAttribute* attribute) {
  if (attribute == nullptr) return {};
  return ascii::Lowered(attribute->value.In(page.text));
}

bool HasToken(const ScannedPage& page, const HtmlAttribute* attribute, std::string_view token) {
  const std::string value = LowerValue(page, attribute);
  std::size_t at = 0;
  while (at < value.size()) {
    // Tokens must match exactly after lowering: rel="Alternate Stylesheet" holds stylesheet, but
    // rel="stylesheets" does not.
    const std::size_t start = value.find_first_not_of(" \t\r\n\f", at);
    if (start == std::string::npos) break;
    std::size_t end = value.find_first_of(" \t\r\n\f", start);
    if (end == std::string::npos) end = value.size();
    if (std::string_view(value).substr(start, end - start) == token) return true;
    at = end;
  }
  return false;
}

bool IsStylesheetLink(const ScannedPage& page, const HtmlTag& tag) {
  return HasToken(page, tag.Find("rel"), "stylesheet") ||
         LowerValue(page, tag.Find("type")).find("text/css") != std::string::npos;
}

}  // namespace lumivex
