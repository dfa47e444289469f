// Turning a collected reference into the address to fetch and the flat local
// name it is saved and linked under.
#pragma once

#include <string_view>

#include "grab/names/name_kind.h"
#include "primitives/text/charset_conversion.h"
#include "primitives/text/text.h"

namespace lumivex {

// What relative references resolve against.
struct PageBase {
  Text scheme;      // "http://" or "https://", of the page as finally fetched
  Text siteRoot;    // scheme and host, no trailing "/"
  Text folderUrl;   // the page's folder, ending with "/"
  Charset charset = Charset::Utf8;  // the document's: its queries are sent in it
};

// The base of a page fetched (after redirects) from `finalUrl`, whose run has
// the site root `siteRoot`.
PageBase PageBaseFor(const Text& siteRoot, const Text& finalUrl);

// Absolute references ("http://", "https://") stay; "//host/x" takes the page's
// scheme; "/x" resolves against the site root, anything else against the page's
// folder. A "\" before the query is a "/", as browsers read it. Dot segments
// are removed from the result, which is then written as it is requested
// (EncodeAddress: the path in UTF-8, the query in the document's charset,
// percent-encoded), so every spelling of one address gives one text.
Text ResolveUrl(const Text& reference, const PageBase& base);

// The base of a document whose first <base> names `href` (read, not yet
// resolved): `href` resolved against the document's own base. The document's
// own base when `href` has a scheme other than http or https ("javascript:",
// "data:"), as browsers ignore such a base, or resolves to no web address.
PageBase BaseFromHref(const Text& href, const PageBase& documentBase);

// A resolved address with its percent-encoded characters of 0x80 and above
// decoded into UTF-8, so that the name made of it reads as the page wrote it
// ("%E5%9B%BE" → "图"): in the path as UTF-8, in the query as `queryCharset`
// (the query stays encoded when its escapes spell no characters there);
// escapes of ASCII stay.
Text AddressForNaming(const Text& resolvedUrl, Charset queryCharset = Charset::Utf8);
// The last directory name before the file name of a resolved address.
Text ParentSegment(const Text& resolvedUrl);
// What follows the last "/" of a resolved address.
Text FileSegment(const Text& resolvedUrl);
// The one safe flat file name in the data folder: ParentSegment + FileSegment
// of the path, the query (made safe) before the extension, no fragment;
// ending in ".css" or ".html" as `kind` asks, a resource in `ending` when
// one is given (".js" for an answer typed as a script); "_" in front of a device name;
// at most 200 bytes, a longer one cut on the character bounds of `charset`
// (the charset the address's bytes are in) and ending in a short hash of the
// address before its extension.
Text LocalName(const Text& resolvedUrl, NameKind kind = NameKind::resource,
               CodePage charset = CurrentCodePage(), std::string_view ending = {});
// `name` with "-<number>" before its extension ("imgx.png" → "imgx-2.png"),
// shortened first where needed so that the result keeps the length limit.
Text NumberedName(const Text& name, int number, CodePage charset = CurrentCodePage());
// `name` with "-<tag>" before its extension, shortened the same way.
Text TaggedName(const Text& name, std::string_view tag, CodePage charset = CurrentCodePage());

}  // namespace lumivex
