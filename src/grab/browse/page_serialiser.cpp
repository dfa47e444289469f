/*
 * Runs the compiled-in serialiser script in an open browser page and turns its answer into a
 * SerialisedPage that carries either the document's html and url or the browser's error.
 */
#include "grab/browse/page_serialiser.h"

#include "grab/browse/page_serialiser_script.h"

namespace lumivex {

std::string_view PageSerialiserScript() { return kPageSerialiserScript; }

SerialisedPage SerialisePage(browser::BrowserSession& browser, const browser::BrowserPage& page,
                             browser::Deadline deadline) {
  SerialisedPage serialised;
  const browser::Answer answer =
      browser::EvaluateInPage(browser, page, std::string(PageSerialiserScript()), deadline);
  serialised.error = answer.error;
  if (serialised.error.failed()) return serialised;
  const browser::Json& value = answer.result["value"];
  // An answer without a string html and a string url counts as Refused, so a caller never gets a
  // half-filled page.
  if (!value.is_object() || !value["html"].is_string() || !value["url"].is_string()) {
    serialised.error = {browser::BrowserFailure::Refused, "the serialiser gave no document"};
    return serialised;
  }
  serialised.html = value["html"].get<std::string>();
  serialised.url = value["url"].get<std::string>();
  return serialised;
}

}  // namespace lumivex
