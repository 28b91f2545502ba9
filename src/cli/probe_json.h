#pragma once
// What "vornel-cli probe" prints of a file, as one JSON document: the container's facts and tags, and
// each stream with its kind, codec, times, numbers and tags. Times in seconds, null when unknown.
#include <nlohmann/json.hpp>

namespace media {
class TCustomAVProbe;
}

namespace cli {

// The field that carries a file name's bytes when the name is not UTF-8 (JSON holds text only: "file"
// then shows the name with U+FFFD for the bytes it cannot show).
inline constexpr const char* kFileBytesField = "file_base64";

// Sets "file" to the name and, for a name that is not UTF-8, kFileBytesField to its bytes in base64
// (RFC 4648), from which a script gets the name back exactly. True for such a name.
bool AddFileName(nlohmann::ordered_json& AEntry, const std::string& AName);

// The file the probe has loaded.
nlohmann::ordered_json ProbeJson(media::TCustomAVProbe& AProbe);

}  // namespace cli
