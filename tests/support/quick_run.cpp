/*
 * Builds run options for fast local tests and splits logged text into lines.
 */
#include "support/quick_run.h"

namespace lumivex::test {

RunOptions QuickRunOptions() {
  RunOptions options;
  options.scanPauseMs = 0;
  options.fetch.noProxy = true;
  options.fetch.connectTimeout = std::chrono::seconds(5);
  options.fetch.stallTimeout = std::chrono::seconds(30);
  return options;
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each line end closes a piece, so "a\r\n\r\nb" gives "a", "" and "b". A trailing line end adds
  // no empty piece, and "" gives none.
  for (std::size_t end; (end = text.find(lineEnd, start)) != std::string::npos; start = end + lineEnd.size()) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace lumivex::test
