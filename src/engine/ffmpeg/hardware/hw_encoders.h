#pragma once
// The graphics card's encoders that may stand in for a software H.264 or H.265 encoder, in the order they
// are tried, and how a constant-quality level of the software encoder maps onto each one's own scale.
#include <span>
#include <string>

namespace engine {

enum class THardwareApi { haVaapi, haQsv, haNvenc };

struct THardwareApiInfo {
  THardwareApi Api;
  const char* Name;           // "VAAPI", as the log names it
  const char* DeviceType;     // the libraries' device type name ("vaapi", "qsv", "cuda")
  const char* DeviceHint;     // where the device is looked for, for the log ("/dev/dri/renderD*")
  const char* QualityOption;  // the encoder option that takes the quality level
  bool Uploads;               // pictures go to the card's memory before the encoder (hwupload)
};

struct THardwareEncoder {
  const char* Software;  // the software encoder it replaces
  const char* Hardware;  // the hardware encoder
  THardwareApi Api;
  // Quality on the hardware scale = software level + QualityOffset (x264/x265 CRF 23 looks about like a
  // constant QP 2 higher; QSV's ICQ scale follows CRF), clamped to the encoder's 1..51.
  int QualityOffset;
};

std::span<const THardwareApiInfo> HardwareApis();
const THardwareApiInfo& HardwareApi(THardwareApi AApi);
// Rows for a software encoder, in the order to try (VAAPI, QSV, NVENC); empty for any other encoder.
std::span<const THardwareEncoder> HardwareEncodersFor(const std::string& ASoftware);
// The hardware quality for a software level (-1 stays -1: no constant quality asked for).
int HardwareQuality(const THardwareEncoder& ARow, int ASoftwareQuality);

}  // namespace engine
