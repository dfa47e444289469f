// The <base href> of a document, which every relative reference in it
// resolves against.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "grab/names/resolve.h"
#include "grab/scan/charset.h"
#include "primitives/text/charset_conversion.h"

namespace lumivex {

// The href of the first <base> that has one, read as a browser reads it;
// nullopt when no <base> has an href. The scan stops at that tag.
std::optional<std::string> FirstBaseHref(std::string_view page, Charset charset);

// What the references of the document `page` resolve against: the first
// <base href> resolved against `ownBase` (the document's own address, with
// its charset), else `ownBase` itself.
PageBase DocumentBase(std::string_view page, const PageBase& ownBase);

// All of it for a document fetched (after redirects) from `address` in a run
// with the site root `siteRoot`, answered with the Content-Type `contentType`:
// its own base, its charset (ChoosePageCharset, whose choice goes to
// `chosen` when given), then its <base href>. Scan it with
// ScanContext{pause, base.charset}.
PageBase DocumentBaseFor(std::string_view page, const Text& siteRoot, const Text& address,
                         const Text& contentType, ChosenCharset* chosen = nullptr);

}  // namespace lumivex
