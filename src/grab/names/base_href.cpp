#include "grab/names/base_href.h"

#include <algorithm>

#include "grab/names/address.h"
#include "grab/names/text_prefix.h"
#include "primitives/text/ascii.h"

namespace lumivex {
namespace {

// Browsers read "\" as "/" in the path of a web address.
bool IsSlash(char c) { return c == '/' || c == '\\'; }

bool BeginsWithTwoSlashes(std::string_view value) {
  return value.size() >= 2 && IsSlash(value[0]) && IsSlash(value[1]);
}

bool IsWebScheme(std::string_view href) {
  const Text text = Text::FromBytesUpToZero(href.substr(0, std::min<std::size_t>(href.size(), 8)));
  return BeginsWithIgnoringCase(text, "http:") || BeginsWithIgnoringCase(text, "https:");
}

// The base without query and fragment, "\" read as "/".
std::string BasePath(std::string_view baseHref) {
  std::string path(baseHref.substr(0, std::min(baseHref.size(), baseHref.find_first_of("?#"))));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// How long the "scheme://host" or "//host" in front of `base` is; 0 for a path.
std::size_t RootLength(const std::string& base) {
  std::size_t hostStart = 0;
  if (BeginsWithTwoSlashes(base)) {
    hostStart = 2;
  } else if (BeginsWithScheme(base)) {
    const std::size_t slashes = base.find("://");
    hostStart = slashes == std::string::npos ? base.find(':') + 1 : slashes + 3;
  } else {
    return 0;
  }
  return std::min(base.size(), base.find('/', hostStart));
}

}  // namespace

bool IsIgnoredBaseHref(std::string_view href) { return BeginsWithScheme(href) && !IsWebScheme(href); }

std::string ReferenceThroughBase(std::string_view reference, std::string_view baseHref) {
  if (reference.empty() || BeginsWithScheme(reference) || IsIgnoredBaseHref(baseHref)) return std::string(reference);
  const std::string base = BasePath(baseHref);
  const std::size_t rootLength = RootLength(base);
  // The scheme in small letters, as a browser writes it.
  std::string root = base.substr(0, rootLength);
  const std::size_t schemeEnd = BeginsWithScheme(root) ? root.find(':') : 0;
  for (std::size_t i = 0; i < schemeEnd; ++i) root[i] = ascii::Lower(root[i]);
  // "//host/x" takes the base's scheme, when the base has one.
  if (BeginsWithTwoSlashes(reference)) return root.substr(0, schemeEnd + (schemeEnd > 0)) + std::string(reference);
  if (IsSlash(reference[0])) return root + std::string(reference);
  std::string path = base.substr(rootLength);
  if (!root.empty() && path.empty()) path = "/";
  if (reference[0] == '?') return root + path + std::string(reference);
  const std::size_t lastSlash = path.rfind('/');
  path.erase(lastSlash == std::string::npos ? 0 : lastSlash + 1);
  return root + path + std::string(reference);
}

}  // namespace lumivex
