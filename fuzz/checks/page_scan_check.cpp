/*
 * Scans the input as a page and as a stylesheet, and checks each recorded reference site against
 * the bytes. Its span must lie inside and read back as the recorded value. A value that names
 * nothing is allowed only on a site marked for removal. The spans marked for removal or dropping
 * must lie inside too. A copy with a line break in front is scanned the same way, and every site
 * must come back one byte later with its other fields unchanged. Last, the detected charset must
 * be one of two names.
 */
#include "checks/page_scan_check.h"

#include "grab/scan/charset.h"
#include "grab/scan/collectors.h"
#include "grab/scan/value_reading.h"

namespace lumivex::fuzz {
namespace {

// An empty span at the very end counts as inside: [5, 5) in a 5-byte text passes.
bool Inside(Span span, std::string_view text) {
  return span.begin <= span.end && span.end <= text.size();
}

Fault CheckSites(std::string_view text, const Sites& sites, const char* scannedAs) {
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const ReferenceSite& site = sites[i];
    // Names the scan, the site's index and its value span, so every fault below points to one
    // site.
    const std::string where = std::string(scannedAs) + " site " + std::to_string(i) + " [" +
                              std::to_string(site.value.begin) + ", " + std::to_string(site.value.end) + ")";
    if (!Inside(site.value, text)) {
      return where + " lies outside the input of " + std::to_string(text.size()) + " bytes";
    }
    // A site inside an srcdoc was read from the decoded attribute.
    if (site.srcdocLevels == 0 && ReadValue(site.value.In(text), site.syntax, Charset::Utf8) != site.written) {
      return where + ": the span " + Printable(site.value.In(text)) + " does not read as the recorded " +
             Printable(site.written);
    }
    // A <base href> is recorded to be removed even when it names nothing.
    if (NamesNothing(site.written) && !site.removeInCopy) {
      return where + " records a value that names nothing: " + Printable(site.written);
    }
    for (const Span& attribute : site.dropWhenLocal) {
      if (!Inside(attribute, text)) return where + ": an attribute to drop lies outside the input";
    }
    // The attribute to remove must lie inside and hold the whole value: a value at [10, 20) passes
    // in a removal span [4, 21).
    if (site.removeInCopy && !(Inside(*site.removeInCopy, text) && site.removeInCopy->begin <= site.value.begin &&
                               site.value.end <= site.removeInCopy->end)) {
      return where + ": the attribute to remove does not hold the value";
    }
  }
  return std::nullopt;
}

Span Moved(Span span, std::size_t by) { return {span.begin + by, span.end + by}; }

// A line break in front of the text is text outside every tag and rule, so
// the scan must find the same sites, each one byte further on.
Fault CheckMovedByLeadingLineBreak(const Sites& sites, const Sites& moved, const char* scannedAs) {
  if (moved.size() != sites.size()) {
    return std::string(scannedAs) + ": a leading line break changes the number of sites from " +
           std::to_string(sites.size()) + " to " + std::to_string(moved.size());
  }
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const ReferenceSite& site = sites[i];
    const ReferenceSite& other = moved[i];
    // The removal span is compared only by presence, while each attribute to drop must move by one
    // byte like the value.
    bool same = other.value == Moved(site.value, 1) && other.written == site.written &&
                other.pass == site.pass && other.import == site.import &&
                other.syntax.attributeQuote == site.syntax.attributeQuote &&
                other.syntax.cssQuote == site.syntax.cssQuote && other.syntax.scriptQuote == site.syntax.scriptQuote &&
                other.removeInCopy.has_value() == site.removeInCopy.has_value() &&
                other.dropWhenLocal.size() == site.dropWhenLocal.size();
    for (std::size_t d = 0; same && d < site.dropWhenLocal.size(); ++d) {
      same = other.dropWhenLocal[d] == Moved(site.dropWhenLocal[d], 1);
    }
    if (!same) {
      return std::string(scannedAs) + " site " + std::to_string(i) + " " + Printable(site.written) +
             " is not found one byte further on after a leading line break (there: " +
             Printable(other.written) + ")";
    }
  }
  return std::nullopt;
}

}  // namespace

Fault CheckPageScan(std::string_view input) {
  // One context serves all four scans, so any difference between the original and the moved copy
  // comes from the input alone.
  const ScanContext noPauses{0};
  const Sites pageSites = CollectPageReferences(ScanPage(input), noPauses);
  const Sites stylesheetSites = CollectStylesheetReferences(input, noPauses);
  if (Fault fault = CheckSites(input, pageSites, "page")) return fault;
  if (Fault fault = CheckSites(input, stylesheetSites, "stylesheet")) return fault;

  const std::string afterLineBreak = "\n" + std::string(input);
  const Sites movedPageSites = CollectPageReferences(ScanPage(afterLineBreak), noPauses);
  if (Fault fault = CheckMovedByLeadingLineBreak(pageSites, movedPageSites, "page")) return fault;
  const Sites movedStylesheetSites = CollectStylesheetReferences(afterLineBreak, noPauses);
  if (Fault fault = CheckMovedByLeadingLineBreak(stylesheetSites, movedStylesheetSites, "stylesheet")) {
    return fault;
  }
  const Text charset = DetectPageCharset(input);
  // Any detected text other than exactly GBK or UTF is a fault, shown as printable bytes.
  if (charset != Text("GBK") && charset != Text("UTF")) return "charset " + Printable(charset.view());
  return std::nullopt;
}

}  // namespace lumivex::fuzz
