#include "app/options_model.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <stdexcept>

#include "media/ff_logger.h"

namespace app {

namespace {

using enum TSettingKind;

constexpr const char* kMissing = "Error";

// The stored value when it is a whole number the row allows, written plainly ("01" is not), else nothing.
std::optional<int> StoredValue(const std::string& AText, const TSettingRow& ARow) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (AText.empty() || ec != std::errc() || ptr != AText.data() + AText.size()) return std::nullopt;
  if (!SettingAllows(ARow, value) || std::to_string(value) != AText) return std::nullopt;
  return value;
}

// The stored settings in the order they are read. The switches come last: the state a switch hands on
// (the preview, to the window) follows once every other setting is in place.
std::vector<const TSettingRow*> LoadOrder() {
  std::vector<const TSettingRow*> rows;
  for (const bool switches : {false, true})
    for (const TSettingRow& row : OptionSettings())
      if (row.Key != nullptr && (row.Kind == skSwitch) == switches) rows.push_back(&row);
  return rows;
}

}  // namespace

std::vector<std::unique_ptr<TOptionsModel::TSettingControls>> TOptionsModel::MakeControls() {
  const std::span<const TSettingRow> rows = OptionSettings();
  std::vector<std::unique_ptr<TSettingControls>> controls(rows.size());
  for (const TSettingRow& row : rows) {
    std::unique_ptr<TSettingControls>& c = controls.at(static_cast<size_t>(row.Id));
    if (c) throw std::logic_error("two settings rows for one setting");
    c = std::make_unique<TSettingControls>();
    switch (row.Kind) {
      case skChoice:
        for (const TSettingChoice& choice : row.Choices)
          c->Choices.emplace_back(choice.Control, choice.Caption, c->Group);
        break;
      case skSwitch:
        c->Switch.emplace(row.Control, row.Caption);
        break;
      case skCount:
        c->List.emplace(row.Control);
        for (int count = 1; count <= row.Max; ++count) c->List->Add(std::to_string(count));
        break;
    }
  }
  if (std::find(controls.begin(), controls.end(), nullptr) != controls.end())
    throw std::logic_error("a setting without a row");
  return controls;
}

TOptionsModel::TOptionsModel(base::TIniFile& AIni) : ini_(AIni) {
  // A damaged or unreadable option.ini reaches the window's log, naming what falls back to its default.
  ini_.SetOnProblem(
      [](const std::string& ALine) { media::FFLogger().Log(nullptr, media::TLogLevel::llWarning, ALine); });
  // The defaults, before any handler is wired: nothing is handed on yet.
  for (const TSettingRow& row : OptionSettings()) {
    ShowStored(row, row.Default);
    TSettingControls& c = Controls(row.Id);
    std::vector<TControl*> shown;
    for (TRadioButton& choice : c.Choices) shown.push_back(&choice);
    if (c.Switch) shown.push_back(&*c.Switch);
    if (c.List) shown.push_back(&*c.List);
    for (TControl* control : shown) {
      control->SetVisible(row.Shown);
      control->SetFocusScope(&Focus);
    }
  }
  for (TControl* c : std::initializer_list<TControl*>{&okButton, &cancelButton}) c->SetFocusScope(&Focus);
  multithreadSwitch.OnClick = [this] { MultithreadSwitchClicked(); };
  previewSwitch.OnClick = [this] { PreviewSwitchClicked(); };
  okButton.OnClick = [this] { Confirm(); };
  cancelButton.OnClick = [this] { Cancel(); };
}

void TOptionsModel::LoadOptions() {
  if (!ini_.Exists()) {
    for (const TSettingRow& row : OptionSettings())
      if (row.Key != nullptr) ini_.WriteString(kOptionsSection, row.Key, std::to_string(row.Default));
    for (const TSettingRow* row : LoadOrder()) ShowStored(*row, row->Default);
    return;
  }
  // Anything unusable shows the default and is repaired with it in the file.
  for (const TSettingRow* row : LoadOrder()) {
    const std::optional<int> stored = StoredValue(ini_.ReadString(kOptionsSection, row->Key, kMissing), *row);
    ShowStored(*row, stored.value_or(row->Default));
    if (!stored) ini_.WriteString(kOptionsSection, row->Key, std::to_string(row->Default));
  }
}

void TOptionsModel::ShowStored(const TSettingRow& ARow, int AValue) {
  TSettingControls& c = Controls(ARow.Id);
  switch (ARow.Kind) {
    case skChoice:
      ChoiceButton(ARow.Id, AValue).SetChecked(true);
      break;
    case skSwitch:
      // A box that keeps its state hands it on all the same (a change does through its click).
      if (c.Switch->Checked() != (AValue == 1))
        c.Switch->SetChecked(AValue == 1);
      else if (c.Switch->OnClick)
        c.Switch->OnClick();
      break;
    case skCount:
      c.List->SetItemIndex(std::max(AValue, 1) - 1);
      break;
  }
}

void TOptionsModel::SaveOptions() {
  for (const TSettingRow& row : OptionSettings()) {
    if (row.Key == nullptr) continue;
    const TSettingControls& c = Controls(row.Id);
    switch (row.Kind) {
      case skChoice:
        ini_.WriteString(kOptionsSection, row.Key, std::to_string(ChosenValue(row.Id)));
        break;
      case skSwitch:
        ini_.WriteString(kOptionsSection, row.Key, c.Switch->Checked() ? "1" : "0");
        break;
      case skCount:
        // The thread count is kept only while the multithread switch is on.
        if (multithreadSwitch.Checked()) ini_.WriteString(kOptionsSection, row.Key, c.List->Text());
        break;
    }
  }
}

void TOptionsModel::Confirm() {
  SaveOptions();
  Close();
}

void TOptionsModel::Cancel() { Close(); }

void TOptionsModel::PreviewSwitchClicked() { PreviewSwitchChanged(previewSwitch.Checked()); }

void TOptionsModel::MultithreadSwitchClicked() { threadCountChooser.SetEnabled(multithreadSwitch.Checked()); }

TRadioButton& TOptionsModel::ChoiceButton(TSetting AId, int AValue) {
  const std::span<const TSettingChoice> choices = SettingRow(AId).Choices;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].Value == AValue) return *Group(AId).Buttons()[i];
  throw std::logic_error("a choice the settings table does not offer");
}

int TOptionsModel::ChosenValue(TSetting AId) const {
  const TSettingRow& row = SettingRow(AId);
  const int index = Group(AId).CheckedIndex();
  return index < 0 ? row.Default : row.Choices[static_cast<size_t>(index)].Value;
}

int TOptionsModel::ThreadCount() const {
  if (!multithreadSwitch.Checked()) return 1;
  return std::max(threadCountChooser.ItemIndex() + 1, 1);
}

}  // namespace app
