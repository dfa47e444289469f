#include "checks/module_lexer_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "grab/modules/import_map.h"
#include "grab/scan/module_lexer.h"

namespace lumivex::fuzz {
namespace {

const std::string_view kProbe = "./lumivex-probe.js";

std::string SpanText(Span span) {
  return "[" + std::to_string(span.begin) + ", " + std::to_string(span.end) + ")";
}

// Specifiers and strings together, in order of their spans.
std::vector<Span> QuotedSpans(const ModuleScan& scan) {
  std::vector<Span> spans;
  for (const ModuleSpecifier& specifier : scan.specifiers) spans.push_back(specifier.value);
  for (const ModuleString& string : scan.strings) spans.push_back(string.value);
  std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.begin < b.begin; });
  return spans;
}

Fault CheckQuoted(std::string_view code, const ModuleScan& scan) {
  const std::vector<Span> spans = QuotedSpans(scan);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Span span = spans[i];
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
  for (const ModuleSpecifier& specifier : scan.specifiers) {
    if (specifier.value.begin > 0 && code[specifier.value.begin - 1] == '`' &&
        specifier.kind != SpecifierKind::DynamicImport) {
      return "a template " + SpanText(specifier.value) + " is taken as a static specifier";
    }
  }
  for (const Span& meta : scan.importMeta) {
    if (meta.begin > meta.end || meta.end > code.size()) return "import.meta " + SpanText(meta) + " lies outside";
    const std::string_view text = meta.In(code);
    if (!text.starts_with("import") || !text.ends_with("meta")) {
      return "import.meta " + SpanText(meta) + " reads " + Printable(text);
    }
  }
  return std::nullopt;
}

Fault CheckProbeFound(std::string_view input) {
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
    if (moved.specifiers[i].value.begin != scan.specifiers[i].value.begin + 1 ||
        moved.specifiers[i].kind != scan.specifiers[i].kind) {
      return "a leading line break moves specifier " + std::to_string(i) + " wrongly";
    }
  }
  return std::nullopt;
}

// The same bytes as the JSON of a page's import map: what is read must be
// read back the same from the map written for the copy.
Fault CheckImportMap(std::string_view input) {
  const ImportEntries entries = ReadImportMap(input);
  const std::string written = ImportMapJson(entries);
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
  if (scan.complete) {
    if (Fault fault = CheckProbeFound(input)) return fault;
  }
  return std::nullopt;
}

}  // namespace lumivex::fuzz
