// The main window's output folder: the folder every job's output goes to, as option.ini keeps it, and
// its box and buttons.
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/main_window/main_window.h"
#include "base/paths.h"
#include "base/text.h"

namespace app {

namespace {
constexpr const char* kMissing = "Error";
bool Missing(const std::string& value) { return value.empty() || value == kMissing; }

// Whether AFolder lies inside AHome (or is it), by their names.
bool Inside(const std::filesystem::path& AFolder, const std::filesystem::path& AHome) {
  if (AHome.empty()) return false;
  const std::filesystem::path folder = AFolder.lexically_normal();
  const std::filesystem::path home = AHome.lexically_normal();
  auto f = folder.begin();
  for (auto h = home.begin(); h != home.end(); ++h, ++f)
    if (!h->empty() && (f == folder.end() || *f != *h)) return false;
  return true;
}

// Why a folder could not be made, as a person is told.
std::string FolderErrorText(const std::error_code& AError) {
  switch (AError.value()) {
    case EACCES:
    case EPERM:
      return "没有在那里建立文件夹的权限";
    case EROFS:
      return "它所在的磁盘是只读的";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case ENOTDIR:
    case EEXIST:
      return "路径中有一个同名的文件，不是文件夹";
    case ENAMETOOLONG:
      return "路径太长";
    case ENOENT:
      return "它所在的磁盘或位置不存在";
    default:
      return "系统错误 " + std::to_string(AError.value());
  }
}
}  // namespace

bool TMainWindowModel::ReadyOutputFolder(const std::vector<int>& ARows) {
  if (base::DirectoryExists(OutputFolder)) return true;
  // Inside the user's home the folder is made without a question; anywhere else it is asked once.
  if (!Inside(OutputFolder, paths_.HomeFolder) &&
      !platform_.Dialogs.Question(kPromptCaption, "输出文件夹“" + OutputFolder + "”不存在。是否建立它？"))
    return false;
  std::error_code error;
  std::filesystem::create_directories(OutputFolder, error);
  if (!error && base::DirectoryExists(OutputFolder)) {
    Log("Output folder created: " + OutputFolder);
    return true;
  }
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  const std::string reason = "无法建立输出文件夹：" + FolderErrorText(error);
  for (const int row : ARows) {
    TJob& job = Jobs[static_cast<size_t>(row)];
    job.State = TJobState::jsFailed;
    job.Reason = reason;
    RefreshJobRow(row);
  }
  Log("***Output folder not created (" + error.message() + "): " + OutputFolder);
  platform_.Dialogs.Warning(kProductName, "无法开始转换：输出文件夹“" + OutputFolder +
                                              "”不存在，也无法建立（" + FolderErrorText(error) +
                                              "）。请选择另一个输出文件夹。");
  JournalJobs();
  return false;
}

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
