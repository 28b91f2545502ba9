#include "app/options_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "fixtures/temp_folder.h"

namespace app {
namespace {

using enum TSettingKind;
using fixtures::TempFolder;

std::vector<const TSettingRow*> StoredRows() {
  std::vector<const TSettingRow*> rows;
  for (const TSettingRow& row : OptionSettings())
    if (row.Key != nullptr) rows.push_back(&row);
  return rows;
}

std::vector<int> AllowedValues(const TSettingRow& ARow) {
  std::vector<int> values;
  for (int v = -1; v <= 100; ++v)
    if (SettingAllows(ARow, v)) values.push_back(v);
  return values;
}

// A value the row allows other than its default.
int OtherValue(const TSettingRow& ARow) {
  const std::vector<int> values = AllowedValues(ARow);
  return *std::find_if(values.rbegin(), values.rend(), [&](int v) { return v != ARow.Default; });
}

// What the dialog's controls show for a row, as the file stores it (a count shows at least 1).
int Shown(TOptionsModel& AForm, const TSettingRow& ARow) {
  switch (ARow.Kind) {
    case skChoice: {
      const int index = AForm.Group(ARow.Id).CheckedIndex();
      return index < 0 ? -1 : ARow.Choices[static_cast<size_t>(index)].Value;
    }
    case skSwitch:
      return AForm.Switch(ARow.Id).Checked() ? 1 : 0;
    case skCount:
      return AForm.List(ARow.Id).ItemIndex() + 1;
  }
  return -1;
}

int ShownFor(const TSettingRow& ARow, int AStored) {
  return ARow.Kind == skCount ? std::max(AStored, 1) : AStored;
}

std::string Stored(const base::TIniFile& AIni, const TSettingRow& ARow) {
  return AIni.ReadString("Options", ARow.Key, "Error");
}

TEST(Options, FirstStartWritesAndShowsEveryDefault) {
  TempFolder dir;
  base::TIniFile ini(dir / "option.ini");
  TOptionsModel form(ini);
  std::vector<bool> switches;
  form.PreviewSwitchChanged.Connect([&](bool on) { switches.push_back(on); });
  form.LoadOptions();
  EXPECT_EQ(TempFolder::read(ini.FileName()),
            "[Options]\nThread_Count=0\nAfter_Done=0\nShow_Preview=0\nThread_Priority=3\nOverwrite_File=1\n"
            "Hardware_Encoding=0\n");
  for (const TSettingRow* row : StoredRows())
    EXPECT_EQ(Shown(form, *row), ShownFor(*row, row->Default)) << row->Key;
  EXPECT_EQ(form.AfterRunAction(), TAfterRunAction::OpenFolder);
  EXPECT_EQ(form.ThreadPriority(), engine::TThreadPriority::tpNormal);
  EXPECT_EQ(form.ExistingOutput(), TExistingOutput::Rename);
  EXPECT_TRUE(form.HardwareEncoding());
  EXPECT_EQ(form.ThreadCount(), 1);
  EXPECT_EQ(switches, std::vector<bool>{false});  // the preview switch is handed on at load
  EXPECT_TRUE(form.multithreadSwitch.Checked());
  EXPECT_FALSE(form.multithreadSwitch.Visible());
}

// Each row in turn damaged, every other one holding a good value other than its default: only the damaged
// one falls back to its default, in the controls and in the file.
TEST(Options, DamagedValuesAreRepairedWithTheDefault) {
  const struct {
    const char* what;
    const char* line;  // "%s" stands for the key; nullptr: the key is missing
  } damages[] = {
      {"missing", nullptr},   {"out of range", "%s=99"},
      {"negative", "%s=-1"},  {"not a number", "%s=abc"},
      {"empty", "%s="},       {"leading zero", "%s=01"},
      {"fraction", "%s=1.0"}, {"trailing text", "%s=1 thread"},
  };
  for (const TSettingRow* damaged : StoredRows()) {
    for (const auto& d : damages) {
      SCOPED_TRACE(std::string(damaged->Key) + ", " + d.what);
      std::string file = "[Options]\n";
      for (const TSettingRow* row : StoredRows()) {
        if (row != damaged)
          file += std::string(row->Key) + "=" + std::to_string(OtherValue(*row)) + "\n";
        else if (d.line != nullptr)
          file += std::string(d.line).replace(0, 2, row->Key) + "\n";
      }
      TempFolder dir;
      base::TIniFile ini(dir.write("option.ini", file));
      TOptionsModel form(ini);
      form.LoadOptions();
      for (const TSettingRow* row : StoredRows()) {
        const int expected = row == damaged ? row->Default : OtherValue(*row);
        EXPECT_EQ(Shown(form, *row), ShownFor(*row, expected)) << row->Key;
        EXPECT_EQ(Stored(ini, *row), std::to_string(expected)) << row->Key;
      }
    }
  }
}

TEST(Options, EveryAllowedValueLoadsSavesAndLoadsAgain) {
  for (const TSettingRow* row : StoredRows()) {
    for (const int value : AllowedValues(*row)) {
      SCOPED_TRACE(std::string(row->Key) + "=" + std::to_string(value));
      TempFolder dir;
      // Blanks around a value belong to the profile format, not to the value.
      base::TIniFile ini(dir.write(
          "option.ini", "[Options]\n" + std::string(row->Key) + "= " + std::to_string(value) + "\n"));
      {
        TOptionsModel form(ini);
        form.LoadOptions();
        EXPECT_EQ(Shown(form, *row), ShownFor(*row, value));
        EXPECT_EQ(Stored(ini, *row), std::to_string(value));  // kept, not repaired
        form.Show();
        form.okButton.Click();
      }
      // A stored 0 threads is saved as the 1 it shows.
      EXPECT_EQ(Stored(ini, *row), std::to_string(ShownFor(*row, value)));
      TOptionsModel again(ini);
      again.LoadOptions();
      EXPECT_EQ(Shown(again, *row), ShownFor(*row, value));
    }
  }
}

TEST(Options, ChoicesReadAsTheirEnumerations) {
  TempFolder dir;
  base::TIniFile ini(dir.write("option.ini",
                               "[Options]\nThread_Count=4\nAfter_Done=2\nShow_Preview=1\nThread_Priority=1\n"
                               "Overwrite_File=0\nHardware_Encoding=1\n"));
  TOptionsModel form(ini);
  form.LoadOptions();
  EXPECT_EQ(form.AfterRunAction(), TAfterRunAction::PlaySound);
  EXPECT_EQ(form.ThreadPriority(), engine::TThreadPriority::tpLowest);
  EXPECT_EQ(form.ExistingOutput(), TExistingOutput::Overwrite);
  EXPECT_TRUE(form.OverwriteFile());
  EXPECT_EQ(form.Hardware(), THardwareEncoding::Off);
  EXPECT_FALSE(form.HardwareEncoding());
  EXPECT_EQ(form.ThreadCount(), 4);
  EXPECT_TRUE(form.ShowPreview());
  EXPECT_TRUE(form.Choice(TAfterRunAction::PlaySound).Checked());
  form.Choice(TAfterRunAction::Nothing).Click();
  EXPECT_EQ(form.AfterRunAction(), TAfterRunAction::Nothing);
  EXPECT_EQ(&form.Choice(TAfterRunAction::Nothing), &form.doNothingChoice);
}

TEST(Options, AnOlderFileGainsTheMissingKeysInReadingOrder) {
  // Hardware_Encoding came later; a file without it reads as 自动. The preview is read last.
  TempFolder dir;
  const std::string old = "[Options]\nThread_Count=2\nAfter_Done=1\nThread_Priority=3\nOverwrite_File=1\n";
  base::TIniFile ini(dir.write("option.ini", old));
  TOptionsModel form(ini);
  form.LoadOptions();
  EXPECT_TRUE(form.HardwareEncoding());
  EXPECT_EQ(form.AfterRunAction(), TAfterRunAction::PowerOff);
  EXPECT_EQ(TempFolder::read(ini.FileName()), old + "Hardware_Encoding=0\nShow_Preview=0\n");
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
    EXPECT_EQ(form.AfterRunAction(), TAfterRunAction::OpenFolder) << c.name;
    EXPECT_EQ(form.ThreadPriority(), engine::TThreadPriority::tpNormal) << c.name;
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
    EXPECT_EQ(form.AfterRunAction(), TAfterRunAction::Nothing);  // in effect for the rest of the process
    EXPECT_EQ(ini.ReadString("Options", "After_Done", "Error"), "0");
  }
  {
    TOptionsModel restarted(ini);
    restarted.LoadOptions();
    EXPECT_EQ(restarted.AfterRunAction(), TAfterRunAction::OpenFolder);  // the old choice is back
    restarted.Show();
    restarted.powerOffChoice.Click();
    restarted.overwriteChoice.Click();
    restarted.lowestPriorityChoice.Click();
    restarted.hardwareOffChoice.Click();
    restarted.previewSwitch.Click();
    restarted.threadCountChooser.Select(6);
    restarted.okButton.Click();  // "确定"
    EXPECT_FALSE(restarted.Showing());
  }
  TOptionsModel again(ini);
  again.LoadOptions();
  EXPECT_EQ(again.AfterRunAction(), TAfterRunAction::PowerOff);
  EXPECT_TRUE(again.OverwriteFile());
  EXPECT_EQ(again.ThreadPriority(), engine::TThreadPriority::tpLowest);
  EXPECT_FALSE(again.HardwareEncoding());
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
  for (TRadioButton* r : form.Group(TSetting::ThreadPriority).Buttons()) priorityOn += r->Checked();
  EXPECT_EQ(priorityOn, 1);
  EXPECT_EQ(form.ThreadPriority(), engine::TThreadPriority::tpIdle);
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
  form.Show();
  form.okButton.Click();  // the count is not saved while the switch is off
  EXPECT_EQ(ini.ReadString("Options", "Thread_Count", "Error"), "0");
  form.multithreadSwitch.SetChecked(true);
  EXPECT_TRUE(form.threadCountChooser.Enabled());
  EXPECT_EQ(form.ThreadCount(), 4);
}

// The dialog and its tests find the controls by these names.
TEST(Options, ControlNamesAreUnique) {
  std::set<std::string> names;
  size_t count = 0;
  for (const TSettingRow& row : OptionSettings()) {
    std::vector<const char*> own{row.Control};
    for (const TSettingChoice& choice : row.Choices) own.push_back(choice.Control);
    for (const char* name : own) {
      if (name == nullptr) continue;
      names.insert(name);
      ++count;
    }
  }
  EXPECT_EQ(names.size(), count);
}

// Every text the dialog shows reads cleanly: no dashes standing in for punctuation, no space at either
// end, no run of spaces used for layout, no colon (the dialog puts it after a caption).
TEST(Options, CaptionsReadCleanly) {
  std::vector<std::string> texts;
  for (const TOptionBox& box : OptionBoxes()) texts.push_back(box.Caption);
  for (const TSettingRow& row : OptionSettings()) {
    for (const char* text : {row.Caption, row.Hint})
      if (text != nullptr) texts.push_back(text);
    for (const TSettingChoice& choice : row.Choices) texts.push_back(choice.Caption);
  }
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("--"), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos);
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
    EXPECT_FALSE(text.ends_with("：") || text.ends_with(":"));
  }
}

}  // namespace
}  // namespace app
