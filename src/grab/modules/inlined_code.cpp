#include "grab/modules/inlined_code.h"

#include <algorithm>

#include "grab/modules/base64.h"

namespace lumivex {
namespace {

constexpr std::string_view kDataUrlStart = "data:text/javascript;base64,";

}  // namespace

InlinedCode::InlinedCode(FileView saved, std::vector<Edit> edits) : saved_(std::move(saved)), edits_(std::move(edits)) {
  std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  std::size_t reached = 0;
  std::erase_if(edits_, [&](const Edit& edit) {
    if (edit.span.begin < reached || edit.span.end > saved_.size() || edit.span.end < edit.span.begin) return true;
    reached = edit.span.end;
    return false;
  });
}

std::size_t InlinedCode::CodeSize() const {
  std::size_t size = saved_.size();
  for (const Edit& edit : edits_) size = size - edit.span.size() + edit.replacement.size();
  return size;
}

std::size_t InlinedCode::DataUrlSize() const {
  return kDataUrlStart.size() + Base64Appender::EncodedSize(CodeSize());
}

void InlinedCode::AppendDataUrl(std::string& out) const {
  out.reserve(out.size() + DataUrlSize());
  out.append(kDataUrlStart);
  const std::string_view code = saved_.view();
  Base64Appender base64(out);
  std::size_t reached = 0;
  for (const Edit& edit : edits_) {
    base64.Add(code.substr(reached, edit.span.begin - reached));
    base64.Add(edit.replacement);
    reached = edit.span.end;
  }
  base64.Add(code.substr(reached));
  base64.Finish();
}

std::string InlinedCode::DataUrl() const {
  std::string url;
  AppendDataUrl(url);
  return url;
}

}  // namespace lumivex
