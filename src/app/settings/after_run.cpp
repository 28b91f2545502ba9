/*
 * Turns an after-run choice into its effect: a constant table pairs each TAfterRunAction with a
 * handler, and RunAfterRunAction finds the row by linear search and calls it with the services the
 * caller filled in.
 */
#include "app/settings/after_run.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "base/paths.h"

namespace app {

namespace {

void OpenOutputFolder(const TAfterRunServices& AServices) {
  AServices.Platform.Desktop.OpenFolder(AServices.OutputFolder);
}

void PowerOff(const TAfterRunServices& AServices) {
  std::string reason;
  // When the platform refuses to power off, the reason it wrote back is shown in a warning under
  // AServices.Caption.
  if (!AServices.Platform.Power.PowerOff(reason))
    AServices.Platform.Dialogs.Warning(AServices.Caption, "无法自动关闭计算机：" + reason);
}

void PlaySound(const TAfterRunServices& AServices) {
  // A missing sound file is skipped silently, with no sound and no warning.
  if (base::FileExists(AServices.SoundFile)) AServices.Platform.Sound.Play(AServices.SoundFile);
}

void DoNothing(const TAfterRunServices&) {}

constexpr struct {
  TAfterRunAction Action;
  void (*Run)(const TAfterRunServices&);
} kActions[] = {
    {TAfterRunAction::OpenFolder, OpenOutputFolder},
    {TAfterRunAction::PowerOff, PowerOff},
    {TAfterRunAction::PlaySound, PlaySound},
    {TAfterRunAction::Nothing, DoNothing},
};

}  // namespace

void RunAfterRunAction(TAfterRunAction AAction, const TAfterRunServices& AServices) {
  const auto* row = std::find_if(std::begin(kActions), std::end(kActions),
                                 [AAction](const auto& ARow) { return ARow.Action == AAction; });
  if (row == std::end(kActions)) throw std::logic_error("an after-run choice without an action");
  row->Run(AServices);
}

}  // namespace app
