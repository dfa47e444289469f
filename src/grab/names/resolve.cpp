#include "grab/names/resolve.h"

#include <string_view>

#include "grab/names/dot_segments.h"
#include "grab/names/text_prefix.h"

namespace lumivex {
namespace {

const Text kHttp = "http://";
const Text kHttps = "https://";

// "http://" or "https://" (in small letters) when `address` begins with one.
Text SchemeOf(const Text& address) {
  if (BeginsWithIgnoringCase(address, kHttps)) return kHttps;
  if (BeginsWithIgnoringCase(address, kHttp)) return kHttp;
  return {};
}

// The folder of the page: scheme, host and the path up to and including its
// last "/", without query or fragment; the site root when the path is empty.
Text FolderOf(const Text& siteRoot, const Text& finalUrl) {
  const std::string_view bytes = finalUrl.view();
  const std::size_t schemeEnd = bytes.find("://");
  const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  const std::size_t pathStart = bytes.find_first_of("/?#", hostStart);
  if (pathStart == std::string_view::npos || bytes[pathStart] != '/') {
    return ConcatText(siteRoot, "/");
  }
  std::size_t pathEnd = bytes.find_first_of("?#", pathStart);
  if (pathEnd == std::string_view::npos) pathEnd = bytes.size();

  std::string path = RemoveDotSegments(bytes.substr(pathStart, pathEnd - pathStart));
  path.erase(path.rfind('/') + 1);  // the path still begins with "/"
  const Text host = Text::FromBytesUpToZero(bytes.substr(hostStart, pathStart - hostStart));
  const Text scheme = SchemeOf(finalUrl);
  return ConcatText(scheme.empty() ? SchemeOf(siteRoot) : scheme, host,
                    Text::FromBytesUpToZero(path));
}

}  // namespace

PageBase PageBaseFor(const Text& siteRoot, const Text& finalUrl) {
  PageBase base;
  base.siteRoot = siteRoot;
  base.scheme = SchemeOf(finalUrl);
  if (base.scheme.empty()) base.scheme = SchemeOf(siteRoot);
  if (base.scheme.empty()) base.scheme = kHttp;
  base.folderUrl = finalUrl.empty() ? ConcatText(siteRoot, "/") : FolderOf(siteRoot, finalUrl);
  return base;
}

// Only a reference that begins with a scheme is absolute: "http://" further
// on (go.php?u=http://...) is part of a relative reference.
Text ResolveUrl(const Text& reference, const PageBase& base) {
  Text address;
  if (BeginsWithIgnoringCase(reference, kHttp) || BeginsWithIgnoringCase(reference, kHttps)) {
    address = reference;
  } else if (BeginsWithIgnoringCase(reference, "//")) {
    address = ConcatText(base.scheme, RightPart(reference, TextLength(reference) - 2));
  } else if (BeginsWithIgnoringCase(reference, "/")) {
    address = ConcatText(base.siteRoot, reference);
  } else {
    address = ConcatText(base.folderUrl, reference);
  }
  return WithoutDotSegments(address);
}

Text ParentSegment(const Text& resolvedUrl) {
  const int lastSlash = FindLastText(resolvedUrl, "/", true);
  const Text head = LeftPart(resolvedUrl, lastSlash - 1);
  const int slashInHead = FindLastText(head, "/", true);
  return RightPart(head, TextLength(head) - slashInHead);
}

Text FileSegment(const Text& resolvedUrl) {
  const int lastSlash = FindLastText(resolvedUrl, "/", true);
  return RightPart(resolvedUrl, TextLength(resolvedUrl) - lastSlash);
}

}  // namespace lumivex
