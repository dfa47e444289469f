#include "grab/rewrite/rewrite.h"

#include <functional>

#include "grab/scan/extract.h"
#include "grab/download/list_files.h"
#include "grab/save_locations.h"
#include "grab/rewrite/whole_reference.h"
#include "primitives/files.h"

namespace lumivex {
namespace {

// Every line of a list file up to its end or its first empty line.
TextList ReadListFile(const Text& path) {
  TextList lines;
  const FileNumber file = OpenFile(path, OpenMode::ReadOnly, ShareMode::Shared);
  for (Text line = ReadLine(file); !line.empty(); line = ReadLine(file)) lines.Append(line);
  CloseFile(file);
  return lines;
}

// Applies `edit` to each stretch of the file between zero bytes and writes
// the result back, so nothing after a zero byte is lost. A file that cannot be
// read (or is empty) is left as it is.
void RewriteFile(const Text& path, const std::function<Text(Text)>& edit) {
  const Bytes original = ReadWholeFile(path);
  if (original.empty()) return;
  const std::string_view bytes = original.view();
  std::string rewritten;
  rewritten.reserve(bytes.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t zero = bytes.find('\0', start);
    const std::size_t end = zero == std::string_view::npos ? bytes.size() : zero;
    rewritten += edit(Text::FromBytesUpToZero(bytes.substr(start, end - start))).view();
    if (zero == std::string_view::npos) break;
    rewritten += '\0';
    start = zero + 1;
  }
  if (rewritten != bytes) WriteWholeFile(path, Bytes(std::move(rewritten)));
}

bool IsRootRelativeOrAbsolute(const Text& reference) {
  return FindText(reference, "/", false) == 1 || FindText(reference, "http://", true) == 1 ||
         FindText(reference, "https://", true) == 1;
}

// The same-site absolute form "<siteRoot>/x" as the page holds it after its
// own site root was cut: "/x".
Text CutSiteRoot(const Text& text, const Text& siteRoot, bool caseSensitive) {
  return ReplaceText(text, ConcatText(siteRoot, "/"), "/", caseSensitive);
}

Text RewritePage(Text page, const Text& siteRoot, const Text& dataFolderName, const TextList& entries,
                 const PageBase& base) {
  page = CutSiteRoot(page, siteRoot, false);
  for (int i = 1; i <= entries.Count(); ++i) {
    const Text& entry = entries[i];
    const Text link = ConcatText(dataFolderName, LocalName(ResolveUrl(entry, base)));
    page = ReplaceWholeReferences(page, CutSiteRoot(entry, siteRoot, true), link);
  }
  return page;
}

Text RewriteStylesheet(Text stylesheet, const TextList& entries, const TextList& segments,
                       const PageBase& base) {
  for (int i = 1; i <= entries.Count(); ++i) {
    const Text& entry = entries[i];
    // The name the entry was saved under: resolved as listed, before any cut.
    const Text localName = LocalName(ResolveUrl(entry, base));
    if (IsRootRelativeOrAbsolute(entry)) stylesheet = ReplaceWholeReferences(stylesheet, entry, localName);

    Text cut = FindText(entry, "/", false) == 1 ? RightPart(entry, TextLength(entry) - 1) : entry;
    if (cut.empty()) break;
    for (int g = 1; g <= segments.Count(); ++g) cut = ReplaceText(cut, segments[g], "", 1, false);
    stylesheet = ReplaceWholeReferences(stylesheet, cut, localName);
  }
  return stylesheet;
}

}  // namespace

void AppendStylesheetSegments(const Text& stylesheetReference, TextList& segments) {
  Text rest = stylesheetReference;
  while (FindText(rest, "/", false) != -1) {
    for (const Text& scheme : {Text("http://"), Text("https://")}) {
      if (FindText(rest, scheme, true) == -1) continue;
      segments.Append(scheme);
      rest = ReplaceText(rest, scheme, "", false);
    }
    if (FindText(rest, "/", false) == 1) rest = RightPart(rest, TextLength(rest) - 1);
    const Text segment = ExtractBetween(rest, "", "/", true, false);
    // A lone "/" stands for the site root, which the entries are cut to
    // already; as a segment it would take the first "/" out of every later entry.
    if (!TextEquals(segment, "/")) segments.Append(segment);
    rest = ReplaceText(rest, segment, "", false);
  }
}

void RewriteLinks(const Text& siteRoot, const Text& mainPagePath, const SaveLocations& locations,
                  const PageBase& base) {
  const TextList entries = ReadListFile(EntryListPath());
  const TextList stylesheets = ReadListFile(StylesheetListPath());

  RewriteFile(mainPagePath, [&](Text page) {
    return RewritePage(std::move(page), siteRoot, locations.dataFolderName, entries, base);
  });

  // Segments of earlier stylesheets stay in the list for the later ones.
  TextList segments;
  for (int i = 1; i <= stylesheets.Count(); ++i) {
    AppendStylesheetSegments(stylesheets[i], segments);
    const Text path = ConcatText(DataPath(locations), LocalName(ResolveUrl(stylesheets[i], base)));
    RewriteFile(path, [&](Text stylesheet) {
      return RewriteStylesheet(std::move(stylesheet), entries, segments, base);
    });
  }
}

}  // namespace lumivex
