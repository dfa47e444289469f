// What the scanners record of one place where an address stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grab/scan/span.h"

namespace lumivex {

// The download pass a reference belongs to, in the order the passes run.
enum class Pass {
  Stylesheets,            // <link> stylesheets, then @import targets
  Scripts,
  Images,
  PageBackgrounds,        // url() of <style> blocks and style attributes, background=
  Movies,
  Others,                 // icons, srcset, media, object data, embed, SVG images …
  StylesheetBackgrounds,  // url() inside saved stylesheets
  LinkOnly,               // read as an address but never fetched: <a href>, <form action> …
  ScriptText,             // a string in script text that names no resource file: never fetched
  Frames,                 // <frame src>, <iframe src>: fetched as documents before the passes
};

// What surrounds a value, which decides how it is read and how a new value is
// written in its place.
struct ValueSyntax {
  // The HTML attribute it stands in: its quote, '"' or '\'', or ' ' for a bare
  // value; 0 when in none (a <style> or <script> block, a stylesheet).
  // Character references are decoded in an attribute only.
  char attributeQuote = 0;
  // CSS: the quote of the string it stands in, or ')' for a bare url(); 0: not CSS.
  char cssQuote = 0;
  // A string of script text: its quote; 0: none.
  char scriptQuote = 0;
};

struct ReferenceSite {
  Span value;              // where the value stands in the scanned text
  // The value as a browser reads it (ReadValue): in UTF-8, character
  // references of attributes and escapes of CSS decoded, tab, CR, LF removed,
  // white space trimmed. Inside an srcdoc with a <base href> of its own, the
  // value written through that base (ReferenceThroughBase), so that it
  // resolves against the page's base.
  std::string written;
  Pass pass = Pass::LinkOnly;
  bool import = false;     // an @import target
  // A string of script text: changed only when its address was saved, never
  // made absolute (it may be no address at all).
  bool inScript = false;
  // Attributes of the same tag that must go when the target is saved locally
  // (integrity and crossorigin: a browser refuses such a file opened from disk).
  std::vector<Span> dropWhenLocal;
  // How many srcdoc attributes the site stands inside: `value` is its span in
  // the raw text, `written` was read from the decoded document, and a new
  // value is escaped once for each level before it is written back.
  int srcdocLevels = 0;
  ValueSyntax syntax;
  // The whole attribute, removed from the copy whatever becomes of its
  // address: the href of <base> (every link of the copy is local or absolute).
  std::optional<Span> removeInCopy;
  // An ES module: <script type="module" src>, <link rel="modulepreload">, or a
  // specifier of an inline module script. Its imports are read once it is saved.
  bool module = false;
  // The href of an SVG <use>: how many bytes before `value` its tag begins (0:
  // no <use>). A copy may carry the sprite it draws from inside the document,
  // inserted just before the tag (rewrite/sprite_edits.*).
  std::uint32_t useTagLead = 0;
};

// Values that name nothing to fetch or rewrite: empty, "#…", "data:",
// "javascript:", "about:", "blob:", "mailto:" (letter case ignored).
bool NamesNothing(const std::string& written);
// Holds a control byte other than tab, CR and LF (those are removed from
// values before use): such a value is never fetched.
bool HasControlByte(const std::string& written);

}  // namespace lumivex
