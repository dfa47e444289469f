#include "grab/rewrite/sprite_copy.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "primitives/text/ascii.h"
#include "primitives/text/code_points.h"

namespace lumivex {
namespace {

// What a sprite may bring into the page: SVG's drawing elements. Everything
// else goes with all it holds: script, foreignObject, style (its rules would
// reach the whole page), animations (which can set an href), a, metadata,
// font (an HTML tag that leaves SVG in a page), unknown and prefixed names.
constexpr std::string_view kDrawingElements[] = {
    "circle",          "clipPath",           "defs",          "desc",
    "ellipse",         "feBlend",            "feColorMatrix", "feComponentTransfer",
    "feComposite",     "feConvolveMatrix",   "feDiffuseLighting", "feDisplacementMap",
    "feDistantLight",  "feDropShadow",       "feFlood",       "feFuncA",
    "feFuncB",         "feFuncG",            "feFuncR",       "feGaussianBlur",
    "feImage",         "feMerge",            "feMergeNode",   "feMorphology",
    "feOffset",        "fePointLight",       "feSpecularLighting", "feSpotLight",
    "feTile",          "feTurbulence",       "filter",        "g",
    "image",           "line",               "linearGradient", "marker",
    "mask",            "path",               "pattern",       "polygon",
    "polyline",        "radialGradient",     "rect",          "stop",
    "svg",             "switch",             "symbol",        "text",
    "textPath",        "title",              "tspan",         "use",
};

bool IsDrawingElement(std::string_view name) {
  return std::find(std::begin(kDrawingElements), std::end(kDrawingElements), name) != std::end(kDrawingElements);
}

bool HoldsText(std::string_view name) {
  return name == "text" || name == "tspan" || name == "textPath" || name == "title" || name == "desc";
}

// In a page, the inside of SVG's title and desc is read as HTML: only their
// text is carried.
bool HoldsTextOnly(std::string_view name) { return name == "title" || name == "desc"; }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Strict UTF-8 (no overlong form, surrogate or code point past U+10FFFF),
// and no control byte XML forbids.
bool IsReadableText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte < 0x20 && !IsXmlSpace(static_cast<char>(byte))) return false;
      ++i;
      continue;
    }
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (length == 0 || byte > 0xF4 || i + length > text.size()) return false;
    char32_t code = byte & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto trail = static_cast<unsigned char>(text[i + k]);
      if ((trail & 0xC0) != 0x80) return false;
      code = (code << 6) | (trail & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Text of a readable file written for an HTML page of any charset: markup
// characters and everything past ASCII as character references.
void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (text[i]) {
      case '&': out += "&amp;"; ++i; continue;
      case '<': out += "&lt;"; ++i; continue;
      case '>': out += "&gt;"; ++i; continue;
      case '"': out += "&quot;"; ++i; continue;
      default: break;
    }
    if (byte < 0x80) {
      out += text[i++];
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    char32_t code = byte & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    char reference[16];
    std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(code));
    out += reference;
    i += length;
  }
}

// XML's five named entities and character references decoded; nullopt for
// any other entity (one a DTD would define) or a bad reference.
std::optional<std::string> DecodedXml(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      text += raw[i];
      continue;
    }
    const std::size_t end = raw.find(';', i);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view name = raw.substr(i + 1, end - i - 1);
    i = end;
    constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    const auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& n) { return n.first == name; });
    if (named != std::end(kNamed)) {
      text += named->second;
      continue;
    }
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    char32_t code = 0;
    for (const char c : digits) {
      const int value = hex ? ascii::HexValue(c) : (ascii::IsDigit(c) ? c - '0' : -1);
      if (value < 0) return std::nullopt;
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code < 0x20 && !IsXmlSpace(static_cast<char>(code)))) {
      return std::nullopt;
    }
    AppendUtf8(text, code);
  }
  return text;
}

// Attribute names carried: plain ones, and the three prefixed ones SVG uses.
bool IsCarriedAttributeName(std::string_view name) {
  if (name.empty() || !(ascii::IsAlpha(name[0]) || name[0] == '_')) return false;
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return ascii::IsAlnum(c) || c == '-' || c == '_' || c == '.';
  });
  if (plain) return name != "xmlns" && !ascii::StartsWithIgnoringCase(name, "on");
  return name == "xlink:href" || name == "xml:space" || name == "xml:lang";
}

// The url() values of a presentation attribute or style, each "#x" become
// "#<prefix>x"; nullopt when one names anything else, or when the value holds
// what could load from elsewhere (image-set(), image()) or an escape that
// could spell either.
std::optional<std::string> WithPrefixedUrls(std::string_view value, std::string_view prefix) {
  const std::string lowered = ascii::Lowered(value);
  if (value.find('\\') != std::string_view::npos || lowered.find("image(") != std::string::npos ||
      lowered.find("image-set(") != std::string::npos) {
    return std::nullopt;
  }
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = lowered.find("url("); at != std::string::npos; at = lowered.find("url(", at)) {
    std::size_t target = at + 4;
    while (target < value.size() && ascii::IsSpace(value[target])) ++target;
    if (target < value.size() && (value[target] == '"' || value[target] == '\'')) ++target;
    if (target >= value.size() || value[target] != '#') return std::nullopt;
    out.append(value.substr(copied, target + 1 - copied));
    out.append(prefix);
    copied = target + 1;
    at = copied;
  }
  out.append(value.substr(copied));
  return out;
}

std::string WithPrefixedTokens(std::string_view value, std::string_view prefix) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    if (ascii::IsSpace(value[i])) {
      out += value[i++];
      continue;
    }
    out.append(prefix);
    while (i < value.size() && !ascii::IsSpace(value[i])) out += value[i++];
  }
  return out;
}

// The value an attribute of a carried element keeps, nullopt when it goes.
std::optional<std::string> CarriedValue(std::string_view element, std::string_view name, std::string_view value,
                                        std::string_view prefix) {
  if (!IsCarriedAttributeName(name)) return std::nullopt;
  if (name == "id") return std::string(prefix) + std::string(value);
  if (name == "href" || name == "xlink:href") {
    if (!value.empty() && value[0] == '#') return "#" + std::string(prefix) + std::string(value.substr(1));
    // A picture written into the sprite loads nothing and runs nothing.
    if ((element == "image" || element == "feImage") && ascii::StartsWithIgnoringCase(value, "data:image/")) {
      return std::string(value);
    }
    return std::nullopt;
  }
  if (name == "aria-labelledby" || name == "aria-describedby") return WithPrefixedTokens(value, prefix);
  return WithPrefixedUrls(value, prefix);
}

struct Attribute {
  std::string_view name;
  std::string value;  // decoded, white space normalised as XML does
};

struct OpenElement {
  std::string_view name;
  bool written;         // carried into the page
  bool takesChildren;   // its child elements may be
};

// A left-to-right reader of the sprite's markup, writing the carried part.
class SpriteReader {
 public:
  SpriteReader(std::string_view svg, std::string_view prefix) : svg_(svg), prefix_(prefix) {}

  std::optional<std::string> Read() {
    while (at_ < svg_.size()) {
      const bool read = svg_[at_] == '<' ? Markup() : Text();
      if (!read) return std::nullopt;
    }
    if (!rootClosed_) return std::nullopt;
    return std::move(out_);
  }

 private:
  bool Starts(std::string_view word) const { return svg_.substr(at_, word.size()) == word; }

  // Moves past the next `end`; false when there is none.
  bool SkipPast(std::string_view end) {
    const std::size_t found = svg_.find(end, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }

  void SkipSpace() {
    while (at_ < svg_.size() && IsXmlSpace(svg_[at_])) ++at_;
  }

  std::string_view Name() {
    const std::size_t begin = at_;
    while (at_ < svg_.size() && !IsXmlSpace(svg_[at_]) && svg_[at_] != '>' && svg_[at_] != '/' &&
           svg_[at_] != '=' && svg_[at_] != '<') {
      ++at_;
    }
    return svg_.substr(begin, at_ - begin);
  }

  bool Markup() {
    if (Starts("<?")) return Declaration();
    if (Starts("<!--")) return SkipPast("-->");
    if (Starts("<![CDATA[")) {
      const std::size_t begin = at_ + 9;
      if (stack_.empty() || !SkipPast("]]>")) return false;
      WriteText(svg_.substr(begin, at_ - 3 - begin));
      return true;
    }
    if (Starts("<!")) return DocumentType();
    if (Starts("</")) return EndTag();
    return StartTag();
  }

  // <?xml …?> may name an encoding: only UTF-8 (and its ASCII part) is read.
  bool Declaration() {
    const std::size_t begin = at_;
    if (!SkipPast("?>")) return false;
    const std::string lowered = ascii::Lowered(svg_.substr(begin, at_ - begin));
    if (!lowered.starts_with("<?xml ")) return true;
    const std::size_t encoding = lowered.find("encoding");
    if (encoding == std::string::npos) return true;
    const std::size_t quote = lowered.find_first_of("\"'", encoding);
    if (quote == std::string::npos) return false;
    const std::size_t end = lowered.find(lowered[quote], quote + 1);
    if (end == std::string::npos) return false;
    const std::string name = lowered.substr(quote + 1, end - quote - 1);
    return name == "utf-8" || name == "us-ascii";
  }

  // A document type before the root, without an internal subset: entities it
  // would define are not known here.
  bool DocumentType() {
    if (seenRoot_) return false;
    char quote = 0;
    for (; at_ < svg_.size(); ++at_) {
      const char c = svg_[at_];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        return false;
      } else if (c == '>') {
        ++at_;
        return true;
      }
    }
    return false;
  }

  bool EndTag() {
    at_ += 2;
    const std::string_view name = Name();
    SkipSpace();
    if (stack_.empty() || name != stack_.back().name || !Starts(">")) return false;
    ++at_;
    if (stack_.back().written) out_.append("</").append(name).append(">");
    stack_.pop_back();
    if (stack_.empty()) rootClosed_ = true;
    return true;
  }

  bool StartTag() {
    ++at_;
    const std::string_view name = Name();
    if (name.empty() || rootClosed_) return false;
    std::vector<Attribute> attributes;
    bool closed = false;
    for (;;) {
      const std::size_t before = at_;
      SkipSpace();
      if (Starts("/>")) {
        at_ += 2;
        closed = true;
        break;
      }
      if (Starts(">")) {
        ++at_;
        break;
      }
      if (at_ == before) return false;  // attributes stand apart
      if (!ReadAttribute(attributes)) return false;
    }
    OpenElement element{name, false, false};
    if (stack_.empty()) {
      // The root: an SVG document, whose own element is not carried.
      if (name != "svg") return false;
      seenRoot_ = true;
      element.takesChildren = true;
    } else {
      element.written = stack_.back().takesChildren && IsDrawingElement(name);
      element.takesChildren = element.written && !HoldsTextOnly(name);
    }
    if (element.written) WriteStartTag(name, attributes, closed);
    if (!closed) {
      stack_.push_back(element);
    } else if (stack_.empty()) {
      rootClosed_ = true;
    }
    return true;
  }

  bool ReadAttribute(std::vector<Attribute>& attributes) {
    const std::string_view name = Name();
    SkipSpace();
    if (name.empty() || !Starts("=")) return false;
    ++at_;
    SkipSpace();
    if (at_ >= svg_.size() || (svg_[at_] != '"' && svg_[at_] != '\'')) return false;
    const std::size_t end = svg_.find(svg_[at_], at_ + 1);
    if (end == std::string_view::npos) return false;
    const std::string_view raw = svg_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    if (raw.find('<') != std::string_view::npos) return false;
    std::optional<std::string> value = DecodedXml(raw);
    if (!value) return false;
    std::replace_if(value->begin(), value->end(), IsXmlSpace, ' ');
    attributes.push_back({name, std::move(*value)});
    return true;
  }

  bool Text() {
    const std::size_t end = std::min(svg_.find('<', at_), svg_.size());
    const std::string_view raw = svg_.substr(at_, end - at_);
    at_ = end;
    if (stack_.empty()) return std::all_of(raw.begin(), raw.end(), IsXmlSpace);
    const std::optional<std::string> text = DecodedXml(raw);
    if (!text) return false;
    WriteText(*text);
    return true;
  }

  void WriteText(std::string_view text) {
    if (stack_.back().written && HoldsText(stack_.back().name)) AppendEscaped(out_, text);
  }

  void WriteStartTag(std::string_view name, const std::vector<Attribute>& attributes, bool closed) {
    out_.append("<").append(name);
    for (const Attribute& attribute : attributes) {
      const std::optional<std::string> value = CarriedValue(name, attribute.name, attribute.value, prefix_);
      if (!value) continue;
      out_.append(" ").append(attribute.name).append("=\"");
      AppendEscaped(out_, *value);
      out_.append("\"");
    }
    out_.append(closed ? "/>" : ">");
  }

  std::string_view svg_;
  std::string_view prefix_;
  std::size_t at_ = 0;
  std::vector<OpenElement> stack_;
  bool seenRoot_ = false;
  bool rootClosed_ = false;
  std::string out_;
};

}  // namespace

bool IsSpriteId(std::string_view fragment) {
  return !fragment.empty() && std::all_of(fragment.begin(), fragment.end(), [](char c) {
    return ascii::IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == ':';
  });
}

std::optional<std::string> InlinedSprite(std::string_view svg, std::string_view prefix) {
  if (svg.size() > kMaxInlinedSpriteBytes) return std::nullopt;
  if (svg.starts_with("\xEF\xBB\xBF")) svg.remove_prefix(3);
  if (!IsReadableText(svg)) return std::nullopt;
  std::optional<std::string> inside = SpriteReader(svg, prefix).Read();
  if (!inside) return std::nullopt;
  return "<svg aria-hidden=\"true\" width=\"0\" height=\"0\" style=\"position:absolute\"><defs>" + *inside +
         "</defs></svg>";
}

}  // namespace lumivex
