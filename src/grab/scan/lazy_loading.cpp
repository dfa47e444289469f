/*
 * Finds the attributes where lazy loaders keep an image address, and records the addresses in them
 * for the image pass. Each attribute gets one reading: a srcset split into candidates, url()
 * values read as CSS, or else the whole value as one address.
 */
#include "grab/scan/lazy_loading.h"

#include <array>

#include "grab/scan/site_recording.h"
#include "grab/scan/srcset.h"
#include "grab/scan/value_reading.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// IsLazyLoadingAttribute compares names to these exactly, with case counted.
constexpr std::array<std::string_view, 9> kLazyLoadingAttributes = {
    "data-src",    "data-original",     "data-lazy-src", "data-lazy",            "data-srcset",
    "data-lazy-srcset", "data-bg", "data-background", "data-background-image"};

// Some loaders keep a flag in the same names (data-lazy="true"): a value is
// taken for an address only when it looks like one.
bool LooksLikeAnAddress(const ScannedPage& page, const HtmlAttribute& attribute, Charset charset) {
  const std::string value = ReadValue(attribute.value.In(page.text), InAttribute(attribute), charset);
  // "img/a.png" passes; "true" (no dot or slash) and "a b.png" (a space) do not.
  return value.find_first_of("./") != std::string::npos && value.find_first_of(" \t\f") == std::string::npos;
}

}  // namespace

bool IsLazyLoadingAttribute(std::string_view name) {
  for (const std::string_view known : kLazyLoadingAttributes) {
    if (name == known) return true;
  }
  return false;
}

void RecordLazyLoadingValue(const ScannedPage& page, const HtmlAttribute& attribute, const ScanContext& scan,
                            Sites& sites) {
  // This test runs first, so data-srcset and data-lazy-srcset are never read as one address.
  if (attribute.name.ends_with("srcset")) {
    for (const Span& candidate : SrcsetCandidates(page.text, attribute.value)) {
      RecordSite(page.text, candidate, InAttribute(attribute), Pass::Images, scan, sites);
    }
  } else if (ascii::Lowered(attribute.value.In(page.text)).find("url(") != std::string::npos) {
    // The value is lowered before the search, so "URL(" is found as well.
    RecordCssOfAttribute(page, attribute, Pass::Images, scan, sites);
  } else if (LooksLikeAnAddress(page, attribute, scan.charset)) {
    RecordAttribute(page, &attribute, Pass::Images, scan, sites);
  }
}

}  // namespace lumivex
