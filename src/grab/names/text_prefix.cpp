#include "grab/names/text_prefix.h"

namespace lumivex {

bool BeginsWithIgnoringCase(const Text& text, const Text& prefix) {
  if (TextLength(prefix) > TextLength(text)) return false;
  return TextEquals(ToLowerCase(LeftPart(text, TextLength(prefix))), ToLowerCase(prefix));
}

}  // namespace lumivex
