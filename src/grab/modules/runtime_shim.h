// The classic script a copy carries when its page ran in a browser: the
// addresses the page's code makes at run time are pointed at the saved files,
// and its fetch() and XMLHttpRequest of saved data are answered from that data,
// written into the script (a page opened from disk may not fetch files).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grab/rewrite/edits.h"
#include "grab/run/run.h"

namespace lumivex {

struct RuntimeFile {
  std::string address;  // as the run keyed it (absolute)
  std::string link;     // the saved file, from the page
};

struct RuntimeData {
  std::string address;      // as the run keyed it (absolute)
  std::string contentType;  // what the answer is given as
  std::string bytes;        // the saved file's content
};

// `<script>…</script>`. Addresses the page's code gives the src, srcset or
// href of img, source, script, link, iframe, video and audio elements (by
// their properties or setAttribute) are read against `pageAddress` (a file
// address in the copy's own folder as the relative address it was made from)
// and, when they name a saved file, become that file's address. A GET by
// fetch() or XMLHttpRequest of an address of `data` is answered 200 with its
// bytes; everything else goes on as the page asked.
std::string RuntimeShimScript(const std::vector<RuntimeFile>& files, const std::vector<RuntimeData>& data,
                              std::string_view pageAddress);

// The edit that puts RuntimeShimScript before the page's first <script>
// element, for a page that ran in a browser (`run.record.runtime.discovered`)
// and has scripts; nothing otherwise. Every saved file is in its table; the
// data of the addresses the page fetched is written in as long as the run's
// byte budget allows.
std::vector<Edit> RuntimeShimEdits(Run& run, const SavedDocument& page, std::string_view pageBytes);

}  // namespace lumivex
