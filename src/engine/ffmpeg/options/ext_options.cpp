/*
 * Passes the name=value lines of an ExtOptions text, lower-cased, to ParseOption after dropping
 * the lines the chosen side must not apply; the two public name tests also let output translation
 * pick out the lines it queues itself.
 */
#include "engine/ffmpeg/options/ext_options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text.h"
#include "engine/ffmpeg/options/ffmpeg_options.h"

namespace engine {

namespace {
bool isOneOf(const std::string& AName, std::initializer_list<std::string_view> ANames) {
  return std::find(ANames.begin(), ANames.end(), AName) != ANames.end();
}

// Lines the input side leaves alone: they only mean something for an output.
bool skippedOnInput(const std::string& AName) {
  return isOneOf(AName, {"newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"});
}
}  // namespace

bool IsQueuedOutputName(const std::string& ALowerName) {
  return isOneOf(ALowerName, {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vfilters", "vf"});
}

bool IsNewStreamName(const std::string& ALowerName) {
  return isOneOf(ALowerName, {"newvideo", "newaudio", "newsubtitle"});
}

void TFFmpegOptions::ApplyExtOptions(const std::string& AText, bool AInputSide) {
  for (const auto& [name, value] : SplitOptionText(AText)) {
    const std::string lower = base::AsciiLower(name);
    // Input side: only output-only names are dropped. Output side: stream-adding and queued names
    // are dropped, because TranslateOutputOptions and AddExtraStreams apply those in their own
    // order.
    if (AInputSide ? skippedOnInput(lower) : (IsNewStreamName(lower) || IsQueuedOutputName(lower))) continue;
    ParseOption(lower, value);
  }
}

}  // namespace engine
