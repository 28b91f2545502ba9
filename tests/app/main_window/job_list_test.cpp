// The job list as a user builds it: adding files (one, several, a folder), what each row holds, what the
// log says, removing, clearing, moving, renaming and selecting.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "../app_session.h"
#include "app/file_types.h"
#include "base/paths.h"
#include "base/text.h"
#include "engine/converter/media_converter.h"
#include "fixtures/temp_folder.h"
#include "player/component/media_player.h"

namespace app {
namespace {

using testing::AppClip;
using testing::AppSession;

TEST(JobList, AddingAFileFillsItsRowAndProvesItsOutputWithoutWritingIt) {
  AppSession s;
  const std::string clip = AppClip("clip.avi", 2.0);
  s.AddFile(clip);
  ASSERT_EQ(s.form.jobList.Count(), 1);
  EXPECT_EQ(s.dialogs.titles.back(), "打开文件");
  EXPECT_EQ(s.dialogs.lastFilter, FileTypeFilterText());
  EXPECT_EQ(s.Cell(0, jcInputFile), clip);
  EXPECT_EQ(s.Cell(0, jcDuration), "00:00:02");
  EXPECT_EQ(s.Cell(0, jcFileSize), MegabyteText(static_cast<int64_t>(std::filesystem::file_size(clip))));
  EXPECT_EQ(s.Cell(0, jcOutputFile), "app_clip.avi");  // the first category's first preset writes AVI
  EXPECT_EQ(s.Cell(0, jcTaskNumber), "1");
  EXPECT_EQ(s.Cell(0, jcPresetNumber), "100");
  EXPECT_EQ(s.Cell(0, jcDisableVideo), "False");
  EXPECT_EQ(s.Cell(0, jcFileExt), ".avi");
  EXPECT_EQ(s.form.Jobs[0].OutputRecord.FileName, s.OutputPath(0));
  EXPECT_EQ(s.form.Jobs[0].InputRecord.FileName, clip);
  // The check proves the output could be written; nothing is left on disk.
  EXPECT_FALSE(std::filesystem::exists(s.OutputPath(0)));
  EXPECT_TRUE(s.LogHas("***Can do convert."));
  // The new row is selected, restores its choices and opens the preview.
  EXPECT_EQ(s.form.jobList.Selected(), 0);
  EXPECT_TRUE(s.form.jobList.Focused());
  EXPECT_EQ(s.form.PreviewFile, clip);
  EXPECT_FALSE(s.form.pictureOverlay.Visible());
  for (const TCommandGroup* group :
       {&s.form.RemoveGroup, &s.form.RenameGroup, &s.form.ClearGroup, &s.form.StartGroup})
    EXPECT_TRUE(group->Enabled());
}

TEST(JobList, AddingNeverTouchesAnExistingOutputFile) {
  for (const bool overwrite : {false, true}) {
    AppSession s;
    (overwrite ? s.options.overwriteChoice : s.options.renameChoice).Click();
    const std::string clip = AppClip("keep.avi");
    const std::string existing = s.dir.write("home/Vornel视频软件/输出/app_keep.avi", "the user's own file");
    s.AddFile(clip);
    ASSERT_EQ(s.form.jobList.Count(), 1);
    EXPECT_EQ(s.Cell(0, jcOutputFile), overwrite ? "app_keep.avi" : "app_keep_1.avi");
    // Removing the job before a run leaves the user's file exactly as it was.
    s.form.removeButton.Click();
    EXPECT_EQ(fixtures::TempFolder::read(existing), "the user's own file") << overwrite;
    EXPECT_FALSE(std::filesystem::exists(s.form.OutputFolder + "/app_keep_1.avi"));
  }
}

TEST(JobList, JobsInTheListHoldTheirOutputNames) {
  AppSession s;
  // The same name in two folders: the second job steps around the first one's output.
  const std::string first = AppClip("same.avi");
  fixtures::TempFolder other;
  std::filesystem::copy_file(first, other / "app_same.avi");
  s.AddFile(first);
  s.AddFile(other / "app_same.avi");
  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(s.Cell(0, jcOutputFile), "app_same.avi");
  EXPECT_EQ(s.Cell(1, jcOutputFile), "app_same_1.avi");
}

// The dialog hands the files over in the order they were picked; they join the list by name as a person
// reads it, the order the dialog shows.
TEST(JobList, SeveralFilesAreAddedInNameOrderWithProgress) {
  AppSession s;
  const std::string a = AppClip("a.avi"), c = AppClip("c.avi");
  const std::string b = s.dir.write("app_b.avi", "not a video");
  s.AddFiles({c, b, a});
  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(s.Cell(0, jcInputFile), a);
  EXPECT_EQ(s.Cell(1, jcInputFile), c);
  EXPECT_TRUE(s.LogHas("***File load error: "));
  EXPECT_EQ(s.form.jobList.Selected(), 1);
  EXPECT_EQ(s.progress.steps, (std::vector<std::string>{"0/3 " + a, "1/3 " + b, "2/3 " + c}));
  EXPECT_EQ(s.progress.ended, 1);
}

// A text file named .avi and an empty .mp4, added each way a user adds files: one message names both
// with the probe's reason in Chinese; the good file is added all the same.
TEST(JobList, FilesThatCannotBeAddedAreNamedInOneMessage) {
  fixtures::TempFolder folder;
  const std::string text = folder.write("x.avi", "not a video");
  const std::string empty = folder.write("y.mp4", "");
  const std::string good = folder / "z.avi";
  std::filesystem::copy_file(AppClip("a.avi"), good);
  folder.write("notes.txt", "no media type: passed over in silence");
  const auto add = std::map<std::string, std::function<void(AppSession&)>>{
      {"one file", [&](AppSession& AS) { AS.AddFile(text), AS.AddFile(empty), AS.AddFile(good); }},
      {"several files",
       [&](AppSession& AS) {
         AS.AddFiles({text, empty, good});
       }},
      {"folder",
       [&](AppSession& AS) {
         AS.dialogs.folderAnswers.push_back(folder.path());
         AS.form.addFolderItem.Click();
       }},
      {"dropped",
       [&](AppSession& AS) {
         AS.form.AddDroppedPaths({text, empty, good});
       }},
  };
  for (const auto& [how, adds] : add) {
    AppSession s;
    adds(s);
    EXPECT_EQ(s.form.jobList.Count(), 1) << how;
    std::string shown;
    for (const std::string& information : s.dialogs.informations) shown += information + "\n";
    const size_t expected = how == "one file" ? 2 : 1;  // one add each
    EXPECT_EQ(s.dialogs.informations.size(), expected) << how << ": " << shown;
    EXPECT_EQ(shown.rfind("提示|下列文件无法添加：\n", 0), 0u) << how << ": " << shown;
    for (const std::string& file : {text, empty})
      EXPECT_NE(shown.find("\n" + file + "："), std::string::npos) << how << ": " << shown;
    EXPECT_EQ(shown.find("notes.txt"), std::string::npos) << how << ": " << shown;
    // The box speaks Chinese; the library's own words stay in the log.
    EXPECT_NE(shown.find(text + "：文件数据无效或已损坏，无法识别\n"), std::string::npos)
        << how << ": " << shown;
    EXPECT_TRUE(s.LogHas(text + ": Invalid data found when processing input")) << how;
  }
}

// Files given or dropped keep their order; a folder's files come in the order a person reads names.
TEST(JobList, GivenFilesKeepTheirOrderAndAFolderIsAddedInNameOrder) {
  fixtures::TempFolder folder;
  for (const char* name : {"clip10.avi", "clip2.avi", "clip1.avi", "Clip3.avi"})
    std::filesystem::copy_file(AppClip("a.avi"), folder / name);
  const auto inputs = [](const AppSession& AS) {
    std::vector<std::string> names;
    for (int row = 0; row < AS.form.jobList.Count(); ++row)
      names.push_back(base::ExtractFileName(AS.Cell(row, jcInputFile)));
    return names;
  };
  AppSession s;
  s.form.AddDroppedPaths({folder / "clip2.avi", folder / "clip10.avi", folder / "clip1.avi"});
  EXPECT_EQ(inputs(s), (std::vector<std::string>{"clip2.avi", "clip10.avi", "clip1.avi"}));
  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted
  s.form.clearButton.Click();
  s.dialogs.folderAnswers.push_back(folder.path());
  s.form.addFolderItem.Click();
  EXPECT_EQ(inputs(s), (std::vector<std::string>{"clip1.avi", "clip2.avi", "Clip3.avi", "clip10.avi"}));
  EXPECT_TRUE(base::NaturalLess("a9", "a10") && !base::NaturalLess("a10", "a9"));
  EXPECT_TRUE(base::NaturalLess("a01", "a1") != base::NaturalLess("a1", "a01"));  // a strict order
}

// A path given relative to the folder the program started in is kept whole: the list, its journal and an
// exported list name the same file from any other folder.
TEST(JobList, RelativePathsAreKeptWhole) {
  fixtures::TempFolder folder;
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::copy_file(AppClip("a.avi"), folder / "sub/rel.avi");
  AppSession s;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  s.form.AddDroppedPaths({"sub/rel.avi", "./sub/../sub/rel.avi"});
  std::filesystem::current_path(before);
  ASSERT_EQ(s.form.jobList.Count(), 2);
  for (int row = 0; row < 2; ++row) EXPECT_EQ(s.Cell(row, jcInputFile), folder / "sub/rel.avi") << row;
  EXPECT_NE(fixtures::TempFolder::read(s.journal).find(folder / "sub/rel.avi"), std::string::npos);
}

// The several-files dialog hands its files over in the order they were picked; they join the list in
// the order the dialog shows them, whatever that was.
TEST(JobList, SeveralFilesJoinInTheOrderTheDialogShows) {
  fixtures::TempFolder folder;
  for (const char* name : {"clip10.avi", "clip2.avi", "clip1.avi", "Clip3.avi"})
    std::filesystem::copy_file(AppClip("a.avi"), folder / name);
  const std::vector<std::string> shown{"clip1.avi", "clip2.avi", "Clip3.avi", "clip10.avi"};
  const std::vector<std::vector<std::string>> picks{
      {"clip10.avi", "clip2.avi", "clip1.avi", "Clip3.avi"},
      {"Clip3.avi", "clip1.avi", "clip2.avi", "clip10.avi"},
      shown,
  };
  for (const std::vector<std::string>& picked : picks) {
    AppSession s;
    std::vector<std::string> paths;
    for (const std::string& name : picked) paths.push_back(folder / name);
    s.AddFiles(paths);
    std::vector<std::string> names;
    for (int row = 0; row < s.form.jobList.Count(); ++row)
      names.push_back(base::ExtractFileName(s.Cell(row, jcInputFile)));
    EXPECT_EQ(names, shown) << picked.front();
    EXPECT_EQ(s.form.jobList.Selected(), 3) << "the last row is selected";
  }
}

// 清空 and 退出 ask while the list holds jobs not converted; the answer decides.
TEST(JobList, ClearingAndExitingAskWhileJobsAreUnconverted) {
  const struct {
    const char* name;
    bool finished;  // the jobs are marked converted
    bool answer;
    bool asked;
    bool goesOn;
  } cases[] = {
      {"unconverted, no", false, false, true, false},
      {"unconverted, yes", false, true, true, true},
      {"converted", true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool exiting : {false, true}) {
      SCOPED_TRACE(exiting ? "退出" : "清空");
      AppSession s;
      EXPECT_EQ(s.form.UnconvertedJobCount(), 0);
      s.AddFiles({AppClip("a.avi"), AppClip("b.avi")});
      ASSERT_EQ(s.form.jobList.Count(), 2);
      if (c.finished)
        for (TJob& job : s.form.Jobs) job.State = TJobState::jsFinished;
      s.form.Jobs[0].State = c.finished ? TJobState::jsFinished : TJobState::jsFailed;
      EXPECT_EQ(s.form.UnconvertedJobCount(), c.finished ? 0 : 2);
      s.dialogs.questionAnswer = c.answer;
      int closes = 0;
      s.form.CloseRequested.Connect([&] { ++closes; });
      (exiting ? static_cast<TButton&>(s.form.exitItem) : s.form.clearButton).Click();
      ASSERT_EQ(s.dialogs.questions.size(), c.asked ? 1u : 0u);
      if (c.asked) {
        EXPECT_EQ(s.dialogs.questions[0], std::string("提示|任务列表中还有 2 个任务没有转换。\n确定要") +
                                              (exiting ? "退出" : "清空") + "吗？");
      }
      if (exiting) {
        EXPECT_EQ(closes, c.goesOn ? 1 : 0);
        EXPECT_EQ(s.form.jobList.Count(), 2);
      } else {
        EXPECT_EQ(s.form.jobList.Count(), c.goesOn ? 0 : 2);
      }
    }
  }
}

TEST(JobList, CancellingAnAddKeepsTheFilesAddedSoFar) {
  AppSession s;
  s.progress.cancelAtStep = 1;
  s.AddFiles({AppClip("a.avi"), AppClip("c.avi")});
  ASSERT_EQ(s.form.jobList.Count(), 1);
  EXPECT_EQ(s.Cell(0, jcInputFile), AppClip("a.avi"));
  EXPECT_EQ(s.progress.ended, 1);
}

TEST(JobList, AFolderAddsItsMediaAndReportsWhenNothingIsUsable) {
  AppSession s;
  fixtures::TempFolder folder;
  std::filesystem::copy_file(AppClip("a.avi"), folder / "one.avi");
  std::filesystem::copy_file(testing::AppAudioClip("song.mp3"), folder / "two.mp3");
  folder.write("notes.txt", "not media");
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::copy_file(AppClip("a.avi"), folder / "sub/three.avi");  // subfolders are not entered
  s.dialogs.folderAnswers.push_back(folder.path());
  s.form.addFolderItem.Click();
  EXPECT_EQ(s.dialogs.titles.back(), "选择目录");
  EXPECT_EQ(s.form.jobList.Count(), 2);
  EXPECT_TRUE(s.LogHas("***File load error: "));
  EXPECT_TRUE(s.dialogs.informations.empty());

  fixtures::TempFolder textOnly;
  textOnly.write("a.txt", "text");
  textOnly.write("b.txt", "more text");
  s.dialogs.questionAnswer = true;  // 清空 asks while jobs are unconverted
  s.form.clearButton.Click();
  s.dialogs.folderAnswers.push_back(textOnly.path());
  s.form.addFolderDropItem.Click();
  EXPECT_EQ(s.form.jobList.Count(), 0);
  EXPECT_EQ(s.dialogs.informations,
            (std::vector<std::string>{"提示|在该目录没有发现可以用的视频或音频文件！"}));

  s.form.addFolderItem.Click();  // cancelled: nothing happens
  EXPECT_EQ(s.dialogs.informations.size(), 1u);
}

TEST(JobList, PipesAndFoldersAreRefusedWithoutWaiting) {
  AppSession s;
  const std::string fifo = s.dir / "pipe.avi";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  s.AddFiles({fifo, AppClip("a.avi")});
  EXPECT_EQ(s.form.jobList.Count(), 1);
  EXPECT_TRUE(s.LogHas("***File load error: Not a regular file"));
}

TEST(JobList, RemoveRenumbersTasksAndTheLastRemovalShowsThePicture) {
  AppSession s;
  s.AddFiles({AppClip("c.avi"), AppClip("b.avi"), AppClip("a.avi")});
  ASSERT_EQ(s.form.jobList.Count(), 3);
  s.form.jobList.SetSelected(1);
  const std::string third = s.Cell(2, jcInputFile);
  s.form.removeItem.Click();
  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(s.Cell(0, jcTaskNumber), "1");
  EXPECT_EQ(s.Cell(1, jcTaskNumber), "2");
  EXPECT_EQ(s.form.Jobs[1].InputRecord.FileName, third);  // the table entry moved up with its row
  EXPECT_EQ(s.form.Converter().TasksCount(), 2);
  EXPECT_EQ(s.form.jobList.Selected(), 0);

  s.form.jobList.SetSelected(-1);
  s.form.removeButton.Click();
  EXPECT_EQ(s.dialogs.informations.back(), "提示|请先选择您需要删除的项目！");
  s.form.jobList.SetSelected(0);
  s.form.removeButton.Click();
  s.form.removeButton.Click();
  EXPECT_EQ(s.form.jobList.Count(), 0);
  EXPECT_TRUE(s.form.pictureOverlay.Visible());
  EXPECT_FALSE(s.form.StartGroup.Enabled());
  EXPECT_EQ(s.form.Player().PlayState(), player::TPlayState::psStop);
}

TEST(JobList, MovingSwapsRowsWithTheirTableEntriesAndTasks) {
  AppSession s;
  s.AddFiles({AppClip("b.avi"), AppClip("a.avi")});
  const std::string firstInput = s.Cell(0, jcInputFile);
  s.form.jobList.SetSelected(0);
  s.form.moveUpButton.Click();  // the first row cannot go up
  EXPECT_EQ(s.Cell(0, jcInputFile), firstInput);
  s.form.moveDownItem.Click();
  EXPECT_EQ(s.Cell(1, jcInputFile), firstInput);
  EXPECT_EQ(s.Cell(1, jcTaskNumber), "1");  // its check task travels with it
  EXPECT_EQ(s.form.Jobs[1].InputRecord.FileName, firstInput);
  EXPECT_EQ(s.form.jobList.Selected(), 1);
  s.form.moveDownButton.Click();  // the last row cannot go down
  EXPECT_EQ(s.Cell(1, jcInputFile), firstInput);
  // Removing the moved row removes its own check task: the other task stays.
  s.form.removeButton.Click();
  EXPECT_EQ(s.Cell(0, jcTaskNumber), "1");
  EXPECT_EQ(s.form.Converter().TasksCount(), 1);
}

TEST(JobList, RenameInPlace) {
  AppSession s;
  s.AddFile(AppClip("clip.avi"));
  s.form.jobList.SetSelected(-1);
  s.form.renameButton.Click();
  EXPECT_EQ(s.dialogs.informations.back(), "提示|请先选中您需要重命名的项目！");
  s.form.JobListDoubleClick();  // without a selection nothing happens
  EXPECT_FALSE(s.form.renameEdit.Visible());

  s.form.jobList.SetSelected(0);
  s.form.JobListDoubleClick();
  EXPECT_TRUE(s.form.renameEdit.Visible());
  EXPECT_TRUE(s.form.renameEdit.Focused());
  EXPECT_EQ(s.form.renameRow, 0);
  EXPECT_EQ(s.form.renameEdit.Text(), "app_clip");
  s.form.renameEdit.SetText("");
  s.form.CommitRename();  // an empty name changes nothing and keeps the editor open
  EXPECT_TRUE(s.form.renameEdit.Visible());
  EXPECT_EQ(s.Cell(0, jcOutputFile), "app_clip.avi");
  s.form.renameEdit.SetText("../escape");
  s.form.CommitRename();  // never a way into another folder
  EXPECT_EQ(s.Cell(0, jcOutputFile), "app_clip.avi");
  EXPECT_TRUE(s.form.renameEdit.Visible());
  s.form.renameEdit.SetText("假期 视频");
  s.form.CommitRename();
  EXPECT_FALSE(s.form.renameEdit.Visible());
  EXPECT_EQ(s.Cell(0, jcOutputFile), "假期 视频.avi");
  EXPECT_EQ(s.form.Jobs[0].OutputRecord.FileName, s.form.OutputFolder + "/假期 视频.avi");
}

TEST(JobList, ChangingThePresetOfASelectedJobRewritesItsRow) {
  AppSession s;
  s.AddFile(AppClip("clip.avi"));
  s.form.JobListDoubleClick();
  s.form.renameEdit.SetText("mine");
  s.form.CommitRename();
  s.SelectPreset(200);  // MP3 audio
  EXPECT_EQ(s.Cell(0, jcOutputFile), "mine.mp3");
  EXPECT_EQ(s.Cell(0, jcPresetNumber),
            std::to_string(catalogue::StoredPresetNumber(s.form.categoryChooser.ItemIndex(), 0)));
  EXPECT_EQ(s.Cell(0, jcDisableVideo), "True");
  EXPECT_FALSE(s.form.resolutionChooser.Enabled());
  // Choosing a parameter rewrites its column and its position.
  s.form.audioBitrateChooser.Select(0);
  EXPECT_EQ(s.Cell(0, jcOptionIndexes).substr(4, 2), "00");
  // Selecting the job again restores what its row holds.
  s.SelectPreset(101);
  s.form.jobList.SetSelected(-1);
  s.SelectPreset(100);
  s.form.jobList.SetSelected(0);
  EXPECT_EQ(s.form.CurrentPresetKey(), 101);
}

// A job keeps the choices made for it when another file is added while it is selected.
TEST(JobList, AddingAFileLeavesTheSelectedJobsChoices) {
  AppSession s;
  s.AddFile(AppClip("clip.avi"));
  s.form.jobList.SetSelected(0);
  s.SelectPreset(100);
  s.form.videoBitrateChooser.Select(6);  // VB1: "1800 kbps"
  s.form.audioBitrateChooser.Select(3);  // AB1: "40 kbps"
  const std::vector<std::string> before = JobRow(s.form.Jobs[0]);
  EXPECT_EQ(s.Cell(0, jcVideoBitrate), "1800000");
  s.AddFile(AppClip("clip.avi"));
  ASSERT_EQ(s.form.jobList.Count(), 2);
  EXPECT_EQ(JobRow(s.form.Jobs[0]), before);
  // The new job takes the choosers as they stand.
  EXPECT_EQ(s.Cell(1, jcVideoBitrate), "1800000");
  EXPECT_EQ(s.Cell(1, jcAudioBitrate), "40000");
  EXPECT_EQ(s.Cell(1, jcOptionIndexes), s.Cell(0, jcOptionIndexes));
}

TEST(JobList, TheListHoldsAtMost501Jobs) {
  AppSession s;
  const std::string clip = AppClip("clip.avi");
  // Fill the list to its capacity without probing 501 files: copies of the job the add made.
  s.AddFile(clip);
  const TJob job = s.form.Jobs[0];
  while (s.form.jobList.Count() < kJobCapacity) s.form.AppendJob(job);
  s.AddFile(clip);
  EXPECT_EQ(s.form.jobList.Count(), kJobCapacity);
  ASSERT_FALSE(s.dialogs.informations.empty());
  EXPECT_EQ(s.dialogs.informations.back().rfind("提示|任务列表已满", 0), 0u);
  s.AddFiles({clip, clip});
  EXPECT_EQ(s.form.jobList.Count(), kJobCapacity);
}

TEST(JobList, FileTypeFilterListsEveryTypeInOrder) {
  const std::string& filter = FileTypeFilterText();
  EXPECT_EQ(filter.rfind("所有文件格式 (*.*)|*.*|支持的视频/音频文件格式|*.AVI;", 0), 0u);
  EXPECT_TRUE(filter.ends_with("AIFF音频编码格式(*.aif; *.aiff)|*.aif; *.aiff|"));
  EXPECT_NE(filter.find("Flac无损压缩音频格式\u3000(*.flac)|*.flac|"), std::string::npos);
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 88);  // 44 types, two separators each
  // What the newer presets write can be added back: each by its own entry and the supported groups.
  EXPECT_NE(filter.find("|WebM网页视频格式 (*.webm)|*.webm|"), std::string::npos);
  EXPECT_NE(filter.find("|Opus音频格式 (*.opus)|*.opus|"), std::string::npos);
  for (const char* name : {"a.webm", "b.OPUS", "c.mkv", "d.m4a", "e.flac", "f.mp4"})
    EXPECT_TRUE(IsMediaFileName(std::string("/v/") + name)) << name;
}

TEST(JobList, FolderListingSkipsFoldersAndMatchesTheMask) {
  fixtures::TempFolder folder;
  folder.write("a.avi", "x");
  folder.write("noext", "x");
  folder.write(".hidden", "x");
  std::filesystem::create_directory(folder / "sub.avi");
  std::vector<std::string> all = GetFilenames(folder.path(), "*.*");
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{folder / ".hidden", folder / "a.avi", folder / "noext"}));
  EXPECT_EQ(GetFilenames(folder.path() + "/", "*.avi"), (std::vector<std::string>{folder / "a.avi"}));
  EXPECT_TRUE(GetFilenames(folder / "missing", "*.*").empty());
}

}  // namespace
}  // namespace app
