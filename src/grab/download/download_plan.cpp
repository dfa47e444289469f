#include "grab/download/download_plan.h"

#include "grab/names/address.h"
#include "grab/names/address_key.h"

namespace lumivex {

const PlannedFetch* DownloadPlan::Add(const ReferenceSite& site, const Text& reported,
                                      const PageBase& base, bool namedByStylesheet) {
  if (HasControlByte(site.written)) return nullptr;
  if (static_cast<std::size_t>(site.pass) >= kFetchPasses.size()) return nullptr;  // never fetched
  const Text url = ResolveUrl(Text::FromBytesUpToZero(site.written), base);
  std::string key = AddressKey(url.view());
  if (!known_.insert(key).second) {
    if (const auto guess = guesses_.find(key); guess != guesses_.end() && !site.inScript) {
      ListOf(guess->second.first)[guess->second.second].guess = false;
      guesses_.erase(guess);
    }
    return nullptr;
  }

  PlannedFetch fetch;
  fetch.reference = reported;
  fetch.url = Text::FromBytesUpToZero(SplitFragment(url.view()).address);
  const NameKind kind = site.pass == Pass::Stylesheets ? NameKind::stylesheet : NameKind::resource;
  // A name is made of the address with its encoded characters read back, so
  // it is UTF-8 whatever the charset of the document that named it.
  fetch.localName = names_.NameFor(key, AddressForNaming(fetch.url, base.charset), kind, CodePage::Utf8);
  fetch.key = std::move(key);
  fetch.pass = site.pass;
  fetch.guess = site.inScript && !site.module;  // an import of module code is read as a browser reads it
  fetch.namedByStylesheet = namedByStylesheet;
  std::vector<PlannedFetch>& list = ListOf(site.pass);
  if (fetch.guess) guesses_.emplace(fetch.key, std::make_pair(site.pass, list.size()));
  list.push_back(std::move(fetch));
  return &list.back();
}

const PlannedFetch* DownloadPlan::AddRuntime(const Text& url, Pass pass) {
  if (HasControlByte(std::string(url.view()))) return nullptr;
  PlannedFetch fetch;
  fetch.url = Text::FromBytesUpToZero(SplitFragment(url.view()).address);
  fetch.key = AddressKey(fetch.url.view());
  if (!known_.insert(fetch.key).second) return nullptr;
  fetch.reference = fetch.url;
  const NameKind kind = pass == Pass::Stylesheets ? NameKind::stylesheet : NameKind::resource;
  fetch.localName = names_.NameFor(fetch.key, AddressForNaming(fetch.url), kind, CodePage::Utf8);
  fetch.pass = pass;
  runtime_.push_back(std::move(fetch));
  return &runtime_.back();
}

Text ReportedFromStylesheet(const Text& stylesheetReference, const std::string& value) {
  // Absolute, scheme-relative or root-relative values stand on their own.
  if (value.starts_with('/') || BeginsWithScheme(value)) return Text::FromBytesUpToZero(value);
  const int lastSlash = FindLastText(stylesheetReference, "/", true);
  return ConcatText(LeftPart(stylesheetReference, lastSlash), Text::FromBytesUpToZero(value));
}

}  // namespace lumivex
