// What the scanners record of one place where an address stands.
#pragma once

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
};

struct ReferenceSite {
  Span value;              // where the value stands in the scanned text
  std::string written;     // the value as used: tab, CR, LF removed, white space trimmed
  Pass pass = Pass::LinkOnly;
  bool import = false;     // an @import target
  // A string of script text: changed only when its address was saved, never
  // made absolute (it may be no address at all).
  bool inScript = false;
  // Attributes of the same tag that must go when the target is saved locally
  // (integrity and crossorigin: a browser refuses such a file opened from disk).
  std::vector<Span> dropWhenLocal;
  // An ES module: <script type="module" src>, <link rel="modulepreload">, or a
  // specifier of an inline module script. Its imports are read once it is saved.
  bool module = false;
};

// Values that name nothing to fetch or rewrite: empty, "#…", "data:",
// "javascript:", "about:", "blob:", "mailto:" (letter case ignored).
bool NamesNothing(const std::string& written);
// Holds a control byte other than tab, CR and LF (those are removed from
// values before use): such a value is never fetched.
bool HasControlByte(const std::string& written);

}  // namespace lumivex
