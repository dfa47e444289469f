// What a local name is given to: the kind decides the extension it must end in.
#pragma once

namespace lumivex {

// resource: pictures, fonts, scripts, movies keep the extension of their
// address (browsers read them whatever their names), or end in the one their
// answer's type asks when given one (a frame showing a script or text, which
// must not open as a page). stylesheet: the name ends
// in ".css", since a browser applies a stylesheet opened from disk only under
// that extension. document: a framed document's name ends in ".html", so that
// a browser renders it from disk.
enum class NameKind { resource, stylesheet, document };

}  // namespace lumivex
