#pragma once
// The FFmpeg command-line program's arguments for the same conversion as an output record asks of our
// engine: codecs, frame size and rate, bit rates, sample rate, channels. Its threads stay automatic.
#include <sstream>
#include <string>
#include <vector>

#include "engine/converter/x264_settings.h"
#include "engine/records/options_records.h"

namespace bench {

inline std::vector<std::string> ReferenceArgs(const std::string& AProgram,
                                              const engine::TOutputOptions& AOptions,
                                              const std::string& AInput, const std::string& AOutput) {
  std::vector<std::string> args = {AProgram, "-nostdin", "-hide_banner", "-loglevel",
                                   "error",  "-y",       "-i",           AInput};
  auto add = [&](const char* AName, const std::string& AValue) {
    if (AValue.empty()) return;
    args.push_back(AName);
    args.push_back(AValue);
  };
  auto number = [](int32_t AValue) { return AValue > 0 ? std::to_string(AValue) : std::string(); };
  add("-c:v", AOptions.VideoCodec);
  add("-b:v", number(AOptions.VideoBitrate));
  std::string size = AOptions.FrameSize;
  if (const size_t star = size.find('*'); star != std::string::npos) size[star] = 'x';
  add("-s", size);
  add("-r", AOptions.FrameRate);
  add("-aspect", AOptions.FrameAspectRatio);
  add("-tag:v", AOptions.VideoTag);
  if (AOptions.VideoPreset == "libx264-default") {
    // Where the engine's libx264-default preset departs from x264's own defaults. The settings both
    // encoders report are compared after the run (SameX264Settings), so a gap here shows up there.
    add("-qmin", "10");
    add("-qmax", "51");
    add("-i_qfactor", "0.71");
  }
  add("-c:a", AOptions.AudioCodec);
  add("-b:a", number(AOptions.AudioBitrate));
  add("-ar", number(AOptions.AudioSampleRate));
  add("-ac", number(AOptions.AudioChannels));
  args.push_back(AOutput);
  return args;
}

// The x264 settings of two files that differ, thread counts aside ("" when the same, "-" when a file
// has none).
inline std::string X264SettingsDifference(const std::string& AOurs, const std::string& AReference) {
  auto settings = [](const std::string& APath) {
    std::vector<std::string> kept;
    std::istringstream words(convtest::X264SettingsText(APath));
    for (std::string word; words >> word;)
      if (word.rfind("threads=", 0) != 0 && word.rfind("lookahead_threads=", 0) != 0) kept.push_back(word);
    return kept;
  };
  const auto ours = settings(AOurs);
  const auto reference = settings(AReference);
  if (ours.empty() || reference.empty()) return "-";
  std::string difference;
  for (size_t i = 0; i < ours.size() || i < reference.size(); ++i) {
    const std::string a = i < ours.size() ? ours[i] : "";
    const std::string b = i < reference.size() ? reference[i] : "";
    if (a == b) continue;
    if (!difference.empty()) difference += ", ";
    difference += a + " vs " + b;
  }
  return difference;
}

}  // namespace bench
