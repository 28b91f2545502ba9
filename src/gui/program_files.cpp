/*
 * Fills the main window's paths: the output, snapshot, journal and home locations come from base,
 * and the LibAV folder, chime and help page are joined onto the executable's folder with "/".
 */
#include "gui/program_files.h"

#include "base/paths.h"

namespace gui {

app::TMainWindowPaths ProgramPaths() {
  const std::string folder = base::ExecutableFolder();
  app::TMainWindowPaths paths;
  paths.DefaultOutputFolder = base::DefaultOutputFolder();
  paths.DefaultSnapshotFolder = base::DefaultSnapshotFolder();
  paths.LibraryFolder = folder + "/LibAV";
  paths.SoundFile = folder + "/sounds/ring001.wav";
  paths.HelpFile = folder + "/help/index.html";
  paths.JournalFile = base::JobJournalPath();
  paths.HomeFolder = base::HomeFolder();
  return paths;
}

}  // namespace gui
