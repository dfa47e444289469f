// A whole file to read without copying it: its pages are mapped from the
// system's file cache rather than read into fresh memory. A megabyte read into
// a buffer of its own costs a fault for each of its 256 pages; mapped, the
// system maps the cached pages some at a time, and nothing is copied.
//
// For the program's own files (what a run saved), which it replaces only by
// renaming a new file over the old: a mapped file keeps its bytes until the
// view goes even when a new file takes its name. A file another program cuts
// shorter while it is mapped would make reading past the new end fail, so a
// view is no way to read files others may be writing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "primitives/text/text.h"

namespace lumivex {

class FileView {
 public:
  FileView() = default;
  // The file at `path`, read shared (as ReadWholeFile: a file another opener
  // holds exclusively reads as empty). A missing or unreadable file, or a
  // folder, gives an empty view; an empty file too.
  static FileView Of(const Text& path);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  FileView(FileView&& other) noexcept;
  FileView& operator=(FileView&& other) noexcept;

  std::string_view view() const { return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : copy_; }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

 private:
  void Unmap();

  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  // Where a file cannot be mapped (a pipe, a file system without mappings),
  // its bytes read the usual way.
  std::string copy_;
};

}  // namespace lumivex
