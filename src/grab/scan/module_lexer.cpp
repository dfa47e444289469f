#include "grab/scan/module_lexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

#include "grab/scan/js_string.h"

namespace lumivex {
namespace {

using Kind = ModuleTokenKind;

// Offsets held in 32 bits and no padding after the kind's byte: a megabyte
// of code makes a quarter million tokens, and each byte less per token is a
// quarter megabyte less memory to touch.
struct __attribute__((packed)) Token {
  std::uint32_t begin;
  std::uint32_t end;
  Kind kind;

  Span span() const { return {begin, end}; }
};
static_assert(sizeof(Token) == 9);

// The tokens the lexer holds: added at the back, let go of at the front. A
// plain buffer rather than a vector: a token is added for every few bytes of
// code, and adding one is kept to a compare and a store.
class TokenWindow {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Token& operator[](std::size_t i) const { return tokens_[i]; }
  const Token& back() const { return tokens_[size_ - 1]; }

  void Add(std::uint32_t begin, std::uint32_t end, ModuleTokenKind kind) {
    if (size_ == capacity_) [[unlikely]] Grow();
    tokens_[size_++] = {begin, end, kind};
  }
  void DropFront(std::size_t count) {
    std::memmove(tokens_.get(), tokens_.get() + count, (size_ - count) * sizeof(Token));
    size_ -= count;
  }

 private:
  void Grow() {
    const std::size_t capacity = std::max<std::size_t>(2 * capacity_, 1024);
    auto grown = std::make_unique_for_overwrite<Token[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), tokens_.get(), size_ * sizeof(Token));
    tokens_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<Token[]> tokens_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// What each byte may be, looked up once per byte: the lexer asks it of every
// byte of the code, a megabyte for a bundle's vendor chunk.
enum CharClass : std::uint8_t { kSpace = 1, kNameStart = 2, kNamePart = 4, kDigit = 8 };
constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    const bool nameStart = alpha || c == '_' || c == '$' || c >= 0x80;
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    classes[c] = static_cast<std::uint8_t>((space ? kSpace : 0) | (nameStart ? kNameStart : 0) |
                                           (nameStart || digit ? kNamePart : 0) | (digit ? kDigit : 0));
  }
  return classes;
}();

bool IsNameStart(unsigned char c) { return (kCharClasses[c] & kNameStart) != 0; }
bool IsNamePart(unsigned char c) { return (kCharClasses[c] & kNamePart) != 0; }
bool IsDigit(unsigned char c) { return (kCharClasses[c] & kDigit) != 0; }
bool IsSpace(unsigned char c) { return (kCharClasses[c] & kSpace) != 0; }

// Where the line holding `from` ends: its "\n" or "\r", or the end of the code.
// Looked for byte by byte: a comment is short, and a search for either of
// two bytes costs a call per byte.
std::size_t LineEndFrom(std::string_view code, std::size_t from) {
  while (from < code.size() && code[from] != '\n' && code[from] != '\r') ++from;
  return from;
}

// A file is named by its extension: a string with no dot, written or
// escaped, names none.
bool MayNameAFile(std::string_view inside) {
  return std::any_of(inside.begin(), inside.end(), [](char c) { return c == '.' || c == '\\'; });
}

// Keywords after which an expression starts: a "/" there opens a regular expression.
bool KeywordBeforeExpression(std::string_view name) {
  static constexpr std::array kWords = {"return", "typeof", "instanceof", "in",    "of",   "new",
                                        "delete", "void",   "throw",      "case",  "do",   "else",
                                        "yield",  "await",  "extends",    "export", "default"};
  for (const char* word : kWords) {
    if (name == word) return true;
  }
  return false;
}

// The tokens of the code, each `/` read as division or regular expression by
// the token before it. Braces and parentheses are tracked on stacks so that a
// `}` knows whether it closed a block, an object or a template substitution,
// and a `)` whether it closed the condition of if/while/for/with.
//
// Tokens are lexed as they are asked for and let go once read: a megabyte of
// code makes a quarter million of them, and holding them all would mean
// touching megabytes of fresh memory for a list read once, front to back.
class Lexer {
 public:
  explicit Lexer(std::string_view code) : code_(code) {
    // A hashbang line may open a module: a comment to the end of the line.
    if (code_.starts_with("#!")) at_ = LineEndFrom(code_, 2);
    // Past 4 GiB the offsets would not fit: such code is not read.
    if (code_.size() > std::numeric_limits<std::uint32_t>::max()) {
      complete_ = false;
      at_ = code_.size();
    }
  }

  // The token numbered `i` from the start of the code, lexed now if need be;
  // null past the last token, and for a token already let go.
  const Token* At(std::size_t i) {
    if (i == std::numeric_limits<std::size_t>::max()) return nullptr;  // before the first
    while (i >= End() && at_ < code_.size()) Step();
    return i >= first_ && i < End() ? &tokens_[i - first_] : nullptr;
  }

  // Lets go of the tokens before `i`, unless they are few; the two the lexer
  // itself looks back at are always kept.
  void ForgetBefore(std::size_t i) {
    if (i < first_ + kForgetInBatchesOf) return;
    const std::size_t forget = std::min(i - first_, tokens_.size() > 2 ? tokens_.size() - 2 : 0);
    tokens_.DropFront(forget);
    first_ += forget;
  }

  // Whether the code, read to its end, closed everything it opened.
  bool Complete() {
    while (at_ < code_.size()) Step();
    return complete_ && braces_.empty() && parens_.empty();
  }

 private:
  enum class Brace : char { Block, Expression, Substitution };

  void Step() {
    // A run of white space at once, and the token after it in the same step:
    // indentation and spaces are much of most code.
    while (IsSpace(static_cast<unsigned char>(code_[at_]))) {
      if (++at_ == code_.size()) return;
    }
    const unsigned char c = static_cast<unsigned char>(code_[at_]);
    if (c == '/' && Next() == '/') {
      at_ = LineEndFrom(code_, at_ + 2);
    } else if (c == '/' && Next() == '*') {
      const std::size_t end = code_.find("*/", at_ + 2);
      if (end == std::string_view::npos) complete_ = false;
      at_ = end == std::string_view::npos ? code_.size() : end + 2;
    } else if (c == '/') {
      if (RegexMayStart()) {
        Regex();
      } else {
        Push(Kind::Punct, at_, at_ + 1);
        ++at_;
      }
    } else if (c == '"' || c == '\'') {
      Quoted(static_cast<char>(c));
    } else if (c == '`') {
      TemplateFrom(at_ + 1, at_);
    } else if (IsNameStart(c)) {
      const std::size_t begin = at_;
      while (at_ < code_.size() && IsNamePart(static_cast<unsigned char>(code_[at_]))) ++at_;
      Push(Kind::Name, begin, at_);
    } else if (IsDigit(c) || (c == '.' && IsDigit(static_cast<unsigned char>(Next())))) {
      const std::size_t begin = at_;
      while (at_ < code_.size() && (IsNamePart(static_cast<unsigned char>(code_[at_])) || code_[at_] == '.')) ++at_;
      Push(Kind::Number, begin, at_);
    } else {
      Punctuator(static_cast<char>(c));
    }
  }

  char Next() const { return at_ + 1 < code_.size() ? code_[at_ + 1] : '\0'; }

  void Push(Kind kind, std::size_t begin, std::size_t end) {
    tokens_.Add(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), kind);
  }

  std::string_view TextOf(const Token& token) const { return token.span().In(code_); }

  bool IsPunct(const Token& token, std::string_view text) const {
    return token.kind == Kind::Punct && TextOf(token) == text;
  }

  // A name right after "." or "?." is a property: never a keyword.
  bool PropertyName(std::size_t index) const {
    return index > 0 && (IsPunct(tokens_[index - 1], ".") || IsPunct(tokens_[index - 1], "?."));
  }

  bool RegexMayStart() const {
    if (tokens_.empty()) return true;
    const Token& last = tokens_.back();
    switch (last.kind) {
      case Kind::Name:
        return !PropertyName(tokens_.size() - 1) && KeywordBeforeExpression(TextOf(last));
      case Kind::Punct: {
        const std::string_view text = TextOf(last);
        if (text == ")") return lastParenWasCondition_;
        if (text == "}") return lastBraceWasBlock_;
        return text != "]" && text != "++" && text != "--";
      }
      default:
        return false;
    }
  }

  Brace BraceKind() const {
    if (tokens_.empty()) return Brace::Block;
    const Token& last = tokens_.back();
    if (last.kind == Kind::Name) {
      return !PropertyName(tokens_.size() - 1) && KeywordBeforeExpression(TextOf(last)) &&
                     TextOf(last) != "else" && TextOf(last) != "do"
                 ? Brace::Expression
                 : Brace::Block;
    }
    if (last.kind != Kind::Punct) return Brace::Block;
    const std::string_view text = TextOf(last);
    if (text == ")" || text == "=>" || text == ";" || text == "{" || text == "}") return Brace::Block;
    return Brace::Expression;
  }

  void Punctuator(char c) {
    const std::size_t begin = at_;
    const char next = Next();
    std::size_t length = 1;
    if ((c == '=' && next == '>') || (c == '+' && next == '+') || (c == '-' && next == '-') ||
        (c == '?' && next == '.' && !IsDigit(static_cast<unsigned char>(at_ + 2 < code_.size() ? code_[at_ + 2] : '\0')))) {
      length = 2;
    }
    if (c == '{') {
      braces_.push_back(BraceKind());
    } else if (c == '}') {
      if (braces_.empty()) {
        complete_ = false;
      } else {
        const Brace closed = braces_.back();
        braces_.pop_back();
        if (closed == Brace::Substitution) {
          TemplateFrom(at_ + 1, at_);
          return;
        }
        lastBraceWasBlock_ = closed == Brace::Block;
      }
    } else if (c == '(') {
      const bool condition = !tokens_.empty() && tokens_.back().kind == Kind::Name &&
                             !PropertyName(tokens_.size() - 1) &&
                             (TextOf(tokens_.back()) == "if" || TextOf(tokens_.back()) == "while" ||
                              TextOf(tokens_.back()) == "for" || TextOf(tokens_.back()) == "with");
      parens_.push_back(condition);
    } else if (c == ')') {
      if (parens_.empty()) {
        complete_ = false;
      } else {
        lastParenWasCondition_ = parens_.back();
        parens_.pop_back();
      }
    }
    at_ += length;
    Push(Kind::Punct, begin, at_);
  }

  void Quoted(char quote) {
    const std::size_t begin = at_;
    std::size_t i = at_ + 1;
    while (i < code_.size() && code_[i] != quote) {
      if (code_[i] == '\n' || code_[i] == '\r') break;
      i += code_[i] == '\\' ? 2 : 1;
    }
    if (i >= code_.size() || code_[i] != quote) {
      complete_ = false;
      at_ = i < code_.size() ? i : code_.size();
      return;
    }
    at_ = i + 1;
    Push(Kind::String, begin, at_);
  }

  // Reads template text from `from` (just after "`" or the "}" closing a
  // substitution) up to the closing "`" or the next "${".
  void TemplateFrom(std::size_t from, std::size_t begin) {
    const bool whole = code_[begin] == '`';
    std::size_t i = from;
    while (i < code_.size()) {
      if (code_[i] == '\\') {
        i += 2;
      } else if (code_[i] == '`') {
        at_ = i + 1;
        Push(whole ? Kind::Template : Kind::TemplatePart, begin, at_);
        return;
      } else if (code_[i] == '$' && i + 1 < code_.size() && code_[i + 1] == '{') {
        braces_.push_back(Brace::Substitution);
        at_ = i + 2;
        Push(Kind::TemplatePart, begin, at_);
        return;
      } else {
        ++i;
      }
    }
    complete_ = false;
    at_ = code_.size();
  }

  void Regex() {
    const std::size_t begin = at_;
    std::size_t i = at_ + 1;
    bool inClass = false;
    while (i < code_.size()) {
      const char c = code_[i];
      if (c == '\n' || c == '\r') break;
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '[') inClass = true;
      if (c == ']') inClass = false;
      if (c == '/' && !inClass) break;
      ++i;
    }
    if (i >= code_.size() || code_[i] != '/') {
      complete_ = false;
      at_ = i < code_.size() ? i : code_.size();
      return;
    }
    ++i;
    while (i < code_.size() && IsNamePart(static_cast<unsigned char>(code_[i]))) ++i;
    at_ = i;
    Push(Kind::Regex, begin, at_);
  }

  // Letting go of tokens moves the ones kept: in batches, so that each is
  // moved once or twice at most.
  static constexpr std::size_t kForgetInBatchesOf = 4096;

  std::size_t End() const { return first_ + tokens_.size(); }

  std::string_view code_;
  std::size_t at_ = 0;
  TokenWindow tokens_;  // the tokens from number first_ on
  std::size_t first_ = 0;
  std::vector<Brace> braces_;
  std::vector<bool> parens_;
  bool lastParenWasCondition_ = false;
  bool lastBraceWasBlock_ = true;
  bool complete_ = true;
};

// How far the arguments of new Worker(…) are searched for type "module".
constexpr std::size_t kWorkerArgumentTokens = 64;

// Reads the statements that name other modules from the tokens, and the
// strings that may name files, front to back as the lexer gives the tokens.
class Reader {
 public:
  explicit Reader(Lexer& lexer, std::string_view code) : code_(code), lexer_(lexer) {}

  void Run(ModuleScan& scan) {
    for (std::size_t i = 0; const Token* at = lexer_.At(i); ++i) {
      // Copied: reading ahead may lex more tokens, and the list moves as it grows.
      const Token token = *at;
      if (token.kind == Kind::Name) {
        // The three words a statement starts with are asked for first: most
        // names of code are none of them, and the look back costs more.
        const std::string_view name = token.span().In(code_);
        const bool keyword = name == "import" || name == "export" || name == "new";
        if (keyword && !Property(i) && !IsName(i - 1, "as")) {
          if (name == "import") {
            Import(i, scan);
          } else if (name == "export") {
            Export(i, scan);
          } else {
            New(i, scan);
          }
        }
      } else if (token.kind == Kind::String || token.kind == Kind::Template) {
        // Most strings of code name no file, and are passed over first.
        // Statements mark their strings ahead of themselves, so this one's
        // marks are all made.
        const Span inside = Inside(token);
        if (MayNameAFile(inside.In(code_)) && !specifierTokens_.contains(i)) {
          scan.strings.push_back({inside, code_[token.begin], againstModule_.contains(i)});
        }
      }
      // Statements look back one token at most.
      lexer_.ForgetBefore(i);
    }
    scan.complete = lexer_.Complete();
  }

 private:
  bool Has(std::size_t i) const { return lexer_.At(i) != nullptr; }
  std::string_view TextAt(std::size_t i) const {
    const Token* token = lexer_.At(i);
    return token ? token->span().In(code_) : std::string_view();
  }
  bool Is(std::size_t i, Kind kind, std::string_view text) const {
    const Token* token = lexer_.At(i);
    return token && token->kind == kind && token->span().In(code_) == text;
  }
  bool IsKind(std::size_t i, Kind kind) const {
    const Token* token = lexer_.At(i);
    return token && token->kind == kind;
  }
  bool IsPunct(std::size_t i, std::string_view text) const { return Is(i, Kind::Punct, text); }
  bool IsName(std::size_t i, std::string_view text) const { return Is(i, Kind::Name, text); }
  bool IsStringAt(std::size_t i) const { return IsKind(i, Kind::String) || IsKind(i, Kind::Template); }
  // A statement's own keyword ends every look ahead, so that no token is read
  // by more than one of them and the reading stays linear.
  bool StatementStart(std::size_t i) const { return (IsName(i, "import") || IsName(i, "export")) && !IsName(i - 1, "as"); }
  // A static import or re-export names its module by a string, never a template.
  bool IsQuotedAt(std::size_t i) const { return IsKind(i, Kind::String); }
  bool Property(std::size_t i) const { return i > 0 && (IsPunct(i - 1, ".") || IsPunct(i - 1, "?.")); }
  static Span Inside(const Token& token) { return {token.begin + 1, token.end - 1}; }
  Span Inside(std::size_t i) const { return Inside(*lexer_.At(i)); }
  char QuoteAt(std::size_t i) const { return code_[lexer_.At(i)->begin]; }

  // `import . meta` starting at i.
  bool ImportMetaAt(std::size_t i) const { return IsName(i, "import") && IsPunct(i + 1, ".") && IsName(i + 2, "meta"); }

  void Specifier(std::size_t i, SpecifierKind kind, ModuleScan& scan) {
    ModuleSpecifier specifier{Inside(i), QuoteAt(i), kind, false};
    if (kind == SpecifierKind::DynamicImport) {
      specifier.withAttributes = IsPunct(i + 1, ",") && IsPunct(i + 2, "{");
    } else {
      specifier.withAttributes = (IsName(i + 1, "with") || IsName(i + 1, "assert")) && IsPunct(i + 2, "{");
    }
    specifierTokens_.insert(i);
    scan.specifiers.push_back(specifier);
  }

  // From `from` on, skips one `{ … }` list of names, strings and commas;
  // returns the index after it, or npos when something else stands there.
  std::size_t SkipNameList(std::size_t at) const {
    if (!IsPunct(at, "{")) return at;
    for (++at; Has(at); ++at) {
      if (IsPunct(at, "}")) return at + 1;
      if (StatementStart(at)) return std::string_view::npos;
      if (!IsKind(at, Kind::Name) && !IsQuotedAt(at) && !IsPunct(at, ",")) return std::string_view::npos;
    }
    return std::string_view::npos;
  }

  // `from "x"` at `at`: the index of the string, or npos.
  std::size_t FromAt(std::size_t at) const {
    return IsName(at, "from") && IsQuotedAt(at + 1) ? at + 1 : std::string_view::npos;
  }

  void Import(std::size_t i, ModuleScan& scan) {
    if (IsPunct(i + 1, ".")) {
      if (IsName(i + 2, "meta")) scan.importMeta.push_back({lexer_.At(i)->begin, lexer_.At(i + 2)->end});
      return;
    }
    if (IsPunct(i + 1, "(")) {
      if (IsStringAt(i + 2) && (IsPunct(i + 3, ")") || IsPunct(i + 3, ","))) {
        Specifier(i + 2, SpecifierKind::DynamicImport, scan);
      } else if (ImportMetaAt(i + 2) && IsPunct(i + 5, ".") && IsName(i + 6, "resolve")) {
        // import(import.meta.resolve("x")) loads what import("x") loads.
        if (IsPunct(i + 7, "(") && IsStringAt(i + 8) && IsPunct(i + 9, ")")) {
          Specifier(i + 8, SpecifierKind::DynamicImport, scan);
        }
      } else {
        ++scan.computedImports;
      }
      return;
    }
    if (IsQuotedAt(i + 1)) {
      Specifier(i + 1, SpecifierKind::StaticImport, scan);
      return;
    }
    // import a, { b as c, "d" as e }, * as f from "x"
    std::size_t at = i + 1;
    while (Has(at)) {
      if (IsName(at, "from") && IsQuotedAt(at + 1)) break;
      if (StatementStart(at)) return;
      if (IsPunct(at, "{")) {
        at = SkipNameList(at);
        if (at == std::string_view::npos) return;
        continue;
      }
      if (!IsKind(at, Kind::Name) && !IsPunct(at, ",") && !IsPunct(at, "*")) return;
      ++at;
    }
    const std::size_t string = FromAt(at);
    if (string != std::string_view::npos) Specifier(string, SpecifierKind::StaticImport, scan);
  }

  void Export(std::size_t i, ModuleScan& scan) {
    std::size_t at = i + 1;
    if (IsPunct(at, "*")) {
      ++at;
      if (IsName(at, "as") && (IsKind(at + 1, Kind::Name) || IsQuotedAt(at + 1))) at += 2;
    } else if (IsPunct(at, "{")) {
      at = SkipNameList(at);
      if (at == std::string_view::npos) return;
    } else {
      return;
    }
    const std::size_t string = FromAt(at);
    if (string != std::string_view::npos) Specifier(string, SpecifierKind::ExportFrom, scan);
  }

  void New(std::size_t i, ModuleScan& scan) {
    // new URL("x", import.meta.url)
    if (IsName(i + 1, "URL") && IsPunct(i + 2, "(") && IsStringAt(i + 3) && IsPunct(i + 4, ",") &&
        ImportMetaAt(i + 5) && IsPunct(i + 8, ".") && IsName(i + 9, "url")) {
      againstModule_.insert(i + 3);
      return;
    }
    // new Worker(…, { type: "module" })
    if (!(IsName(i + 1, "Worker") || IsName(i + 1, "SharedWorker")) || !IsPunct(i + 2, "(")) return;
    int depth = 0;
    for (std::size_t at = i + 2; at < i + kWorkerArgumentTokens && Has(at); ++at) {
      if (IsPunct(at, "(")) ++depth;
      if (IsPunct(at, ")") && --depth == 0) return;
      if (IsName(at, "type") && IsPunct(at + 1, ":") && IsStringAt(at + 2) &&
          Inside(at + 2).In(code_) == "module") {
        ++scan.moduleWorkers;
        return;
      }
    }
  }

  std::string_view code_;
  Lexer& lexer_;
  std::unordered_set<std::size_t> specifierTokens_;
  std::unordered_set<std::size_t> againstModule_;
};

}  // namespace

ModuleScan ScanModule(std::string_view code) {
  ModuleScan scan;
  Lexer lexer(code);
  Reader(lexer, code).Run(scan);
  return scan;
}

std::optional<std::string> StringValueIn(std::string_view code, Span value, char quote) {
  if (value.begin > value.end || value.end > code.size()) return std::nullopt;
  return JsStringValue(value.In(code), quote);
}

std::vector<ModuleTokenKind> ModuleTokenKinds(std::string_view code) {
  std::vector<ModuleTokenKind> kinds;
  Lexer lexer(code);
  for (std::size_t i = 0; const Token* token = lexer.At(i); ++i) {
    kinds.push_back(token->kind);
    lexer.ForgetBefore(i);
  }
  return kinds;
}

}  // namespace lumivex
