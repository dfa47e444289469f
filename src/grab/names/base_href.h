// A <base href> as browsers take it: ignored when it names no web address,
// and for a document inside another (an srcdoc), resolved against the base of
// the document around it.
#pragma once

#include <string>
#include <string_view>

namespace lumivex {

// `href` (read, not yet resolved) begins with a scheme other than http or
// https ("javascript:", "data:"): a browser uses no such base.
bool IsIgnoredBaseHref(std::string_view href);

// A reference of a document whose base is `baseHref`, where that base is
// itself read against the base of an enclosing document, rewritten so that
// it resolves against the enclosing document's base to the same address:
// "img/a.png" under the base "sub/" becomes "sub/img/a.png", under
// "http://cdn/x/" becomes "http://cdn/x/img/a.png". A reference with a
// scheme or "//", and every reference under an ignored base, stays as it is.
std::string ReferenceThroughBase(std::string_view reference, std::string_view baseHref);

}  // namespace lumivex
