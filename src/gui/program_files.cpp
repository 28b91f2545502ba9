#include "gui/program_files.h"

#include "base/paths.h"

namespace gui {

std::string ProgramFileIn(const std::string& AExecutableFolder, const std::string& ARelative) {
  const std::string beside = AExecutableFolder + "/" + ARelative;
  if (base::FileExists(beside) || base::DirectoryExists(beside)) return beside;
  const std::string shared = AExecutableFolder + "/../share/vornel/" + ARelative;
  if (base::FileExists(shared) || base::DirectoryExists(shared)) return shared;
  return beside;
}

app::TForm1Paths ProgramPaths() {
  const std::string folder = base::ExecutableFolder();
  app::TForm1Paths paths;
  paths.DefaultOutputFolder = base::DefaultOutputFolder();
  paths.DefaultSnapshotFolder = base::DefaultSnapshotFolder();
  paths.LibraryFolder = folder + "/LibAV";
  paths.SoundFile = ProgramFileIn(folder, "sounds/ring001.wav");
  paths.HelpFile = ProgramFileIn(folder, "help/index.html");
  return paths;
}

}  // namespace gui
