// What a run needs of its front end: the four boxes of the window.
//
// The window carries each call out on its own thread while the worker waits;
// the command line and the tests keep the values in memory. Every call is one
// step: a read never sees a value half-written.
#pragma once

#include "grab/run/run_progress.h"
#include "primitives/text/text.h"

namespace lumivex {

class RunControls {
 public:
  virtual ~RunControls() = default;

  // The page address box 网页地址.
  virtual Text PageAddress() = 0;
  virtual void SetPageAddressReadOnly(bool readOnly) = 0;

  // The main page path box 主页面保存地址 (read and written).
  virtual Text MainPagePath() = 0;
  virtual void SetMainPagePath(const Text& path) = 0;

  // The data path box 数据保存地址 (written only).
  virtual void SetDataPath(const Text& path) = 0;

  // The status box 运行状态: its whole text, and appending to its end as one step.
  virtual Text StatusText() = 0;
  virtual void SetStatusText(const Text& text) = 0;
  virtual void AppendStatusText(const Text& piece) = 0;

  // How far the run is; called often while it goes on, last with
  // progress.finished. Must not hold the run up: a front end that cannot
  // show every report at once may drop the ones in between.
  virtual void ReportProgress(const RunProgress&) {}
};

// Appends message + CR LF to the status box.
void AppendStatus(RunControls& controls, const Text& message);

}  // namespace lumivex
