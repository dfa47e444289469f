// The run's boxes as seen by a step that names the files it writes: every
// status line speaks of the copy's final place, never of the staging folder
// the run writes into.
#pragma once

#include "grab/run/run_controls.h"

namespace lumivex {

class FinalPathControls final : public RunControls {
 public:
  // Status text appended through it has `stagingFolder` replaced by
  // `pageFolder`; every other call goes to `controls` unchanged.
  FinalPathControls(RunControls& controls, Text stagingFolder, Text pageFolder)
      : controls_(controls), stagingFolder_(std::move(stagingFolder)), pageFolder_(std::move(pageFolder)) {}

  Text PageAddress() override { return controls_.PageAddress(); }
  void SetPageAddressReadOnly(bool readOnly) override { controls_.SetPageAddressReadOnly(readOnly); }
  Text MainPagePath() override { return controls_.MainPagePath(); }
  void SetMainPagePath(const Text& path) override { controls_.SetMainPagePath(path); }
  void SetDataPath(const Text& path) override { controls_.SetDataPath(path); }
  Text StatusText() override { return controls_.StatusText(); }
  void SetStatusText(const Text& text) override { controls_.SetStatusText(text); }
  void AppendStatusText(const Text& piece) override {
    controls_.AppendStatusText(stagingFolder_.empty() ? piece : ReplaceText(piece, stagingFolder_, pageFolder_, true));
  }
  void ReportProgress(const RunProgress& progress) override { controls_.ReportProgress(progress); }

 private:
  RunControls& controls_;
  Text stagingFolder_;
  Text pageFolder_;
};

}  // namespace lumivex
