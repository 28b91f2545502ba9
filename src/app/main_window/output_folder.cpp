// The main window's output folder: the folder every job's output goes to, as option.ini keeps it, and
// its box and buttons.
#include "app/main_window/main_window.h"
#include "base/paths.h"
#include "base/text.h"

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

void TMainWindowModel::CommitOutputFolder() {
  std::string typed = base::Trim(outputFolderEdit.Text());
  if (typed.starts_with("~/")) typed = base::HomeFolder() + typed.substr(1);
  while (typed.size() > 1 && typed.back() == '/') typed.pop_back();
  if (typed == OutputFolder) {
    outputFolderEdit.SetText(OutputFolder);
    return;
  }
  // Only a whole path names a folder; a relative one would depend on where the program was started.
  if (typed.empty() || typed.front() != '/') {
    if (!typed.empty())
      platform_.Dialogs.Information(kPromptCaption, "请输入以“/”开头的完整目录路径：\n" + typed);
    outputFolderEdit.SetText(OutputFolder);
    return;
  }
  if (!base::DirectoryExists(typed)) {
    if (!platform_.Dialogs.Question(kPromptCaption, "输出目录不存在：\n" + typed + "\n是否创建该目录？")) {
      outputFolderEdit.SetText(OutputFolder);
      return;
    }
    if (!base::ForceDirectories(typed) || !base::DirectoryExists(typed)) {
      platform_.Dialogs.Information(kPromptCaption, "无法创建输出目录：\n" + typed);
      outputFolderEdit.SetText(OutputFolder);
      return;
    }
  }
  UseOutputFolder(typed);
  WriteOutputFolderSetting();
}

void TMainWindowModel::OpenOutputFolder() {
  platform_.Desktop.OpenFolder(outputFolderEdit.Text());
  jobList.SetFocus();
}

void TMainWindowModel::OutputFolderEditClick() { jobList.SetFocus(); }

}  // namespace app
