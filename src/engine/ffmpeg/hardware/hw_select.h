#pragma once
// Choosing the graphics card's encoder for a task at its start. The devices and the trial open are behind
// THardwareProbe, so the order and the fallback can be exercised without a card; the system probe makes
// the real library calls.
#include <functional>
#include <string>

#include "engine/ffmpeg/hardware/hw_encoders.h"

namespace engine {

// What the encoder must open with: the task's picture size, depth and quality.
struct THardwareSettings {
  int Width = 0;
  int Height = 0;
  bool TenBit = false;
  int FrameRateNum = 25, FrameRateDen = 1;
  int SoftwareQuality = -1;  // the software encoder's level; -1: bit-rate mode
  int64_t BitRate = 0;       // used when there is no quality level
};

struct THardwareProbe {
  // Whether the API's device is there (a render node, the NVIDIA device); false with the log's reason.
  std::function<bool(const THardwareApiInfo& AApi, std::string& AWhyNot)> DevicePresent;
  // Opens the encoder with the settings and closes it again: "" when it opened, else the library's reason.
  std::function<std::string(const THardwareEncoder& ARow, const THardwareSettings& ASettings, int AQuality)>
      TryOpen;
};

// The probe that asks the system and the libraries.
THardwareProbe SystemHardwareProbe();

struct THardwareChoice {
  const THardwareEncoder* Encoder = nullptr;  // null: the software encoder stays
  int Quality = -1;                           // on the chosen encoder's scale
  std::string Why;  // the log line: what was chosen, or why the software encoder stays
};

THardwareChoice ChooseHardwareEncoder(const std::string& ASoftware, const THardwareSettings& ASettings,
                                      const THardwareProbe& AProbe);

// What a failing hardware encoder's message adds: its name and the option that turns it off.
std::string HardwareSwitchHint(const char* AEncoder);

// The filters that bring software pictures to the encoder: after AUserFilters (may be empty), the
// conversion into the card's input format (nv12, p010 for 10-bit) and, where the API needs it, the upload.
std::string HardwareFilterChain(THardwareApi AApi, bool ATenBit, const std::string& AUserFilters);

}  // namespace engine
