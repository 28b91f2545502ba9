#include "engine/ffmpeg/hardware/hw_encoders.h"

#include <algorithm>

namespace engine {

namespace {
constexpr THardwareApiInfo kApis[] = {
    // VAAPI (Intel, AMD): constant QP through "qp"; frames are uploaded into a VAAPI surface pool.
    {THardwareApi::haVaapi, "VAAPI", "vaapi", "/dev/dri/renderD*", "qp", true},
    // Quick Sync (Intel): intelligent constant quality through the codec context's "global_quality".
    {THardwareApi::haQsv, "QSV", "qsv", "/dev/dri/renderD*", "global_quality", true},
    // NVENC (NVIDIA): constant quality "cq" in VBR mode; takes frames from system memory itself.
    {THardwareApi::haNvenc, "NVENC", "cuda", "/dev/nvidia0", "cq", false},
};

constexpr THardwareEncoder kX264[] = {
    {"libx264", "h264_vaapi", THardwareApi::haVaapi, 2},
    {"libx264", "h264_qsv", THardwareApi::haQsv, 0},
    {"libx264", "h264_nvenc", THardwareApi::haNvenc, 2},
};
constexpr THardwareEncoder kX265[] = {
    {"libx265", "hevc_vaapi", THardwareApi::haVaapi, 2},
    {"libx265", "hevc_qsv", THardwareApi::haQsv, 0},
    {"libx265", "hevc_nvenc", THardwareApi::haNvenc, 2},
};
}  // namespace

std::span<const THardwareApiInfo> HardwareApis() { return kApis; }

const THardwareApiInfo& HardwareApi(THardwareApi AApi) {
  for (const THardwareApiInfo& info : kApis)
    if (info.Api == AApi) return info;
  return kApis[0];
}

std::span<const THardwareEncoder> HardwareEncodersFor(const std::string& ASoftware) {
  if (ASoftware == "libx264") return kX264;
  if (ASoftware == "libx265") return kX265;
  return {};
}

int HardwareQuality(const THardwareEncoder& ARow, int ASoftwareQuality) {
  if (ASoftwareQuality < 0) return -1;
  return std::clamp(ASoftwareQuality + ARow.QualityOffset, 1, 51);
}

}  // namespace engine
