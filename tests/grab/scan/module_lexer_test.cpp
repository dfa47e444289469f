// What the module lexer reads out of module code: one table per behaviour.
#include "grab/scan/module_lexer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// "i:x" static import, "e:x" re-export, "d:x" import("x"); " with" when
// import attributes follow.
std::vector<std::string> Specifiers(std::string_view code, const ModuleScan& scan) {
  std::vector<std::string> found;
  for (const ModuleSpecifier& specifier : scan.specifiers) {
    // Every kind other than the two named here prints as "d".
    const char kind = specifier.kind == SpecifierKind::StaticImport ? 'i'
                      : specifier.kind == SpecifierKind::ExportFrom ? 'e'
                                                                    : 'd';
    // The span excludes the quotes, and In(code) gives the raw text, with escapes left undecoded.
    found.push_back(std::string(1, kind) + ":" + std::string(specifier.value.In(code)) +
                    (specifier.withAttributes ? " with" : ""));
  }
  return found;
}

struct SpecifierCase {
  const char* name;
  const char* code;
  std::vector<std::string> specifiers;
};

// These rows show several rules. "assert" is reported like "with", and export without from, or
// export default of a string, gives no specifier. Property accesses, comments, strings, templates
// and regular expressions hide no import. A template never gives a static import or a re-export,
// though a plain template inside import() does. A leading hashbang line is skipped.
TEST(ScanModule, FindsEveryFormOfImportAndReExport) {
  const std::vector<SpecifierCase> cases = {
      {"default, named, namespace and bare imports",
       R"js(import a from "./a.js"; import {b as c, "d" as e} from './b.js';
          import * as n from "../n.js"
          import "./side.js"; import x, {y} from "/xy.js";)js",
       {"i:./a.js", "i:./b.js", "i:../n.js", "i:./side.js", "i:/xy.js"}},
      {"re-exports", R"js(export * from "./all.js"; export * as ns from "./ns.js"; export {a, b as c} from "./ab.js";
          export {a}; export default "./not-a-specifier.js"; export const z = 1;)js",
       {"e:./all.js", "e:./ns.js", "e:./ab.js"}},
      {"dynamic imports with a literal", "const m = await import('./lazy.js'); import(`./tpl.js`).then(f);",
       {"d:./lazy.js", "d:./tpl.js"}},
      {"import attributes", R"js(import d from "./d.json" with { type: "json" }; import s from "./s.css" assert {type:"css"};
          import("./e.json", { with: { type: "json" } });)js",
       {"i:./d.json with", "i:./s.css with", "d:./e.json with"}},
      {"minified", R"js(import{a as b}from"./m1.js";export*from"./m2.js";import("./m3.js"))js",
       {"i:./m1.js", "e:./m2.js", "d:./m3.js"}},
      {"not imports: properties, comments, strings, templates, regular expressions",
       R"js(obj.import("./p.js"); a.export; // import "./c1.js"
          /* import "./c2.js" */ const s = "import './s.js'"; const t = `import "./t.js" ${s}`;
          const r = /import "(x)"/;)js",
       {}},
      {"a template never names a static import", "import `./t1.js`; export * from `./t2.js`;", {}},
      {"after a hashbang line", "#!/usr/bin/env node\nimport \"./cli.js\";", {"i:./cli.js"}},
  };
  for (const SpecifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleScan scan = ScanModule(c.code);
    EXPECT_EQ(Specifiers(c.code, scan), c.specifiers);
    // Every input here closes each string, comment, template and bracket it opens, so the scan
    // must report itself complete.
    EXPECT_TRUE(scan.complete);
  }
}

// Each case hides an import behind a slash: read the wrong way, the lexer
// would lose the import in a string or comment, or find one in a regular
// expression.
TEST(ScanModule, TellsRegularExpressionsFromDivisionByTheTokenBefore) {
  // The token before a slash decides how it is read. After a name, a call's closing parenthesis, a
  // property named return, or a parenthesized object literal, the slash is division. After =,
  // return, an if condition's closing parenthesis, or a brace that ends a block, it starts a
  // regular expression.
  const std::vector<SpecifierCase> cases = {
      {"division after a name", R"js(const half = total / 2; const unit = "px/"; import "./after-division.js";)js",
       {"i:./after-division.js"}},
      {"regular expression after =", R"js(let r = /"/; import "./after-regex.js";)js", {"i:./after-regex.js"}},
      {"regular expression after return",
       "function f(s) { return /\"/.test(s) }\nimport \"./after-return.js\";", {"i:./after-return.js"}},
      {"division after a property named like a keyword",
       R"js(const q = obj.return / 2; const s = "/"; import "./after-property.js";)js", {"i:./after-property.js"}},
      {"regular expression after the condition of if", R"js(if (ok) /"/.test(s); import "./after-if.js";)js",
       {"i:./after-if.js"}},
      {"division after a call", R"js(const w = size(a) / 2; const s = "/"; import "./after-call.js";)js",
       {"i:./after-call.js"}},
      {"regular expression after a block", "function g() {}\n/\"/.test(s); import \"./after-block.js\";",
       {"i:./after-block.js"}},
      {"division after an object", R"js(const v = ({}) / 2, o = {a: 1}; const s = "/"; import "./after-object.js";)js",
       {"i:./after-object.js"}},
      {"a class with a slash", R"js(const r = /[/"]/g; import "./after-class.js";)js", {"i:./after-class.js"}},
      {"comment-like text in a regular expression", R"js(const r = /\/\*/; import "./after-star.js"; // */)js",
       {"i:./after-star.js"}},
  };
  for (const SpecifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleScan scan = ScanModule(c.code);
    EXPECT_EQ(Specifiers(c.code, scan), c.specifiers);
    EXPECT_TRUE(scan.complete);
  }
}

// Braces must be counted separately in each substitution, because the nested template's
// substitution holds a "}" string and an object literal. The import() of a template with a
// substitution is no literal specifier, so it is counted in computedImports instead.
TEST(ScanModule, ReadsNestedTemplatesToTheirEnd) {
  const std::string code =
      "const t = `a ${ `b ${ \"}\" + {x: 1}.x } c` } d ${ '`' }`;\n"
      "import(`./in-template-${t}.js`);\n"
      "import \"./after-template.js\";";
  const ModuleScan scan = ScanModule(code);
  EXPECT_EQ(Specifiers(code, scan), std::vector<std::string>{"i:./after-template.js"});
  EXPECT_EQ(scan.computedImports, 1);
  EXPECT_TRUE(scan.complete);
}

// import.meta is found even with spaces around the dot, and each occurrence gets its own span. A
// string in a URL call whose base is import.meta.url is marked againstModule. A literal inside
// import.meta.resolve within import() still becomes a dynamic specifier. import(name) and
// import(base + '.js') are the two computed imports. Only the Worker given type module is counted
// in moduleWorkers.
TEST(ScanModule, MarksImportMetaStringsAndTheLimitsOfACopy) {
  const std::string code =
      "const logo = new URL(\"./img/logo.svg\", import.meta.url).href;\n"
      "const page = \"img/bg.png\";\n"
      "const hit = import . meta .resolve('./x.js');\n"
      "import(import.meta.resolve(\"./chunk.js\"));\n"
      "import(name); import(base + '.js');\n"
      "new Worker(new URL('./w.js', import.meta.url), { type: 'module' });\n"
      "new Worker('./classic.js');\n";
  const ModuleScan scan = ScanModule(code);
  std::vector<std::string> metas;
  for (const Span& span : scan.importMeta) metas.emplace_back(span.In(code));
  EXPECT_EQ(metas, (std::vector<std::string>{"import.meta", "import . meta", "import.meta", "import.meta"}));
  std::vector<std::string> strings;
  for (const ModuleString& string : scan.strings) {
    strings.push_back((string.againstModule ? "@" : "") + std::string(string.value.In(code)));
  }
  // "module" has no dot: it names no file and is not kept.
  EXPECT_EQ(strings, (std::vector<std::string>{"@./img/logo.svg", "img/bg.png", "./x.js", ".js", "@./w.js",
                                               "./classic.js"}));
  EXPECT_EQ(Specifiers(code, scan), std::vector<std::string>{"d:./chunk.js"});
  EXPECT_EQ(scan.computedImports, 2);
  EXPECT_EQ(scan.moduleWorkers, 1);
}

// A copy writes new text between the same quotes, so each string says which
// they are; its value is read with its escapes decoded.
TEST(ScanModule, TellsTheQuoteAndTheValueOfEveryString) {
  const std::string code =
      "import a from './it\\'s.js'; export * from \"./say\\\"hi\\\".js\";\n"
      "import(`./tpl\\x2ejs`); const s = 'a\\\\b', t = `c`, bad = \"\\1\";\n";
  const ModuleScan scan = ScanModule(code);
  std::vector<std::string> read;
  // Each span is decoded with the quote it was written between. A body that fails to decode, like
  // the \1 string, prints as (none).
  const auto add = [&](Span value, char quote) {
    read.push_back(std::string(1, quote) + StringValueIn(code, value, quote).value_or("(none)"));
  };
  for (const ModuleSpecifier& specifier : scan.specifiers) add(specifier.value, specifier.quote);
  for (const ModuleString& string : scan.strings) add(string.value, string.quote);
  // `c` names no file (no dot, no escape) and is not kept.
  EXPECT_EQ(read, (std::vector<std::string>{"'./it's.js", "\"./say\"hi\".js", "`./tpl.js", "'a\\b",
                                            "\"(none)"}));
}

// Each input either stops inside a construct or closes one it never opened, so complete must be
// false. The last check shows that an escaped line end continues a string, and that a line comment
// running to the end of the code is still complete.
TEST(ScanModule, SaysWhenCodeEndsInsideSomething) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"string", "import \"./a.js"},      {"string cut by a line end", "const s = 'a\nb';"},
      {"template", "const t = `a ${b}"},  {"substitution", "const t = `a ${ {b: 1"},
      {"comment", "/* import './a.js'"},  {"regular expression", "const r = /abc"},
      {"open brace", "function f() {"},   {"stray closing parenthesis", "f())"},
  };
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ScanModule(code).complete);
  }
  EXPECT_TRUE(ScanModule("const s = 'a\\\nb'; // no line end at the end").complete);
}

}  // namespace
}  // namespace lumivex
