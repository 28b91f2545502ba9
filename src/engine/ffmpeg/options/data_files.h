#pragma once
// The engine's data files (options/data/), compiled into the library.
#include <optional>
#include <string_view>

namespace engine::detail {

// The text of the data file with this name ("x264_presets.txt"), or std::nullopt.
std::optional<std::string_view> EmbeddedFile(std::string_view name);

}  // namespace engine::detail
