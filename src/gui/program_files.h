#pragma once
// Where the program finds its own files: beside the executable in a build tree or an unpacked copy, or in
// the shared-data folder of an installation (<prefix>/bin/vornel, <prefix>/share/vornel/...).
#include <string>

#include "app/form1.h"

namespace gui {

// AExecutableFolder/ARelative when it exists, else AExecutableFolder/../share/vornel/ARelative when that
// exists, else the first (where a user would look for it).
std::string ProgramFileIn(const std::string& AExecutableFolder, const std::string& ARelative);

// The main window's paths for this process: the output and snapshot folders in the home folder, LibAV
// beside the executable, the chime and the help pages.
app::TForm1Paths ProgramPaths();

}  // namespace gui
