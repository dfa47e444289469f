// Turning what the scanners found into reference sites: the shared steps of
// every collector.
#pragma once

#include "grab/scan/collectors.h"

namespace lumivex {

// Records `value` (a span of `text` standing where `syntax` says), read as a
// browser reads it, for `pass`, unless it names nothing; pauses as the scan
// asks. True when recorded.
bool RecordSite(std::string_view text, Span value, const ValueSyntax& syntax, Pass pass, const ScanContext& scan,
                Sites& sites);
// The same for an attribute's value; an attribute without a value records nothing.
bool RecordAttribute(const ScannedPage& page, const HtmlAttribute* attribute, Pass pass,
                     const ScanContext& scan, Sites& sites);
// integrity and crossorigin of `tag`, to drop when `site`'s target is saved.
void NoteAttributesToDropWhenLocal(const HtmlTag& tag, ReferenceSite& site);

// Whether the space-separated tokens of the attribute hold `token` (letter case ignored).
bool HasToken(const ScannedPage& page, const HtmlAttribute* attribute, std::string_view token);
// A <link> that names a stylesheet: rel holds "stylesheet" or type is text/css.
bool IsStylesheetLink(const ScannedPage& page, const HtmlTag& tag);

// Where an attribute's value stands.
inline ValueSyntax InAttribute(const HtmlAttribute& attribute) { return {attribute.quote, 0, 0}; }

// The url() values (or, with `imports`, the @import targets) of the CSS in an
// attribute's value (style="…", data-bg="url(…)"), read with its character
// references decoded and recorded where each stands in the raw text.
void RecordCssOfAttribute(const ScannedPage& page, const HtmlAttribute& attribute, Pass pass,
                          const ScanContext& scan, Sites& sites);

// The attribute's value in small letters; empty when there is none.
std::string LowerValue(const ScannedPage& page, const HtmlAttribute* attribute);

}  // namespace lumivex
