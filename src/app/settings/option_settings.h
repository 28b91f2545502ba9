#pragma once
// The options dialog "选项" as one table: where each setting lives in option.ini, its default and the values
// it may hold, and how the dialog shows it (its box, captions, control names). The options model loads,
// repairs and saves by it, the Qt dialog builds its boxes from it, and each choice is an enumeration
// whose value is the one option.ini stores, so no bare number is shared by the file, a radio button and
// the code that acts on it. A new setting is a row here plus its use.
#include <span>

#include "engine/converter/thread_priority.h"

namespace app {

// "转换工作完成后" (After_Done).
enum class TAfterRunAction { OpenFolder, PowerOff, PlaySound, Nothing };
// "如果输出文件存在时" (Overwrite_File).
enum class TExistingOutput { Overwrite, Rename };
// "硬件编码" (Hardware_Encoding): 自动 uses the graphics card's H.264/H.265 encoder when there is one.
enum class THardwareEncoding { Auto, Off };
// "转换时CPU利用方式" (Thread_Priority) holds engine::TThreadPriority's first four, tpIdle..tpNormal.

// The settings by what they are.
enum class TSetting {
  ThreadCount,
  Multithread,
  AfterRun,
  ShowPreview,
  ThreadPriority,
  ExistingOutput,
  Hardware
};

// The setting that holds each choice enumeration: SettingOf(E{}).
constexpr TSetting SettingOf(TAfterRunAction) { return TSetting::AfterRun; }
constexpr TSetting SettingOf(TExistingOutput) { return TSetting::ExistingOutput; }
constexpr TSetting SettingOf(THardwareEncoding) { return TSetting::Hardware; }
constexpr TSetting SettingOf(engine::TThreadPriority) { return TSetting::ThreadPriority; }

enum class TSettingKind {
  skChoice,  // exclusive choices (radio buttons); stored as the chosen one's value
  skSwitch,  // a check box; stored as "1" on, "0" off
  skCount,   // a pick-list of the counts 1..Max; stored as the count, where 0 also means 1
};

struct TSettingChoice {
  int Value;            // as option.ini stores it and the enumeration holds it
  const char* Control;  // the radio button's name
  const char* Caption;
};

// The dialog's group boxes, top to bottom. Boxes of one line stand side by side; the lines share the
// dialog's height by their weight.
struct TOptionBox {
  const char* Caption;
  int Line;
  int Weight;
  int Columns;      // a box's choices fill its lines this many to a line
  bool TopAligned;  // its lines keep to the top; the others spread over the box's height
};

struct TSettingRow {
  TSetting Id;
  const char* Key = nullptr;  // in [Options]; none: not stored
  TSettingKind Kind;
  int Default = 0;  // stored in a new or repaired option.ini, and shown until then
  int Max = 0;      // skCount: the largest count
  std::span<const TSettingChoice> Choices = {};  // skChoice, in the order the dialog shows them
  int Box = 0;                                   // in OptionBoxes()
  // A check box's or a list's caption, or the label of a line of choices; none for choices that fill a
  // box of their own, which the box's caption names.
  const char* Caption = nullptr;
  const char* Control = nullptr;  // the check box, the list or the line of choices
  const char* Hint = nullptr;     // a line of choices: its tool tip; a list: its accessible name
  bool Shown = true;
};

inline constexpr const char* kOptionsSection = "Options";

// Rows in the order option.ini lists them: a new file is written and the dialog saves in this order.
std::span<const TSettingRow> OptionSettings();
const TSettingRow& SettingRow(TSetting AId);
std::span<const TOptionBox> OptionBoxes();

// True when AValue is one the row may store.
bool SettingAllows(const TSettingRow& ARow, int AValue);

}  // namespace app
