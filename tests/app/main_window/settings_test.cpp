#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../main_window_fixture.h"
#include "app/main_window/main_window.h"
#include "base/paths.h"

namespace app {
namespace {

using fixtures::TempFolder;
using testing::MainWindowFixture;
using testing::StartedWindow;

TEST(Settings, FirstStartCreatesFolderAndFullSettingsFile) {
  MainWindowFixture f;
  int skinEvents = 0;
  f.form.SkinChanged.Connect([&](int) { ++skinEvents; });
  f.Start();
  EXPECT_EQ(f.form.OutputFolder, f.defaultOutput);
  EXPECT_EQ(f.form.outputFolderEdit.Text(), f.defaultOutput);
  EXPECT_TRUE(base::DirectoryExists(f.defaultOutput));
  EXPECT_EQ(f.form.SkinIndex(), 0);
  EXPECT_EQ(skinEvents, 1);
  EXPECT_FALSE(f.options.ShowPreview());
  EXPECT_FALSE(f.form.positionSliderHeld);
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {{"OutPath", "OutPath", f.defaultOutput}, {"Skin", "SetSkin", "0"},
               {"Options", "Thread_Count", "0"},        {"Options", "After_Done", "0"},
               {"Options", "Show_Preview", "0"},        {"Options", "Thread_Priority", "3"},
               {"Options", "Overwrite_File", "1"}};
  for (const auto& c : cases) EXPECT_EQ(f.ini.ReadString(c.section, c.key, "Error"), c.value) << c.key;
}

TEST(Settings, StoredOutputFolderIsRecreatedAndUsed) {
  MainWindowFixture f;
  const std::string stored = f.dir / "视频 输出/新建";
  f.dir.write("option.ini", "[OutPath]\nOutPath=" + stored + "\n[Skin]\nSetSkin=4\n");
  f.Start();
  EXPECT_EQ(f.form.OutputFolder, stored);
  EXPECT_TRUE(base::DirectoryExists(stored));
  EXPECT_FALSE(base::DirectoryExists(f.defaultOutput));
  EXPECT_EQ(f.form.SkinIndex(), 4);
}

TEST(Settings, MissingOrUnusableOutPathFallsBackToDefault) {
  for (const char* content : {"[OutPath]\nOutPath=\n", "[OutPath]\nOutPath=Error\n", "[Skin]\nSetSkin=2\n",
                              "", "\x01\x02\xff binary"}) {
    MainWindowFixture f;
    f.dir.write("option.ini", content);
    f.form.ReadOutputFolderSetting();
    EXPECT_EQ(f.form.OutputFolder, f.defaultOutput) << content;
    EXPECT_TRUE(base::DirectoryExists(f.defaultOutput)) << content;
    EXPECT_EQ(f.ini.ReadString("OutPath", "OutPath", "Error"), f.defaultOutput) << content;
  }
}

TEST(Settings, OutPathThatCannotBeCreatedIsStillUsed) {
  MainWindowFixture f;
  const std::string blocked = f.dir.write("plain", "x") + "/out";
  f.dir.write("option.ini", "[OutPath]\nOutPath=" + blocked + "\n");
  f.form.ReadOutputFolderSetting();
  EXPECT_EQ(f.form.OutputFolder, blocked);
}

TEST(Settings, SkinIndexValidation) {
  struct Case {
    const char* stored;
    int selected;
    const char* afterwards;
  } cases[] = {
      {"SetSkin=3", 3, "3"},  {"SetSkin=10", 10, "10"}, {"SetSkin=0", 0, "0"}, {"SetSkin=11", 0, "0"},
      {"SetSkin=-1", 0, "0"}, {"SetSkin=abc", 0, "0"},  {"SetSkin=", 0, "0"},  {"SetSkin=05", 0, "0"},
      {"SetSkin=2x", 0, "0"}, {"Other=1", 0, "0"},
  };
  for (const auto& c : cases) {
    MainWindowFixture f;
    f.dir.write("option.ini", std::string("[Skin]\n") + c.stored + "\n");
    f.form.ReadSkinSetting();
    EXPECT_EQ(f.form.SkinIndex(), c.selected) << c.stored;
    EXPECT_EQ(f.ini.ReadString("Skin", "SetSkin", "Error"), c.afterwards) << c.stored;
  }
}

TEST(Settings, SkinWithoutSettingsFileKeepsBuiltInSkin) {
  MainWindowFixture f;
  f.form.ReadSkinSetting();
  EXPECT_EQ(f.form.SkinIndex(), TMainWindowModel::kBuiltInSkin);
  EXPECT_EQ(f.ini.ReadString("Skin", "SetSkin", "Error"), "0");
}

TEST(Settings, SkinChooserWritesEvenWhenCancelled) {
  StartedWindow f;
  f.dialogs.skinAnswers.push_back(7);
  f.form.ChooseSkin();
  EXPECT_EQ(f.form.SkinIndex(), 7);
  EXPECT_EQ(f.ini.ReadString("Skin", "SetSkin", "Error"), "7");
  f.dir.write("option.ini", "[Skin]\nSetSkin=2\n");  // changed behind our back
  f.form.ChooseSkin();                               // cancelled
  EXPECT_EQ(f.form.SkinIndex(), 7);
  EXPECT_EQ(f.ini.ReadString("Skin", "SetSkin", "Error"), "7");
}

TEST(Settings, OutputFolderWrittenOnlyWhenItExists) {
  StartedWindow f;
  const std::string chosen = f.dir / "其他";
  f.form.OutputFolder = chosen;
  f.form.WriteOutputFolderSetting();
  EXPECT_EQ(f.ini.ReadString("OutPath", "OutPath", "Error"), f.defaultOutput);
  std::filesystem::create_directory(chosen);
  f.form.WriteOutputFolderSetting();
  EXPECT_EQ(f.ini.ReadString("OutPath", "OutPath", "Error"), chosen);
}

// One bad byte in one value resets only that key to its default, with a log line naming it: the output
// folder, skin, thread count and overwrite choice the user set stay, in the window and in the file.
TEST(Settings, OneDamagedValueResetsOnlyItsKey) {
  const struct {
    const char* section;
    const char* key;
    std::string damaged;
  } cases[] = {
      {"Skin", "SetSkin", "4\xff"},
      {"Options", "Thread_Count", std::string("6\0", 2)},
      {"OutPath", "OutPath", "/\xe8\xa7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    MainWindowFixture f;
    const std::string folder = f.dir / "我的输出";
    std::map<std::string, std::string> values = {
        {"OutPath", folder},   {"SetSkin", "4"},         {"Thread_Count", "6"},  {"After_Done", "2"},
        {"Show_Preview", "1"}, {"Thread_Priority", "1"}, {"Overwrite_File", "0"}};
    values[c.key] = c.damaged;
    f.dir.write("option.ini", "[OutPath]\nOutPath=" + values["OutPath"] + "\n[Skin]\nSetSkin=" +
                                  values["SetSkin"] + "\n[Options]\nThread_Count=" + values["Thread_Count"] +
                                  "\nAfter_Done=2\nShow_Preview=1\nThread_Priority=1\nOverwrite_File=0\n");
    f.Start();
    const bool skin = std::string(c.key) == "SetSkin", threads = std::string(c.key) == "Thread_Count",
               out = std::string(c.key) == "OutPath";
    EXPECT_EQ(f.form.OutputFolder, out ? f.defaultOutput : folder);
    EXPECT_EQ(f.form.SkinIndex(), skin ? 0 : 4);
    EXPECT_EQ(f.options.ThreadCount(), threads ? 1 : 6);
    EXPECT_EQ(f.options.AfterRunAction(), TAfterRunAction::PlaySound);
    EXPECT_TRUE(f.options.ShowPreview());
    EXPECT_EQ(f.options.ThreadPriority(), engine::TThreadPriority::tpLowest);
    EXPECT_TRUE(f.options.OverwriteFile());
    const std::string named = "[" + std::string(c.section) + "] " + c.key;
    EXPECT_EQ(std::count_if(f.form.LogLines.begin(), f.form.LogLines.end(),
                            [&](const std::string& ALine) { return ALine.find(named) != std::string::npos; }),
              1);
    // The file keeps every good value; the bad one is repaired with its default.
    EXPECT_EQ(f.ini.ReadString("OutPath", "OutPath", "Error"), out ? f.defaultOutput : folder);
    EXPECT_EQ(f.ini.ReadString("Skin", "SetSkin", "Error"), skin ? "0" : "4");
    EXPECT_EQ(f.ini.ReadString("Options", "Thread_Count", "Error"), threads ? "0" : "6");
    EXPECT_EQ(f.ini.ReadString("Options", "Overwrite_File", "Error"), "0");
    EXPECT_EQ(f.ini.ReadString("Options", "Thread_Priority", "Error"), "1");
  }
}

TEST(Settings, UnusableSettingsLocationStillStarts) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder.ini");
  struct Case {
    const char* name;
    std::string iniPath;
  } cases[] = {
      {"folder cannot be created", dir.write("plain", "x") + "/option.ini"},
      {"option.ini is a folder", dir / "folder.ini"},
  };
  for (const auto& c : cases) {
    base::TIniFile ini(c.iniPath);
    TOptionsModel options(ini);
    testing::FakeDialogs dialogs;
    testing::FakeDesktop desktop;
    testing::FakePower power;
    testing::FakeSound sound;
    testing::FakeAddProgress progress;
    TMainWindowModel form(ini, TMainWindowPaths{.DefaultOutputFolder = dir / "out"}, options,
                          TPlatform{dialogs, desktop, power, sound, progress});
    form.Start();
    options.LoadOptions();
    EXPECT_EQ(form.OutputFolder, dir / "out") << c.name;
    EXPECT_TRUE(base::DirectoryExists(dir / "out")) << c.name;
    EXPECT_EQ(form.SkinIndex(), TMainWindowModel::kBuiltInSkin) << c.name;
    EXPECT_EQ(form.presetChooser.Count(), 15) << c.name;
    EXPECT_EQ(options.ThreadPriority(), engine::TThreadPriority::tpNormal) << c.name;
    if (std::string(c.name) == "option.ini is a folder") {
      EXPECT_TRUE(std::any_of(form.LogLines.begin(), form.LogLines.end(), [](const std::string& ALine) {
        return ALine.find("folder.ini cannot be read (Is a directory)") != std::string::npos;
      }));
    }
  }
}

}  // namespace
}  // namespace app
