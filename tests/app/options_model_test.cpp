#include "app/options_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/temp_folder.h"

namespace app {
namespace {

using fixtures::TempFolder;

struct Loaded {
  std::string threadText;
  int afterDone, priority;
  bool overwrite, preview;
};

Loaded Snapshot(const TOptionsModel& f) {
  return {f.threadCountChooser.Text(), f.AfterDone(), f.ThreadPriority(), f.OverwriteFile(), f.ShowPreview()};
}

TEST(Options, FirstStartWritesDefaults) {
  TempFolder dir;
  base::TIniFile ini(dir / "option.ini");
  TOptionsModel form(ini);
  std::vector<bool> switches;
  form.PreviewSwitchChanged.Connect([&](bool on) { switches.push_back(on); });
  form.LoadOptions();
  EXPECT_EQ(TempFolder::read(ini.FileName()),
            "[Options]\nThread_Count=0\nAfter_Done=0\nShow_Preview=0\nThread_Priority=3\nOverwrite_File=1\n"
            "Hardware_Encoding=0\n");
  EXPECT_TRUE(form.HardwareEncoding());
  const Loaded l = Snapshot(form);
  EXPECT_EQ(l.threadText, "1");
  EXPECT_EQ(l.afterDone, 0);
  EXPECT_EQ(l.priority, 3);
  EXPECT_FALSE(l.overwrite);
  EXPECT_FALSE(l.preview);
  EXPECT_EQ(switches, std::vector<bool>{false});  // the preview switch is handed on at load
  EXPECT_TRUE(form.multithreadSwitch.Checked());
  EXPECT_FALSE(form.multithreadSwitch.Visible());
}

TEST(Options, LoadUsesGoodValuesAndRepairsBadOnes) {
  struct Case {
    const char* stored;  // the [Options] lines
    const char* threadText;
    int afterDone, priority;
    bool overwrite, preview;
    const char*
        repaired;  // values expected in the file afterwards: Thread, After, Preview, Priority, Overwrite
  } cases[] = {
      {"Thread_Count=4\nAfter_Done=2\nShow_Preview=1\nThread_Priority=0\nOverwrite_File=0\n", "4", 2, 0, true,
       true, "4 2 1 0 0"},
      {"Thread_Count=19\nAfter_Done=3\nShow_Preview=0\nThread_Priority=1\nOverwrite_File=1\n", "19", 3, 1,
       false, false, "19 3 0 1 1"},
      {"Thread_Count=1\n", "1", 0, 3, false, false, "1 0 0 3 1"},  // "1" is kept; missing ones repaired
      {"Thread_Count=25\nAfter_Done=7\nShow_Preview=yes\nThread_Priority=-1\nOverwrite_File=2\n", "1", 0, 3,
       false, false, "0 0 0 3 1"},
      {"Thread_Count=abc\nAfter_Done=\nShow_Preview=01\nThread_Priority=3.0\nOverwrite_File=Error\n", "1", 0,
       3, false, false, "0 0 0 3 1"},
      {"Thread_Count=0\n", "1", 0, 3, false, false, "0 0 0 3 1"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    base::TIniFile ini(dir.write("option.ini", std::string("[Options]\n") + c.stored));
    TOptionsModel form(ini);
    form.LoadOptions();
    const Loaded l = Snapshot(form);
    EXPECT_EQ(l.threadText, c.threadText) << c.stored;
    EXPECT_EQ(l.afterDone, c.afterDone) << c.stored;
    EXPECT_EQ(l.priority, c.priority) << c.stored;
    EXPECT_EQ(l.overwrite, c.overwrite) << c.stored;
    EXPECT_EQ(l.preview, c.preview) << c.stored;
    std::string values;
    for (const char* key :
         {"Thread_Count", "After_Done", "Show_Preview", "Thread_Priority", "Overwrite_File"}) {
      if (!values.empty()) values += ' ';
      values += ini.ReadString("Options", key, "Error");
    }
    EXPECT_EQ(values, c.repaired) << c.stored;
  }
}

TEST(Options, HardwareEncodingIsAutomaticUnlessTheFileSaysOff) {
  struct Case {
    const char* stored;  // the [Options] lines
    bool hardware;
    const char* repaired;  // Hardware_Encoding in the file afterwards
  } cases[] = {
      {"Thread_Count=2\nAfter_Done=1\n", true, "0"},  // an option.ini from before the choice existed
      {"Hardware_Encoding=0\n", true, "0"},          {"Hardware_Encoding=1\n", false, "1"},
      {"Hardware_Encoding=2\n", true, "0"},          {"Hardware_Encoding=off\n", true, "0"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    base::TIniFile ini(dir.write("option.ini", std::string("[Options]\n") + c.stored));
    TOptionsModel form(ini);
    form.LoadOptions();
    EXPECT_EQ(form.HardwareEncoding(), c.hardware) << c.stored;
    EXPECT_EQ(form.hardwareAutoChoice.Checked(), c.hardware) << c.stored;
    EXPECT_EQ(ini.ReadString("Options", "Hardware_Encoding", "Error"), c.repaired) << c.stored;
    if (c.stored[0] == 'T') {
      EXPECT_EQ(form.AfterDone(), 1) << "the other options read as before";
    }
  }
  // 确定 saves the choice; the next start reads it back.
  TempFolder dir;
  base::TIniFile ini(dir / "option.ini");
  {
    TOptionsModel form(ini);
    form.LoadOptions();
    form.Show();
    form.hardwareOffChoice.Click();
    EXPECT_FALSE(form.hardwareAutoChoice.Checked());
    form.okButton.Click();
  }
  EXPECT_EQ(ini.ReadString("Options", "Hardware_Encoding", "Error"), "1");
  TOptionsModel again(ini);
  again.LoadOptions();
  EXPECT_FALSE(again.HardwareEncoding());
}

TEST(Options, UnusableFileNeverStopsLoading) {
  TempFolder dir;
  const std::string blocker = dir.write("plain", "x");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"binary", dir.write("binary.ini", std::string("\0\x01\xff\xfe", 4))},
      {"empty", dir.write("empty.ini", "")},
      {"unwritable", blocker + "/option.ini"},  // cannot be created: defaults still apply
  };
  for (const auto& c : cases) {
    base::TIniFile ini(c.path);
    TOptionsModel form(ini);
    form.LoadOptions();
    EXPECT_EQ(form.ThreadCount(), 1) << c.name;
    EXPECT_EQ(form.AfterDone(), 0) << c.name;
    EXPECT_EQ(form.ThreadPriority(), 3) << c.name;
    EXPECT_FALSE(form.OverwriteFile()) << c.name;
  }
  base::TIniFile binary(dir / "binary.ini");
  EXPECT_EQ(binary.ReadString("Options", "Thread_Priority", "Error"), "3");  // written back
}

TEST(Options, OkSavesCancelKeepsChangesOnlyForThisProcess) {
  TempFolder dir;
  base::TIniFile ini(dir.write("option.ini", "[Options]\nThread_Count=4\nAfter_Done=0\n"));
  {
    TOptionsModel form(ini);
    form.LoadOptions();
    form.Show();
    form.doNothingChoice.Click();  // "不进行任何操作"
    form.cancelButton.Click();     // "取消"
    EXPECT_FALSE(form.Showing());
    EXPECT_EQ(form.AfterDone(), 3);  // in effect for the rest of the process
    EXPECT_EQ(ini.ReadString("Options", "After_Done", "Error"), "0");
  }
  {
    TOptionsModel restarted(ini);
    restarted.LoadOptions();
    EXPECT_EQ(restarted.AfterDone(), 0);  // the old choice is back
    restarted.Show();
    restarted.powerOffChoice.Click();
    restarted.overwriteChoice.Click();
    restarted.lowestPriorityChoice.Click();
    restarted.previewSwitch.Click();
    restarted.threadCountChooser.Select(6);
    restarted.okButton.Click();  // "确定"
    EXPECT_FALSE(restarted.Showing());
  }
  TOptionsModel again(ini);
  again.LoadOptions();
  EXPECT_EQ(again.AfterDone(), 1);
  EXPECT_TRUE(again.OverwriteFile());
  EXPECT_EQ(again.ThreadPriority(), 1);
  EXPECT_TRUE(again.ShowPreview());
  EXPECT_EQ(again.ThreadCount(), 7);
}

TEST(Options, GroupsExclusiveAndSwitches) {
  TempFolder dir;
  base::TIniFile ini(dir / "option.ini");
  TOptionsModel form(ini);
  form.LoadOptions();
  form.idlePriorityChoice.SetChecked(true);
  int priorityOn = 0;
  for (TRadioButton* r : form.PriorityGroup.Buttons()) priorityOn += r->Checked();
  EXPECT_EQ(priorityOn, 1);
  EXPECT_EQ(form.ThreadPriority(), 0);
  EXPECT_TRUE(form.openFolderChoice.Checked());  // other groups untouched

  std::vector<bool> switches;
  form.PreviewSwitchChanged.Connect([&](bool on) { switches.push_back(on); });
  form.previewSwitch.SetChecked(true);  // by program: same effect as a click
  form.previewSwitch.Click();
  EXPECT_EQ(switches, (std::vector<bool>{true, false}));

  form.threadCountChooser.SetItemIndex(3);
  form.multithreadSwitch.SetChecked(false);
  EXPECT_FALSE(form.threadCountChooser.Enabled());
  EXPECT_EQ(form.ThreadCount(), 1);
  form.multithreadSwitch.SetChecked(true);
  EXPECT_TRUE(form.threadCountChooser.Enabled());
  EXPECT_EQ(form.ThreadCount(), 4);
}

}  // namespace
}  // namespace app
