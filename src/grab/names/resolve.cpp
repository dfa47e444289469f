#include "grab/names/resolve.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "grab/names/address.h"
#include "grab/names/base_href.h"
#include "grab/names/dot_segments.h"
#include "grab/names/text_prefix.h"
#include "primitives/fetch/url_encoding.h"
#include "primitives/text/ascii.h"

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

// "\" before the query or fragment read as "/".
Text WithForwardSlashes(const Text& reference) {
  std::string bytes = reference.str();
  const std::size_t end = std::min(bytes.size(), bytes.find_first_of("?#"));
  if (bytes.find('\\') >= end) return reference;
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\\') bytes[i] = '/';
  }
  return Text::FromBytesUpToZero(bytes);
}

// The byte "%XX" at `at` stands for; -1 when there is no such escape.
int HexByte(std::string_view text, std::size_t at) {
  if (at >= text.size() || text.size() - at < 3) return -1;
  if (text[at] != '%') return -1;
  const int high = ascii::HexValue(text[at + 1]);
  const int low = ascii::HexValue(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// How many escapes from `at` on spell one UTF-8 character of 0x80 and above; 0: none.
std::size_t EncodedCharacterLength(std::string_view text, std::size_t at) {
  const int lead = HexByte(text, at);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  for (std::size_t i = 1; i < length; ++i) {
    const int next = HexByte(text, at + 3 * i);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

// `text` with each run of escapes that spells one UTF-8 character of 0x80 and
// above decoded.
std::string DecodedUtf8Characters(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = EncodedCharacterLength(text, at);
    if (length == 0) {
      decoded += text[at++];
      continue;
    }
    for (std::size_t i = 0; i < length; ++i, at += 3) decoded += static_cast<char>(HexByte(text, at));
  }
  return decoded;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || text.size() - at < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

// A query sent in GBK, its escapes of 0x80 and above read as GBK characters;
// as it is when they do not all spell characters.
std::string DecodedGbkCharacters(std::string_view query) {
  std::string bytes;
  bytes.reserve(query.size());
  for (std::size_t at = 0; at < query.size();) {
    const int byte = HexByte(query, at);
    if (byte >= 0x80) {
      bytes += static_cast<char>(byte);
      at += 3;
    } else {
      bytes += query[at++];
    }
  }
  std::string utf8 = GbkToUtf8(bytes);
  return IsValidUtf8(utf8) ? utf8 : std::string(query);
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
Text ResolveUrl(const Text& written, const PageBase& base) {
  const Text reference = WithForwardSlashes(written);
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
  return Text::FromBytesUpToZero(EncodeAddress(WithoutDotSegments(address).view(), base.charset));
}

PageBase BaseFromHref(const Text& href, const PageBase& documentBase) {
  if (IsIgnoredBaseHref(href.view())) return documentBase;
  const Text resolved = ResolveUrl(href, documentBase);
  if (!BeginsWithIgnoringCase(resolved, kHttp) && !BeginsWithIgnoringCase(resolved, kHttps)) return documentBase;
  PageBase base = PageBaseFor(DeriveSiteRoot(resolved), resolved);
  base.charset = documentBase.charset;
  return base;
}

Text AddressForNaming(const Text& resolvedUrl, Charset queryCharset) {
  const std::string_view url = resolvedUrl.view();
  const std::size_t queryStart = std::min(url.size(), url.find('?'));
  const std::size_t queryEnd = std::min(url.size(), url.find('#', queryStart));
  std::string named = DecodedUtf8Characters(url.substr(0, queryStart));
  const std::string_view query = url.substr(queryStart, queryEnd - queryStart);
  named += queryCharset == Charset::Gbk ? DecodedGbkCharacters(query) : DecodedUtf8Characters(query);
  named += url.substr(queryEnd);
  return Text::FromBytesUpToZero(named);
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
