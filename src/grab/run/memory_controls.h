// The four boxes kept in memory: what the command line and the tests give a run.
#pragma once

#include <mutex>

#include "grab/run/run_controls.h"

namespace lumivex {

class MemoryControls : public RunControls {
 public:
  explicit MemoryControls(Text pageAddress = "", Text mainPagePath = "");

  Text PageAddress() override;
  void SetPageAddress(const Text& address);
  void SetPageAddressReadOnly(bool readOnly) override;
  bool PageAddressReadOnly();

  Text MainPagePath() override;
  void SetMainPagePath(const Text& path) override;

  void SetDataPath(const Text& path) override;
  Text DataPath();

  Text StatusText() override;
  void SetStatusText(const Text& text) override;
  void AppendStatusText(const Text& piece) override;

 protected:
  // Called after every change of the status text with what was added.
  virtual void OnStatusAppended(const Text& /*piece*/) {}

 private:
  std::mutex mutex_;
  Text pageAddress_;
  bool pageAddressReadOnly_ = false;
  Text mainPagePath_;
  Text dataPath_;
  Text status_;
};

}  // namespace lumivex
