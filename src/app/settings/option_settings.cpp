/*
 * Describes the options page as constant tables: the choices of each radio group, the boxes that
 * hold them, and one row per setting with its ini key, kind, default, range and box.
 * OptionSettings and OptionBoxes hand out the tables whole, SettingRow finds one row by its id,
 * and SettingAllows checks a value against a row's kind.
 */
#include "app/settings/option_settings.h"

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

using engine::TThreadPriority;

// Turns an enum value into the int that the tables store, so one table type can hold action,
// output, priority and hardware values alike.
constexpr int V(auto AValue) { return static_cast<int>(AValue); }

// Each entry pairs the int stored for the setting with a control name and the caption shown for
// it.
constexpr TSettingChoice kAfterRunChoices[] = {
    {V(TAfterRunAction::OpenFolder), "openFolderChoice", "自动打开输出文件夹"},  // bsSkinCheckRadioBox1
    {V(TAfterRunAction::PowerOff), "powerOffChoice", "自动关闭计算机"},          // bsSkinCheckRadioBox2
    {V(TAfterRunAction::PlaySound), "playSoundChoice", "播放提示音乐"},          // bsSkinCheckRadioBox4
    {V(TAfterRunAction::Nothing), "doNothingChoice", "不进行任何操作"},          // bsSkinCheckRadioBox5
};

constexpr TSettingChoice kExistingOutputChoices[] = {
    {V(TExistingOutput::Overwrite), "overwriteChoice", "直接覆盖输出文件"},  // bsSkinCheckRadioBox3
    {V(TExistingOutput::Rename), "renameChoice", "自动重命名输出文件"},      // bsSkinCheckRadioBox6
};

constexpr TSettingChoice kPriorityChoices[] = {
    {V(TThreadPriority::tpIdle), "idlePriorityChoice", "系统空闲时进行"},      // bsSkinCheckRadioBox9
    {V(TThreadPriority::tpLowest), "lowestPriorityChoice", "最低优先级进行"},  // bsSkinCheckRadioBox10
    {V(TThreadPriority::tpLower), "lowerPriorityChoice", "较低优先级进行"},    // bsSkinCheckRadioBox11
    {V(TThreadPriority::tpNormal), "normalPriorityChoice", "正常优先级进行"},  // bsSkinCheckRadioBox12
};

constexpr TSettingChoice kHardwareChoices[] = {
    {V(THardwareEncoding::Auto), "hardwareAutoChoice", "自动"},
    {V(THardwareEncoding::Off), "hardwareOffChoice", "关闭"},
};

enum TBox { bxAfterRun, bxExistingOutput, bxParameters, bxPriority };

constexpr TOptionBox kBoxes[] = {
    {.Caption = "转换工作完成后", .Line = 0, .Weight = 3, .Columns = 1, .TopAligned = true},
    {.Caption = "如果输出文件存在时", .Line = 0, .Weight = 3, .Columns = 1, .TopAligned = true},
    {.Caption = "转换参数", .Line = 1, .Weight = 2, .Columns = 2, .TopAligned = false},
    {.Caption = "转换时CPU利用方式", .Line = 2, .Weight = 2, .Columns = 2, .TopAligned = false},
};

using enum TSettingKind;

// Each Default here passes SettingAllows for its own row: ThreadCount's 0 lies in 0..19, and each
// choice default is listed in its own Choices.
constexpr TSettingRow kSettings[] = {
    // bsSkinComboBox2. "0" and "1" both mean one thread.
    {.Id = TSetting::ThreadCount,
     .Key = "Thread_Count",
     .Kind = skCount,
     .Default = 0,
     .Max = 19,
     .Box = bxParameters,
     .Caption = "同时转换的文件个数",
     .Control = "threadCountChooser",
     .Hint = "同时转换的文件个数"},
    // bsSkinCheckRadioBox7: always on, never shown; the thread count is saved and counts only while on.
    {.Id = TSetting::Multithread,
     .Key = nullptr,
     .Kind = skSwitch,
     .Default = 1,
     .Box = bxParameters,
     .Caption = "启用多线程模式（同时转换多个文件）",
     .Control = "multithreadSwitch",
     .Shown = false},
    {.Id = TSetting::AfterRun,
     .Key = "After_Done",
     .Kind = skChoice,
     .Default = V(TAfterRunAction::OpenFolder),
     .Choices = kAfterRunChoices,
     .Box = bxAfterRun},
    // bsSkinCheckRadioBox8: the live preview during a run.
    {.Id = TSetting::ShowPreview,
     .Key = "Show_Preview",
     .Kind = skSwitch,
     .Default = 0,
     .Box = bxParameters,
     .Caption = "转换时进行实时视频预览",
     .Control = "previewSwitch"},
    {.Id = TSetting::ThreadPriority,
     .Key = "Thread_Priority",
     .Kind = skChoice,
     .Default = V(TThreadPriority::tpNormal),
     .Choices = kPriorityChoices,
     .Box = bxPriority},
    {.Id = TSetting::ExistingOutput,
     .Key = "Overwrite_File",
     .Kind = skChoice,
     .Default = V(TExistingOutput::Rename),
     .Choices = kExistingOutputChoices,
     .Box = bxExistingOutput},
    // Written by the versions that know it; an older option.ini gains it as 自动.
    {.Id = TSetting::Hardware,
     .Key = "Hardware_Encoding",
     .Kind = skChoice,
     .Default = V(THardwareEncoding::Auto),
     .Choices = kHardwareChoices,
     .Box = bxParameters,
     .Caption = "硬件编码",
     .Control = "hardwareRow",
     .Hint = "自动：有显卡编码器时用它转换 H.264/H.265，否则用软件编码"},
};

}  // namespace

// The spans view static arrays, so they stay valid for the whole program.
std::span<const TSettingRow> OptionSettings() { return kSettings; }

std::span<const TOptionBox> OptionBoxes() { return kBoxes; }

// Linear search over the few rows; an id with no row throws rather than falling back to some row.
const TSettingRow& SettingRow(TSetting AId) {
  const auto* row = std::find_if(std::begin(kSettings), std::end(kSettings),
                                 [AId](const TSettingRow& ARow) { return ARow.Id == AId; });
  if (row == std::end(kSettings)) throw std::logic_error("a setting without a row");
  return *row;
}

// Example: ThreadCount (skCount, Max 19) allows 0 through 19 and rejects 20 or -1; an skChoice row
// allows only values in its Choices, so AfterRun rejects any int outside its four actions.
bool SettingAllows(const TSettingRow& ARow, int AValue) {
  switch (ARow.Kind) {
    case skChoice:
      return std::any_of(ARow.Choices.begin(), ARow.Choices.end(),
                         [AValue](const TSettingChoice& AChoice) { return AChoice.Value == AValue; });
    case skSwitch:
      return AValue == 0 || AValue == 1;
    case skCount:
      return AValue >= 0 && AValue <= ARow.Max;
  }
  // Reached only for a Kind outside the three handled enumerators.
  return false;
}

}  // namespace app
