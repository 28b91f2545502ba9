#include "engine/ffmpeg/options/quality_modes.h"

namespace engine {

namespace {
constexpr TQualityMode kQualityModes[] = {
    // x264: "crf" switches rate control to constant rate factor whatever the bit rate says.
    {"libx264", "crf", true},
    // x265: the same scale and option name; a bit rate would otherwise select ABR.
    {"libx265", "crf", true},
    // SVT-AV1: "crf" (0..63) with rate-control mode 0; any bit rate turns it into VBR.
    {"libsvtav1", "crf", true},
    // libvpx VP9: "crf" with a bit rate is constrained quality; with bit rate 0 it is constant quality.
    {"libvpx-vp9", "crf", true},
};
}  // namespace

std::span<const TQualityMode> QualityModes() { return kQualityModes; }

const TQualityMode* FindQualityMode(const std::string& AEncoder) {
  for (const TQualityMode& row : kQualityModes)
    if (AEncoder == row.Encoder) return &row;
  return nullptr;
}

}  // namespace engine
