// The main window's output folder: the folder every job's output goes to, as option.ini keeps it, and
// its box and buttons.
#include "app/main_window/main_window.h"
#include "base/paths.h"

namespace app {

namespace {
constexpr const char* kMissing = "Error";
bool Missing(const std::string& value) { return value.empty() || value == kMissing; }
}  // namespace

void TMainWindowModel::UseOutputFolder(const std::string& AFolder) {
  OutputFolder = AFolder;
  outputFolderEdit.SetText(AFolder);
}

void TMainWindowModel::UseDefaultOutputFolder() {
  base::ForceDirectories(paths_.DefaultOutputFolder);
  ini_.WriteString("OutPath", "OutPath", paths_.DefaultOutputFolder);
  UseOutputFolder(paths_.DefaultOutputFolder);
}

void TMainWindowModel::ReadOutputFolderSetting() {
  if (!ini_.Exists()) {
    UseDefaultOutputFolder();
    return;
  }
  const std::string stored = ini_.ReadString("OutPath", "OutPath", kMissing);
  if (Missing(stored)) {
    UseDefaultOutputFolder();
    return;
  }
  // A folder that cannot be created is still shown and used; the jobs then fail to open their output.
  base::ForceDirectories(stored);
  UseOutputFolder(stored);
}

void TMainWindowModel::WriteOutputFolderSetting() {
  if (base::DirectoryExists(OutputFolder)) ini_.WriteString("OutPath", "OutPath", OutputFolder);
}

void TMainWindowModel::BrowseOutputFolder() {
  const std::optional<std::string> folder = platform_.Dialogs.ChooseFolder("选择输出目录");
  if (!folder || !base::DirectoryExists(*folder)) return;
  UseOutputFolder(*folder);
  WriteOutputFolderSetting();
  jobList.SetFocus();
}

void TMainWindowModel::OpenOutputFolder() {
  platform_.Desktop.OpenFolder(outputFolderEdit.Text());
  jobList.SetFocus();
}

void TMainWindowModel::OutputFolderEditClick() { jobList.SetFocus(); }

}  // namespace app
