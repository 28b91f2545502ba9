#include "app/options_model.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "media/ff_logger.h"

namespace app {

namespace {

constexpr const char* kSection = "Options";
constexpr const char* kMissing = "Error";

// The stored value when it is a whole number within [lo, hi] written plainly, else nothing.
std::optional<int> StoredChoice(const std::string& text, int lo, int hi) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (value < lo || value > hi || std::to_string(value) != text) return std::nullopt;
  return value;
}

void Check(TRadioGroup& group, int index) { group.Buttons()[static_cast<size_t>(index)]->SetChecked(true); }

}  // namespace

TOptionsModel::TOptionsModel(base::TIniFile& AIni) : ini_(AIni) {
  // A damaged or unreadable option.ini reaches the window's log, naming what falls back to its default.
  ini_.SetOnProblem(
      [](const std::string& ALine) { media::FFLogger().Log(nullptr, media::TLogLevel::llWarning, ALine); });
  for (int i = 1; i <= kMaxThreads; ++i) threadCountChooser.Add(std::to_string(i));
  threadCountChooser.SetItemIndex(0);
  openFolderChoice.SetChecked(true);
  renameChoice.SetChecked(true);
  normalPriorityChoice.SetChecked(true);
  hardwareAutoChoice.SetChecked(true);
  multithreadSwitch.SetChecked(true);
  multithreadSwitch.SetVisible(false);  // always on, never shown
  for (TControl* c : std::initializer_list<TControl*>{
           &openFolderChoice, &powerOffChoice, &overwriteChoice, &playSoundChoice, &doNothingChoice,
           &renameChoice, &threadCountChooser, &multithreadSwitch, &previewSwitch, &idlePriorityChoice,
           &lowestPriorityChoice, &lowerPriorityChoice, &normalPriorityChoice, &hardwareAutoChoice,
           &hardwareOffChoice, &okButton, &cancelButton})
    c->SetFocusScope(&Focus);
  multithreadSwitch.OnClick = [this] { MultithreadSwitchClicked(); };
  previewSwitch.OnClick = [this] { PreviewSwitchClicked(); };
  okButton.OnClick = [this] { Confirm(); };
  cancelButton.OnClick = [this] { Cancel(); };
}

void TOptionsModel::LoadOptions() {
  if (!ini_.Exists()) {
    ini_.WriteString(kSection, "Thread_Count", "0");
    ini_.WriteString(kSection, "After_Done", "0");
    ini_.WriteString(kSection, "Show_Preview", "0");
    ini_.WriteString(kSection, "Thread_Priority", "3");
    ini_.WriteString(kSection, "Overwrite_File", "1");
    ini_.WriteString(kSection, "Hardware_Encoding", "0");
    threadCountChooser.SetItemIndex(0);
    openFolderChoice.SetChecked(true);
    SetPreviewBox(false);
    normalPriorityChoice.SetChecked(true);
    renameChoice.SetChecked(true);
    hardwareAutoChoice.SetChecked(true);
    return;
  }

  // "0" and "1" both mean one thread; anything unusable selects "1" and is repaired as "0".
  const std::string threads = ini_.ReadString(kSection, "Thread_Count", kMissing);
  const auto threadCount = StoredChoice(threads, 0, kMaxThreads);
  threadCountChooser.SetItemIndex(threadCount && *threadCount >= 2 ? *threadCount - 1 : 0);
  if (!threadCount) ini_.WriteString(kSection, "Thread_Count", "0");

  const auto afterDone = StoredChoice(ini_.ReadString(kSection, "After_Done", kMissing), 0, 3);
  Check(AfterDoneGroup, afterDone.value_or(0));
  if (!afterDone) ini_.WriteString(kSection, "After_Done", "0");

  const auto priority = StoredChoice(ini_.ReadString(kSection, "Thread_Priority", kMissing), 0, 3);
  Check(PriorityGroup, priority.value_or(3));
  if (!priority) ini_.WriteString(kSection, "Thread_Priority", "3");

  const auto overwrite = StoredChoice(ini_.ReadString(kSection, "Overwrite_File", kMissing), 0, 1);
  Check(OverwriteGroup, overwrite.value_or(1));
  if (!overwrite) ini_.WriteString(kSection, "Overwrite_File", "1");

  // Written by versions that know it; an older option.ini gains it as 自动.
  const auto hardware = StoredChoice(ini_.ReadString(kSection, "Hardware_Encoding", kMissing), 0, 1);
  Check(HardwareGroup, hardware.value_or(0));
  if (!hardware) ini_.WriteString(kSection, "Hardware_Encoding", "0");

  const auto preview = StoredChoice(ini_.ReadString(kSection, "Show_Preview", kMissing), 0, 1);
  SetPreviewBox(preview.value_or(0) == 1);
  if (!preview) ini_.WriteString(kSection, "Show_Preview", "0");
}

void TOptionsModel::SetPreviewBox(bool AOn) {
  // The loaded state is handed on even when the box keeps it (a change raises it through the click).
  if (previewSwitch.Checked() == AOn)
    PreviewSwitchChanged(AOn);
  else
    previewSwitch.SetChecked(AOn);
}

void TOptionsModel::SaveOptions() {
  if (multithreadSwitch.Checked()) ini_.WriteString(kSection, "Thread_Count", threadCountChooser.Text());
  ini_.WriteString(kSection, "After_Done", std::to_string(AfterDone()));
  ini_.WriteString(kSection, "Show_Preview", ShowPreview() ? "1" : "0");
  ini_.WriteString(kSection, "Thread_Priority", std::to_string(ThreadPriority()));
  ini_.WriteString(kSection, "Overwrite_File", OverwriteFile() ? "0" : "1");
  ini_.WriteString(kSection, "Hardware_Encoding", HardwareEncoding() ? "0" : "1");
}

void TOptionsModel::Confirm() {
  SaveOptions();
  Close();
}

void TOptionsModel::Cancel() { Close(); }

void TOptionsModel::PreviewSwitchClicked() { PreviewSwitchChanged(previewSwitch.Checked()); }

void TOptionsModel::MultithreadSwitchClicked() { threadCountChooser.SetEnabled(multithreadSwitch.Checked()); }

int TOptionsModel::AfterDone() const { return std::max(AfterDoneGroup.CheckedIndex(), 0); }

bool TOptionsModel::OverwriteFile() const { return overwriteChoice.Checked(); }

int TOptionsModel::ThreadPriority() const {
  const int index = PriorityGroup.CheckedIndex();
  return index < 0 ? 3 : index;
}

int TOptionsModel::ThreadCount() const {
  if (!multithreadSwitch.Checked()) return 1;
  return std::max(threadCountChooser.ItemIndex() + 1, 1);
}

}  // namespace app
