/*
 * Picks the first of a software encoder's hardware rows whose device is present and whose trial
 * open succeeds, asking only the probe it is given, and builds the log line whichever way it ends.
 * It also builds the hint added to a failing hardware encoder's message and the filter text that
 * carries software pictures to the chosen API.
 */
#include "engine/ffmpeg/hardware/hw_select.h"

#include "base/text.h"

namespace engine {

THardwareChoice ChooseHardwareEncoder(const std::string& ASoftware, const THardwareSettings& ASettings,
                                      const THardwareProbe& AProbe) {
  THardwareChoice choice;
  std::string reasons;
  // Rows come in table order (VAAPI, QSV, NVENC), so an earlier row that opens wins even when a
  // later one would also work.
  for (const THardwareEncoder& row : HardwareEncodersFor(ASoftware)) {
    const THardwareApiInfo& api = HardwareApi(row.Api);
    std::string why;
    if (!AProbe.DevicePresent(api, why)) {
      reasons += (reasons.empty() ? "" : "; ") + why;
      continue;
    }
    // Example: libx264 at level 23 on the NVENC row gives 23 + 2 = 25, logged as "cq 25"; a level
    // of -1 stays -1 and the trial open uses the bit rate instead.
    const int quality = HardwareQuality(row, ASettings.SoftwareQuality);
    const std::string failure = AProbe.TryOpen(row, ASettings, quality);
    if (!failure.empty()) {
      reasons +=
          base::Format("%s%s did not open: %s", reasons.empty() ? "" : "; ", row.Hardware, failure.c_str());
      continue;
    }
    // Points into the static table, so the pointer stays valid after the call returns.
    choice.Encoder = &row;
    choice.Quality = quality;
    choice.Why = quality >= 0
                     ? base::Format("Hardware encoding: %s instead of %s (%s %d)", row.Hardware,
                                    ASoftware.c_str(), api.QualityOption, quality)
                     : base::Format("Hardware encoding: %s instead of %s", row.Hardware, ASoftware.c_str());
    return choice;
  }
  // An encoder without rows leaves reasons empty and gets the no-counterpart line; otherwise the
  // reasons of the skipped rows are listed, joined by "; ".
  choice.Why = reasons.empty()
                   ? base::Format("Hardware encoding: %s has no hardware counterpart", ASoftware.c_str())
                   : base::Format("Hardware encoding: %s stays (%s)", ASoftware.c_str(), reasons.c_str());
  return choice;
}

std::string HardwareSwitchHint(const char* AEncoder) {
  // A null encoder name is printed as "?".
  return base::Format(" (hardware encoder %s; set 选项 → 硬件编码 → 关闭 to use the software encoder)",
                      AEncoder ? AEncoder : "?");
}

// Example: VAAPI, 8-bit, user filters "scale=1280:720" give "scale=1280:720,format=nv12,hwupload";
// with no user filters the chain starts at "format=".
std::string HardwareFilterChain(THardwareApi AApi, bool ATenBit, const std::string& AUserFilters) {
  std::string chain = AUserFilters;
  if (!chain.empty()) chain += ",";
  chain += ATenBit ? "format=p010" : "format=nv12";
  switch (AApi) {
    case THardwareApi::haVaapi:
      return chain + ",hwupload";
    case THardwareApi::haQsv:
      // The encoder holds several surfaces of its own beyond the filter's pool.
      return chain + ",hwupload=extra_hw_frames=64";
    case THardwareApi::haNvenc:
      // NVENC reads system memory, so the format conversion is the whole chain.
      return chain;
  }
  return chain;
}

}  // namespace engine
