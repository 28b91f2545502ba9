#pragma once
// Where the program finds its own files: beside the real executable, in the build tree and installed
// alike (docs/install.md).
#include "app/main_window/main_window.h"

namespace gui {

// The main window's paths for this process: the output and snapshot folders in the home folder, and
// LibAV, the chime and the help pages beside the executable.
app::TMainWindowPaths ProgramPaths();

}  // namespace gui
