#pragma once
// The options dialog "选项" as a headless model over the settings table (app/settings/option_settings.h):
// one control per setting of the table, loaded, repaired and saved as the table says. It lives for the
// whole process; the run and the output naming read its controls directly, so a cancelled change still
// applies until exit.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/button.h"
#include "app/controls/check_box.h"
#include "app/controls/combo_box.h"
#include "app/settings/option_settings.h"
#include "base/ini_file.h"

namespace app {

class TOptionsModel {
 public:
  explicit TOptionsModel(base::TIniFile& AIni);
  TOptionsModel(const TOptionsModel&) = delete;
  TOptionsModel& operator=(const TOptionsModel&) = delete;

  static constexpr int kClientWidth = 561;
  static constexpr int kClientHeight = 537;
  const std::string Caption = "选项";

  // Handlers.
  void LoadOptions();               // Button1Click: the options (once, at creation), bad values repaired
  void SaveOptions();               // Button2Click: the options
  void Confirm();                   // bsSkinButton6Click, "确定": save and close
  void Cancel();                    // bsSkinButton1Click, "取消": close without saving
  void PreviewSwitchClicked();      // bsSkinCheckRadioBox8Click: the preview switch changed
  void MultithreadSwitchClicked();  // bsSkinCheckRadioBox7Click: the multithread switch changed

  // Modal showing; the view opens and closes the window while Showing() changes.
  void Show() { showing_ = true; }
  void Close() { showing_ = false; }
  bool Showing() const { return showing_; }

  // The options as the run and the naming read them.
  TAfterRunAction AfterRunAction() const { return Chosen<TAfterRunAction>(); }
  TExistingOutput ExistingOutput() const { return Chosen<TExistingOutput>(); }
  bool OverwriteFile() const { return ExistingOutput() == TExistingOutput::Overwrite; }
  engine::TThreadPriority ThreadPriority() const { return Chosen<engine::TThreadPriority>(); }
  THardwareEncoding Hardware() const { return Chosen<THardwareEncoding>(); }
  // H.264 and H.265 use the graphics card's encoder when there is one.
  bool HardwareEncoding() const { return Hardware() == THardwareEncoding::Auto; }
  int ThreadCount() const;  // 1..19; 1 while the multithread switch is off
  bool ShowPreview() const { return previewSwitch.Checked(); }

  // The controls of each setting of the table.
  TRadioGroup& Group(TSetting AId) { return Controls(AId).Group; }
  const TRadioGroup& Group(TSetting AId) const { return Controls(AId).Group; }
  TCheckBox& Switch(TSetting AId) { return *Controls(AId).Switch; }
  TComboBox& List(TSetting AId) { return *Controls(AId).List; }
  // The radio button of one choice.
  template <typename E>
  TRadioButton& Choice(E AValue) {
    return ChoiceButton(SettingOf(AValue), static_cast<int>(AValue));
  }
  // The choice checked now; the setting's default while none is.
  template <typename E>
  E Chosen() const {
    return static_cast<E>(ChosenValue(SettingOf(E{})));
  }

  // The live-preview switch, raised whenever the preview box changes (also at load).
  TSignal<bool> PreviewSwitchChanged;

  TFocusScope Focus;

 private:
  struct TSettingControls {
    TRadioGroup Group;                 // skChoice: the buttons in the row's order
    std::deque<TRadioButton> Choices;  // skChoice
    std::optional<TCheckBox> Switch;   // skSwitch
    std::optional<TComboBox> List;     // skCount
  };
  static std::vector<std::unique_ptr<TSettingControls>> MakeControls();
  TSettingControls& Controls(TSetting AId) { return *controls_[static_cast<size_t>(AId)]; }
  const TSettingControls& Controls(TSetting AId) const { return *controls_[static_cast<size_t>(AId)]; }
  TRadioButton& ChoiceButton(TSetting AId, int AValue);
  int ChosenValue(TSetting AId) const;
  void ShowStored(const TSettingRow& ARow, int AValue);  // a stored value onto the control

  // Indexed by TSetting.
  std::vector<std::unique_ptr<TSettingControls>> controls_ = MakeControls();

 public:
  // The controls by the names the rest of the window and its tests know them.
  TRadioButton& openFolderChoice = Choice(TAfterRunAction::OpenFolder);
  TRadioButton& powerOffChoice = Choice(TAfterRunAction::PowerOff);
  TRadioButton& playSoundChoice = Choice(TAfterRunAction::PlaySound);
  TRadioButton& doNothingChoice = Choice(TAfterRunAction::Nothing);
  TRadioButton& overwriteChoice = Choice(TExistingOutput::Overwrite);
  TRadioButton& renameChoice = Choice(TExistingOutput::Rename);
  TComboBox& threadCountChooser = List(TSetting::ThreadCount);
  TCheckBox& multithreadSwitch = Switch(TSetting::Multithread);
  TCheckBox& previewSwitch = Switch(TSetting::ShowPreview);
  TRadioButton& idlePriorityChoice = Choice(engine::TThreadPriority::tpIdle);
  TRadioButton& lowestPriorityChoice = Choice(engine::TThreadPriority::tpLowest);
  TRadioButton& lowerPriorityChoice = Choice(engine::TThreadPriority::tpLower);
  TRadioButton& normalPriorityChoice = Choice(engine::TThreadPriority::tpNormal);
  TRadioButton& hardwareAutoChoice = Choice(THardwareEncoding::Auto);
  TRadioButton& hardwareOffChoice = Choice(THardwareEncoding::Off);
  TButton okButton{"okButton", "确定"};          // bsSkinButton6
  TButton cancelButton{"cancelButton", "取消"};  // bsSkinButton1

 private:
  base::TIniFile& ini_;
  bool showing_ = false;
};

}  // namespace app
