#pragma once
// What each "转换工作完成后" choice does once a run has ended.
#include <string>

#include "app/platform.h"
#include "app/settings/option_settings.h"

namespace app {

// What the after-run actions act on.
struct TAfterRunServices {
  TPlatform Platform;
  std::string OutputFolder;  // opened by OpenFolder
  std::string SoundFile;     // played by PlaySound, when it exists
  std::string Caption;       // of the warning when the system refuses to power off
};

// Throws std::logic_error for an action without an entry: a new choice must say what it does.
void RunAfterRunAction(TAfterRunAction AAction, const TAfterRunServices& AServices);

}  // namespace app
