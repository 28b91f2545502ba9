#pragma once
// What "vornel-cli probe" prints of a file, as one JSON document: the container's facts and tags, and
// each stream with its kind, codec, times, numbers and tags. Times in seconds, null when unknown.
#include <nlohmann/json.hpp>

namespace media {
class TCustomAVProbe;
}

namespace cli {

// The file the probe has loaded.
nlohmann::ordered_json ProbeJson(media::TCustomAVProbe& AProbe);

}  // namespace cli
