/*
 * Applies RFC 3986 dot-segment removal to a bare path, and to the path part of a full address
 * while scheme, host, query and fragment are kept as they are.
 */
#include "grab/names/dot_segments.h"

namespace lumivex {
namespace {

bool Starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Drops the last segment of `output` and the "/" before it.
void DropLastSegment(std::string& output) {
  const std::size_t slash = output.rfind('/');
  // With no "/" the whole output goes; on empty output nothing is erased.
  output.erase(slash == std::string::npos ? 0 : slash);
}

}  // namespace

std::string RemoveDotSegments(std::string_view path) {
  std::string output;
  std::string_view input = path;
  // Every turn consumes at least one byte of the input.
  while (!input.empty()) {
    if (Starts(input, "../")) {
      input.remove_prefix(3);
    } else if (Starts(input, "./")) {
      input.remove_prefix(2);
    } else if (Starts(input, "/./")) {
      // "/./x" becomes "/x", keeping its leading "/", so the next segment still starts with a
      // slash.
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (Starts(input, "/../")) {
      // For "/a/b/../c", "/a" and "/b" are copied, then "/../c" becomes "/c" and "/b" is dropped,
      // giving "/a/c".
      input.remove_prefix(3);
      DropLastSegment(output);
    } else if (input == "/..") {
      input = "/";
      DropLastSegment(output);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t next = input.find('/', 1);
      const std::size_t take = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, take));
      input.remove_prefix(take);
    }
  }
  return output;
}

Text WithoutDotSegments(const Text& address) {
  const std::string_view bytes = address.view();
  const std::size_t schemeEnd = bytes.find("://");
  std::size_t pathStart = 0;
  if (schemeEnd != std::string_view::npos) {
    // With no "/", "?" or "#" after the host there is no path, query or fragment to change.
    pathStart = bytes.find_first_of("/?#", schemeEnd + 3);
    if (pathStart == std::string_view::npos) return address;
  }
  // A path that starts at "?" or "#" is empty, and RemoveDotSegments returns it empty.
  std::size_t pathEnd = bytes.find_first_of("?#", pathStart);
  if (pathEnd == std::string_view::npos) pathEnd = bytes.size();

  std::string result(bytes.substr(0, pathStart));
  result += RemoveDotSegments(bytes.substr(pathStart, pathEnd - pathStart));
  result += bytes.substr(pathEnd);
  return Text::FromBytesUpToZero(result);
}

}  // namespace lumivex
