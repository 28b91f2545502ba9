#pragma once
// Constant quality: which option of each software encoder takes the quality number of an output record
// (TOutputOptions::VideoQuality), and whether the bit rate must be zero for the encoder to honour it.
#include <span>
#include <string>

namespace engine {

struct TQualityMode {
  const char* Encoder;  // software encoder name
  const char* Option;   // its private option that selects constant quality
  bool ZeroBitRate;     // the encoder falls back to a bit-rate mode unless the bit rate is 0
};

std::span<const TQualityMode> QualityModes();
// The row of an encoder (exact name), or null when it has no constant-quality mode of this kind.
const TQualityMode* FindQualityMode(const std::string& AEncoder);

}  // namespace engine
