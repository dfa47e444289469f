// Link rewriting: the saved page and stylesheets made to point at the local
// copies, from the spans the run recorded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "grab/rewrite/edits.h"
#include "grab/run/run_record.h"
#include "grab/run/run_controls.h"

namespace lumivex {

// In `page` (whose saved bytes are `pageBytes`) and in each saved stylesheet
// and framed document of `record`, every reference to a saved address becomes
// its local link (the fragment kept), and every other relative or
// root-relative reference its absolute address, so nothing in the copy points
// at a missing local file. Every new value is escaped as its place needs, and
// once more for each srcdoc attribute it stands inside. Tags whose target is
// now local lose integrity and crossorigin; <base> loses its href. Strings in
// script text change only when they name a saved file. A file that would grow
// past `maxBytes` is left as saved, with a status line. False when a file
// could not be written (a full disk): it is then left as saved, links to the
// web and all, and the copy must not replace an older one.
// `extra` edits of the page are made in the same write (a script put in).
bool RewriteLinks(RunControls& controls, const SavedDocument& page, std::string_view pageBytes,
                  const RunRecord& record, std::uint64_t maxBytes, const std::vector<Edit>& extra = {});

// Each saved stylesheet and framed document of `record` written again with its
// link edits, as RewriteLinks does; the page is left to its caller. False
// when one could not be written.
bool RewriteStylesheetsAndFrames(RunControls& controls, const RunRecord& record, std::uint64_t maxBytes);

// The link edits of one document, in the order they are made, and what they
// make of any span of it: the ground on which another step adds edits of its
// own, so that the document is written once with all of them.
class LinkEdits {
 public:
  // `document`, `bytes` and `record` must outlive it.
  LinkEdits(const SavedDocument& document, std::string_view bytes, const RunRecord& record);

  // The text of `span` of the bytes once the link edits inside it are made.
  std::string TextOf(Span span) const;
  // Writes the document with its link edits and `extra`. An edit of `extra`
  // wins over every link edit it overlaps; among themselves, edits of `extra`
  // are taken in order of their spans (at one place in the order given), one
  // overlapping an earlier one dropped. The link edits go into the write: it
  // is the last use of this object.
  EditOutcome Write(const std::vector<Edit>& extra, std::uint64_t maxBytes);

 private:
  std::string Replacement(std::size_t source) const;

  const SavedDocument& document_;
  std::string_view bytes_;
  const RunRecord& record_;
  std::vector<EditAt> edits_;  // in order of their spans, none overlapping
};

// Says why `path`'s links were not rewritten: "<path> 链接未改写（…）"; nothing
// when they were. False when the file could not be written (a file left
// as saved because it would grow too large counts as written).
bool ReportLinkRewrite(RunControls& controls, const Text& path, EditOutcome outcome);

// The new value of one site, or nullopt when it stays as it is (a site whose
// attribute is removed from the copy, removeInCopy, also gives nullopt).
std::optional<std::string> RewrittenValue(const SavedDocument& document, const ReferenceSite& site,
                                          const RunRecord& record);

}  // namespace lumivex
