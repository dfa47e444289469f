/*
 * Keeps the four boxes and the status text in fields behind one mutex. Each accessor locks it and
 * returns a copy, so the run and other threads can read and set these fields at the same time.
 */
#include "grab/run/memory_controls.h"

namespace lumivex {

MemoryControls::MemoryControls(Text pageAddress, Text mainPagePath)
    : pageAddress_(std::move(pageAddress)), mainPagePath_(std::move(mainPagePath)) {}

Text MemoryControls::PageAddress() {
  std::lock_guard lock(mutex_);
  return pageAddress_;
}
void MemoryControls::SetPageAddress(const Text& address) {
  std::lock_guard lock(mutex_);
  pageAddress_ = address;
}
void MemoryControls::SetPageAddressReadOnly(bool readOnly) {
  std::lock_guard lock(mutex_);
  pageAddressReadOnly_ = readOnly;
}
bool MemoryControls::PageAddressReadOnly() {
  std::lock_guard lock(mutex_);
  return pageAddressReadOnly_;
}
Text MemoryControls::MainPagePath() {
  std::lock_guard lock(mutex_);
  return mainPagePath_;
}
void MemoryControls::SetMainPagePath(const Text& path) {
  std::lock_guard lock(mutex_);
  mainPagePath_ = path;
}
void MemoryControls::SetDataPath(const Text& path) {
  std::lock_guard lock(mutex_);
  dataPath_ = path;
}
Text MemoryControls::DataPath() {
  std::lock_guard lock(mutex_);
  return dataPath_;
}
Text MemoryControls::StatusText() {
  std::lock_guard lock(mutex_);
  return status_;
}
void MemoryControls::SetStatusText(const Text& text) {
  std::lock_guard lock(mutex_);
  status_ = text;
}
void MemoryControls::AppendStatusText(const Text& piece) {
  {
    std::lock_guard lock(mutex_);
    status_ += piece;
  }
  // The hook runs after the lock is released, so an override may call StatusText or other
  // accessors without locking the non-recursive mutex twice.
  OnStatusAppended(piece);
}

}  // namespace lumivex
