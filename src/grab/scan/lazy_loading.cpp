#include "grab/scan/lazy_loading.h"

#include <array>

#include "grab/scan/ascii.h"
#include "grab/scan/site_recording.h"
#include "grab/scan/srcset.h"

namespace lumivex {
namespace {

constexpr std::array<std::string_view, 9> kLazyLoadingAttributes = {
    "data-src",    "data-original",     "data-lazy-src", "data-lazy",            "data-srcset",
    "data-lazy-srcset", "data-bg", "data-background", "data-background-image"};

}  // namespace

bool IsLazyLoadingAttribute(std::string_view name) {
  for (const std::string_view known : kLazyLoadingAttributes) {
    if (name == known) return true;
  }
  return false;
}

void RecordLazyLoadingValue(const ScannedPage& page, const HtmlAttribute& attribute, const ScanContext& scan,
                            Sites& sites) {
  if (attribute.name.ends_with("srcset")) {
    for (const Span& candidate : SrcsetCandidates(page.text, attribute.value)) {
      RecordSite(page.text, candidate, InAttribute(attribute), Pass::Images, scan, sites);
    }
  } else if (ascii::Lowered(attribute.value.In(page.text)).find("url(") != std::string::npos) {
    RecordCssOfAttribute(page, attribute, Pass::Images, scan, sites);
  } else {
    RecordAttribute(page, &attribute, Pass::Images, scan, sites);
  }
}

}  // namespace lumivex
