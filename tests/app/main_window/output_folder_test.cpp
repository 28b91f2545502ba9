// Folders with their subfolders, and files and folders dropped on the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../app_session.h"
#include "app/file_types.h"
#include "base/paths.h"
#include "fixtures/temp_folder.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

std::vector<std::string> Inputs(const AppSession& AS) {
  std::vector<std::string> names;
  for (int row = 0; row < AS.form.jobList.Count(); ++row)
    names.push_back(base::ExtractFileName(AS.Cell(row, jcInputFile)));
  std::sort(names.begin(), names.end());
  return names;
}

// one.avi, sub/two.avi, sub/deeper/three.avi, and a link back up that is not entered.
void MakeTree(const fixtures::TempFolder& AFolder) {
  std::filesystem::copy_file(AppClip("a.avi"), AFolder / "one.avi");
  std::filesystem::create_directories(AFolder / "sub/deeper");
  std::filesystem::copy_file(AppClip("a.avi"), AFolder / "sub/two.avi");
  std::filesystem::copy_file(AppClip("a.avi"), AFolder / "sub/deeper/three.avi");
  std::filesystem::create_directory_symlink(AFolder.path(), AFolder / "sub/deeper/loop");
}

// The output folder typed or pasted into its box counts when the box is left: a whole path that is
// there, or that the user agrees to create; anything else puts the box back as it was.
TEST(Folders, ATypedOutputFolderIsUsedOnceItIsThere) {
  fixtures::TempFolder dir;
  std::filesystem::create_directories(dir / "there");
  const struct {
    const char* name;
    std::string typed;
    bool answer;       // to the question whether to create it
    bool asked;        // whether to create it
    bool informed;     // why the box went back
    std::string used;  // "": the folder before
  } cases[] = {
      {"a folder that is there", "  " + (dir / "there") + "/ ", false, false, false, dir / "there"},
      {"a missing one, created", dir / "new/deeper", true, true, false, dir / "new/deeper"},
      {"a missing one, declined", dir / "declined", false, true, false, ""},
      {"relative", "relative/folder", false, false, true, ""},
      {"emptied", "", false, false, false, ""},
      {"one that cannot be made", dir / "there/file.txt/sub", true, true, true, ""},
  };
  dir.write("there/file.txt", "a file, not a folder");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppSession s;
    const std::string before = s.form.OutputFolder;
    s.dialogs.questionAnswer = c.answer;
    s.form.outputFolderEdit.SetText(c.typed);
    s.form.CommitOutputFolder();
    const std::string expected = c.used.empty() ? before : c.used;
    EXPECT_EQ(s.form.OutputFolder, expected);
    EXPECT_EQ(s.form.outputFolderEdit.Text(), expected);
    EXPECT_EQ(s.dialogs.questions.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(s.dialogs.informations.size(), c.informed ? 1u : 0u);
    if (!c.used.empty()) {
      EXPECT_TRUE(base::DirectoryExists(c.used));
      EXPECT_EQ(s.ini.ReadString("OutPath", "OutPath", "Error"), c.used);
      // A new job's output goes there.
      s.AddFile(AppClip("a.avi"));
      EXPECT_EQ(s.OutputPath(0).rfind(c.used + "/", 0), 0u) << s.OutputPath(0);
    }
  }
  EXPECT_FALSE(base::DirectoryExists(dir / "declined"));
}

TEST(Folders, RecursiveListingEntersEverySubfolderOnce) {
  fixtures::TempFolder folder;
  MakeTree(folder);
  EXPECT_EQ(GetFilenamesRecursive(folder.path(), "*.*"),
            (std::vector<std::string>{folder / "one.avi", folder / "sub/two.avi",
                                      folder / "sub/deeper/three.avi"}));
  EXPECT_EQ(GetFilenamesRecursive(folder.path(), "t*"),
            (std::vector<std::string>{folder / "sub/two.avi", folder / "sub/deeper/three.avi"}));
  EXPECT_TRUE(GetFilenamesRecursive(folder / "missing", "*.*").empty());
}

TEST(Folders, TheSubfolderChoiceIsOfferedOffFirstAndRemembered) {
  AppSession s;
  fixtures::TempFolder folder;
  MakeTree(folder);
  s.dialogs.folderAnswers.push_back(folder.path());
  s.form.addFolderItem.Click();
  EXPECT_EQ(s.dialogs.subfoldersShown, (std::vector<bool>{false}));
  EXPECT_EQ(Inputs(s), (std::vector<std::string>{"one.avi"}));

  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted

  s.form.clearButton.Click();
  s.dialogs.subfoldersAnswer = true;
  s.dialogs.folderAnswers.push_back(folder.path());
  s.form.addFolderItem.Click();
  EXPECT_EQ(Inputs(s), (std::vector<std::string>{"one.avi", "three.avi", "two.avi"}));
  EXPECT_EQ(s.ini.ReadString("AddFolder", "IncludeSubfolders", ""), "1");
  EXPECT_EQ(s.progress.begun, 2);  // one progress per add

  s.dialogs.subfoldersAnswer.reset();
  s.form.addFolderItem.Click();  // cancelled: the choice shown is the remembered one
  EXPECT_EQ(s.dialogs.subfoldersShown, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(s.form.IncludeSubfolders());
}

TEST(Folders, DroppedFilesAndFoldersAreAddedUnderOneProgress) {
  AppSession s;
  fixtures::TempFolder folder;
  MakeTree(folder);
  const std::string song = testing::AppAudioClip("song.mp3");
  s.form.AddDroppedPaths({folder.path(), song, folder / "missing.avi"});
  EXPECT_EQ(Inputs(s), (std::vector<std::string>{"app_song.mp3", "one.avi"}));
  EXPECT_EQ(s.progress.begun, 1);
  EXPECT_EQ(s.form.jobList.Selected(), 1);
  EXPECT_EQ(s.dialogs.informations, (std::vector<std::string>{"提示|下列文件无法添加：\n" +
                                                              folder / "missing.avi" + "：文件不存在"}));
  s.dialogs.informations.clear();

  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted

  s.form.clearButton.Click();
  s.ini.WriteString("AddFolder", "IncludeSubfolders", "1");  // a dropped folder follows the add-folder choice
  s.form.AddDroppedPaths({folder / "sub"});
  EXPECT_EQ(Inputs(s), (std::vector<std::string>{"three.avi", "two.avi"}));

  fixtures::TempFolder textOnly;
  textOnly.write("a.txt", "text");
  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted
  s.form.clearButton.Click();
  s.form.AddDroppedPaths({textOnly.path()});
  EXPECT_EQ(s.dialogs.informations,
            (std::vector<std::string>{"提示|在该目录没有发现可以用的视频或音频文件！"}));
  s.form.AddDroppedPaths({folder / "missing.avi"});  // nothing usable at all: said, nothing else happens
  EXPECT_EQ(s.progress.begun, 3);
  EXPECT_EQ(s.dialogs.informations.back(),
            "提示|下列文件无法添加：\n" + folder / "missing.avi" + "：文件不存在");

  // While a run goes on nothing is added; after it the list takes files again.
  s.form.AddDroppedPaths({song});
  s.form.startButton.Click();
  s.form.AddDroppedPaths({folder / "one.avi"});
  EXPECT_EQ(s.form.jobList.Count(), 1);
  EXPECT_TRUE(s.WaitForRunEnd());
  s.form.AddDroppedPaths({folder / "one.avi"});
  EXPECT_EQ(s.form.jobList.Count(), 2);
}

}  // namespace
}  // namespace app
