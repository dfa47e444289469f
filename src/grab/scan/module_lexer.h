// Reading ES module code for what a copy needs of it: the specifiers of its
// imports and re-exports, each `import.meta`, and the string literals that
// may name a file. A small lexer in the manner of the known module lexers:
// it knows strings, template literals (with `${…}` nested to any depth),
// comments, and tells a regular expression from a division by the token
// before it; it builds no syntax tree.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grab/scan/span.h"

namespace lumivex {

enum class SpecifierKind {
  StaticImport,    // import … from "x"; import "x"
  ExportFrom,      // export … from "x"; export * from "x"
  DynamicImport,   // import("x") or import(import.meta.resolve("x")) with a string literal
};

struct ModuleSpecifier {
  Span value;  // inside the quotes, as written (escapes not decoded)
  char quote = '"';  // the quote around it: '\'' or '"', or '`' for import(`x`)
  SpecifierKind kind = SpecifierKind::StaticImport;
  // Followed by import attributes (`with { type: "json" }`, or the older
  // `assert`): a JSON or CSS module, not JavaScript.
  bool withAttributes = false;
};

// A string literal (or a template without substitutions) that is no specifier
// and may name a file: one with a dot or an escape in it. A file is named by
// its extension, and most strings of code have neither.
struct ModuleString {
  Span value;  // inside the quotes, as written (escapes not decoded)
  char quote = '"';  // the quote around it: '\'', '"' or '`'
  // The first argument of `new URL(…, import.meta.url)`: read against the
  // module's own address rather than the page's.
  bool againstModule = false;
};

struct ModuleScan {
  std::vector<ModuleSpecifier> specifiers;
  std::vector<Span> importMeta;      // each `import.meta`, from "import" to "meta"
  std::vector<ModuleString> strings;
  int computedImports = 0;           // import(…) of anything but a literal or import.meta.resolve(…)
  int moduleWorkers = 0;             // new Worker(…) / new SharedWorker(…) given type "module"
  // False when the code ends inside a comment, string, template or regular
  // expression, or with brackets left open: such code is not read further.
  bool complete = true;
};

// One left-to-right pass; time and memory linear in the size of `code`.
ModuleScan ScanModule(std::string_view code);

// The value of the string whose inside is `value` in `code`, its escapes
// decoded (JsStringValue); nullopt when it holds an escape no module may hold.
std::optional<std::string> StringValueIn(std::string_view code, Span value, char quote);

// What the lexer takes each piece of code for.
enum class ModuleTokenKind : std::uint8_t {
  Name,          // identifier or keyword
  Punct,         // one punctuator
  String,        // '…' or "…"
  Template,      // `…` without substitutions
  TemplatePart,  // a piece of a template with substitutions
  Number,
  Regex,
};

// The kinds of the tokens of `code`, in order: what changes when a string
// written into the code does not stay one string.
std::vector<ModuleTokenKind> ModuleTokenKinds(std::string_view code);

}  // namespace lumivex
