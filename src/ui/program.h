// The window program from start to end: what `lumivex` runs.
#pragma once

#include <functional>

namespace lumivex::ui {

class MainWindow;

// Start-up in order: Qt's own texts are loaded in Chinese, the program's
// folder is fixed and made the current folder, the window is created (its
// created handler assigns the default path) and shown, then the event loop
// runs until the window is closed: by its close box, which asks first during
// a run, or by SIGTERM or SIGINT, which do not ask. `afterShown`, when given,
// runs once the window is up. Returns the exit code; a run still in progress
// when the window closes ends with the process.
int RunWindowProgram(int argc, char** argv,
                     const std::function<void(MainWindow&)>& afterShown = {});

}  // namespace lumivex::ui
