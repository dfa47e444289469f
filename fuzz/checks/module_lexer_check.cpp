/*
 * Checks one input against the module lexer from several sides. First it reads the bytes as an
 * import map whose written JSON must read back the same. Then it scans them as module code whose
 * quoted spans must sit between matching quotes, in order. That scan is compared with scans of
 * changed copies: a line break put in front, a static import appended, and every quoted text
 * replaced by an escaped address. CheckModuleScan stops at the first fault, so each later check
 * sees only inputs that passed the earlier ones.
 */
#include "checks/module_lexer_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "grab/modules/import_map.h"
#include "grab/scan/js_string.h"
#include "grab/scan/module_lexer.h"

namespace lumivex::fuzz {
namespace {

// Appended by CheckProbeFound; the scan must hand back exactly these bytes as its last specifier.
const std::string_view kProbe = "./lumivex-probe.js";

std::string SpanText(Span span) {
  return "[" + std::to_string(span.begin) + ", " + std::to_string(span.end) + ")";
}

// Specifiers and strings together, in order of their spans.
std::vector<Span> QuotedSpans(const ModuleScan& scan) {
  std::vector<Span> spans;
  for (const ModuleSpecifier& specifier : scan.specifiers) spans.push_back(specifier.value);
  for (const ModuleString& string : scan.strings) spans.push_back(string.value);
  // Sorted by start, so CheckQuoted finds any overlap by comparing each span only with the one
  // before it.
  std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.begin < b.begin; });
  return spans;
}

Fault CheckQuoted(std::string_view code, const ModuleScan& scan) {
  const std::vector<Span> spans = QuotedSpans(scan);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span span = spans[i];
    // Both quotes must lie inside the input, so begin is at least 1 and end is below the size: in
    // the 3-byte input "a" the span [1, 2) passes, with its quotes at 0 and 2.
    if (span.begin == 0 || span.begin > span.end || span.end >= code.size()) {
      return "quoted text " + SpanText(span) + " lies outside the quotes of an input of " +
             std::to_string(code.size()) + " bytes";
    }
    const char open = code[span.begin - 1];
    const char close = code[span.end];
    if ((open != '"' && open != '\'' && open != '`') || close != open) {
      return "quoted text " + SpanText(span) + " stands between " + Printable(std::string_view(&open, 1)) +
             " and " + Printable(std::string_view(&close, 1));
    }
    if (i > 0 && spans[i - 1].end >= span.begin) {
      return "quoted texts " + SpanText(spans[i - 1]) + " and " + SpanText(span) + " overlap";
    }
  }
  // Only a dynamic import may take its specifier from a backtick template; any other kind must
  // stand in single or double quotes.
  for (const ModuleSpecifier& specifier : scan.specifiers) {
    if (specifier.value.begin > 0 && code[specifier.value.begin - 1] == '`' &&
        specifier.kind != SpecifierKind::DynamicImport) {
      return "a template " + SpanText(specifier.value) + " is taken as a static specifier";
    }
  }
  for (const Span& meta : scan.importMeta) {
    // Unlike a quoted text, import.meta may end on the input's last byte, so an end equal to the
    // size is allowed.
    if (meta.begin > meta.end || meta.end > code.size()) return "import.meta " + SpanText(meta) + " lies outside";
    const std::string_view text = meta.In(code);
    if (!text.starts_with("import") || !text.ends_with("meta")) {
      return "import.meta " + SpanText(meta) + " reads " + Printable(text);
    }
  }
  return std::nullopt;
}

Fault CheckProbeFound(std::string_view input) {
  // The line break ends a trailing line comment and the semicolon ends a trailing statement, so
  // the probe import starts a statement of its own.
  const std::string code = std::string(input) + "\n;import \"" + std::string(kProbe) + "\";\n";
  const ModuleScan scan = ScanModule(code);
  if (!scan.complete) return std::string("a static import after complete code leaves it incomplete");
  if (scan.specifiers.empty() || scan.specifiers.back().value.In(code) != kProbe ||
      scan.specifiers.back().kind != SpecifierKind::StaticImport) {
    return std::string("a static import after complete code is not its last specifier");
  }
  return std::nullopt;
}

Fault CheckMoved(std::string_view input, const ModuleScan& scan) {
  const std::string code = "\n" + std::string(input);
  const ModuleScan moved = ScanModule(code);
  if (moved.specifiers.size() != scan.specifiers.size() || moved.strings.size() != scan.strings.size() ||
      moved.importMeta.size() != scan.importMeta.size() || moved.complete != scan.complete ||
      moved.computedImports != scan.computedImports || moved.moduleWorkers != scan.moduleWorkers) {
    return std::string("a leading line break changes what is found");
  }
  for (std::size_t i = 0; i < scan.specifiers.size(); ++i) {
    // Specifiers must keep their order and kind, with each start shifted by one; strings and
    // import.meta are compared only by count above.
    if (moved.specifiers[i].value.begin != scan.specifiers[i].value.begin + 1 ||
        moved.specifiers[i].kind != scan.specifiers[i].kind) {
      return "a leading line break moves specifier " + std::to_string(i) + " wrongly";
    }
  }
  return std::nullopt;
}

// Addresses that would end or change a string written into it raw.
constexpr std::string_view kHostileTails[] = {
    "'+(window.__pwned=1)+'", "\"+(window.__pwned=1)+\"", "`${window.__pwned=1}`", "\\'\\", "\n\r",
    "\xE2\x80\xA8\xE2\x80\xA9", "</ScRiPt><!--", "",
};

// Each specifier and string written again as an address made of the input's
// own bytes and a hostile tail, escaped for its quote: the code must lex to
// the same kinds of tokens, and each specifier must read as its new address.
Fault CheckRewrittenStrings(std::string_view code, const ModuleScan& scan) {
  struct Written {
    Span span;
    char quote;
    std::string address;
  };
  std::vector<Written> written;
  const auto add = [&](Span span, char quote) {
    const std::size_t index = written.size();
    // Called only for a span that CheckQuoted placed inside the code, so code.size() is not zero
    // here. Address i takes up to 24 bytes from (i * 7) % size plus tail i % 8: in 50-byte code,
    // address 9 starts at byte 13 and gets the second tail.
    std::string address = "http://127.0.0.1/" + std::string(code.substr((index * 7) % code.size(), 24));
    address += kHostileTails[index % std::size(kHostileTails)];
    written.push_back({span, quote, std::move(address)});
  };
  // Specifiers are added first, so written[i] is specifier i for every i below their count, which
  // the read-back loop below relies on.
  for (const ModuleSpecifier& specifier : scan.specifiers) add(specifier.value, specifier.quote);
  for (const ModuleString& string : scan.strings) add(string.value, string.quote);
  if (written.empty()) return std::nullopt;
  std::vector<std::size_t> order(written.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only the indexes are sorted, so written keeps its order while the text is rebuilt left to
  // right.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return written[a].span.begin < written[b].span.begin; });
  std::string rewritten;
  std::size_t reached = 0;
  for (const std::size_t i : order) {
    // The spans are sorted and CheckQuoted showed each ends before the next begins, so begin is
    // never below reached.
    rewritten.append(code.substr(reached, written[i].span.begin - reached));
    rewritten += JsStringBody(written[i].address, written[i].quote);
    reached = written[i].span.end;
  }
  rewritten.append(code.substr(reached));
  if (ModuleTokenKinds(rewritten) != ModuleTokenKinds(code)) {
    return "strings written with new addresses change the tokens of the code: " + Printable(rewritten);
  }
  const ModuleScan again = ScanModule(rewritten);
  if (again.specifiers.size() != scan.specifiers.size()) {
    return "strings written with new addresses change the specifiers found: " + Printable(rewritten);
  }
  for (std::size_t i = 0; i < again.specifiers.size(); ++i) {
    const ModuleSpecifier& specifier = again.specifiers[i];
    if (StringValueIn(rewritten, specifier.value, specifier.quote) != written[i].address) {
      return "specifier " + std::to_string(i) + " does not read back as " + Printable(written[i].address) + ": " +
             Printable(specifier.value.In(rewritten));
    }
  }
  return std::nullopt;
}

// The same bytes as the JSON of a page's import map: what is read must be
// read back the same from the map written for the copy.
Fault CheckImportMap(std::string_view input) {
  const ImportEntries entries = ReadImportMap(input);
  const std::string written = ImportMapJson(entries);
  // A "<" in the written JSON could open or close a tag once the map stands inside the page, so
  // none may appear.
  if (written.find('<') != std::string::npos) return "an import map written for a page holds a \"<\": " + Printable(written);
  if (ReadImportMap(written) != entries) return "an import map does not read back as written: " + Printable(written);
  return std::nullopt;
}

}  // namespace

Fault CheckModuleScan(std::string_view input) {
  if (Fault fault = CheckImportMap(input)) return fault;
  const ModuleScan scan = ScanModule(input);
  if (Fault fault = CheckQuoted(input, scan)) return fault;
  // A hashbang counts only at the very start: a line break in front changes it.
  if (!input.starts_with("#!")) {
    if (Fault fault = CheckMoved(input, scan)) return fault;
  }
  // The probe and the rewrite build on code read to its end; an incomplete scan skips both.
  if (scan.complete) {
    if (Fault fault = CheckProbeFound(input)) return fault;
    if (Fault fault = CheckRewrittenStrings(input, scan)) return fault;
  }
  return std::nullopt;
}

}  // namespace lumivex::fuzz
