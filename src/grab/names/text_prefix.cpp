/*
 * A case-blind prefix test on Text, handing both byte views to the ASCII helper.
 */
#include "grab/names/text_prefix.h"

#include "primitives/text/ascii.h"

namespace lumivex {

bool BeginsWithIgnoringCase(const Text& text, const Text& prefix) {
  return ascii::StartsWithIgnoringCase(text.view(), prefix.view());
}

}  // namespace lumivex
