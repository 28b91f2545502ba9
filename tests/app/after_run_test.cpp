// What each "转换工作完成后" choice does, against recording fakes: nothing is opened, powered off or played.
#include "app/settings/after_run.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_platform.h"
#include "fixtures/temp_folder.h"

namespace app {
namespace {

// Every case gets fresh fakes, so each expectation counts only that action's calls; the services
// pass "/out", the case's sound file and the name "Vornel", which appears in the recorded warning.
TEST(AfterRun, EachActionCallsItsServiceOnly) {
  fixtures::TempFolder dir;
  // A real file for the sound cases; "none.wav" is never written, so playing it must produce no
  // sound and no warning.
  const std::string sound = dir.write("ring001.wav", "RIFF");
  // Each row gives the action, whether the fake power service grants the request, the sound file,
  // then the expected opened folders, power requests, played files and warnings.
  const struct {
    const char* name;
    TAfterRunAction action;
    bool powerAllowed;
    std::string soundFile;
    std::vector<std::string> folders;
    int powerRequests;
    std::vector<std::string> played, warnings;
  } cases[] = {
      {"open folder", TAfterRunAction::OpenFolder, true, sound, {"/out"}, 0, {}, {}},
      {"power off", TAfterRunAction::PowerOff, true, sound, {}, 1, {}, {}},
      {"power off refused",
       TAfterRunAction::PowerOff,
       false,
       sound,
       {},
       1,
       {},
       {"Vornel|无法自动关闭计算机：Access denied"}},
      {"sound", TAfterRunAction::PlaySound, true, sound, {}, 0, {sound}, {}},
      {"sound file missing", TAfterRunAction::PlaySound, true, dir / "none.wav", {}, 0, {}, {}},
      {"nothing", TAfterRunAction::Nothing, true, sound, {}, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeDialogs dialogs;
    testing::FakeDesktop desktop;
    testing::FakePower power;
    testing::FakeSound player;
    testing::FakeAddProgress progress;
    // A refused power-off still counts one request and must give exactly one warning carrying the
    // refusal text.
    power.allow = c.powerAllowed;
    RunAfterRunAction(c.action,
                      {TPlatform{dialogs, desktop, power, player, progress}, "/out", c.soundFile, "Vornel"});
    EXPECT_EQ(desktop.folders, c.folders);
    EXPECT_EQ(power.requests, c.powerRequests);
    EXPECT_EQ(player.played, c.played);
    EXPECT_EQ(dialogs.warnings, c.warnings);
  }
}

// Every choice the dialog offers has an action (a choice without one is a fault, never silently nothing).
TEST(AfterRun, EveryChoiceOfTheDialogHasAnAction) {
  testing::FakeDialogs dialogs;
  testing::FakeDesktop desktop;
  testing::FakePower power;
  testing::FakeSound player;
  testing::FakeAddProgress progress;
  const TAfterRunServices services{TPlatform{dialogs, desktop, power, player, progress}, "/out", "",
                                   "Vornel"};
  // Takes the choices the settings table offers for AfterRun and casts each stored value to the
  // action enum; a value with no case in RunAfterRunAction would throw.
  for (const TSettingChoice& choice : SettingRow(TSetting::AfterRun).Choices)
    EXPECT_NO_THROW(RunAfterRunAction(static_cast<TAfterRunAction>(choice.Value), services))
        << choice.Control;
  // A value outside the enum must throw logic_error, which the loop above proves no listed choice
  // does.
  EXPECT_THROW(RunAfterRunAction(static_cast<TAfterRunAction>(99), services), std::logic_error);
}

}  // namespace
}  // namespace app
