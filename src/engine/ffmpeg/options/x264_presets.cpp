// The built-in libx264 presets live in data/x264_presets.txt; this reads them once, at first use.
#include "engine/ffmpeg/options/x264_presets.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ffmpeg/options/data_files.h"

namespace engine {

namespace {

struct TPresetTable {
  std::vector<std::string> Texts;  // name, value, name, value, ...: the rows point into these
  std::vector<TOptionsPreset> Rows;
};

// "[name]" opens a preset; each key=value line after it joins its value, line-feed terminated.
TPresetTable ParsePresets(std::string_view AText) {
  TPresetTable table;
  std::vector<std::string> names, values;
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find('\n', start);
    if (end == std::string_view::npos) end = AText.size();
    const std::string_view line = AText.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      names.emplace_back(line.substr(1, line.size() - 2));
      values.emplace_back();
    } else if (names.empty() || line.find('=') == std::string_view::npos) {
      throw std::logic_error("x264_presets.txt: stray line \"" + std::string(line) + "\"");
    } else {
      values.back().append(line).push_back('\n');
    }
  }
  // The strings are in place before any row points into them.
  for (size_t i = 0; i < names.size(); ++i) {
    table.Texts.push_back(std::move(names[i]));
    table.Texts.push_back(std::move(values[i]));
  }
  for (size_t i = 0; i < table.Texts.size(); i += 2)
    table.Rows.push_back({table.Texts[i].c_str(), table.Texts[i + 1].c_str()});
  return table;
}

const TPresetTable& Table() {
  static const TPresetTable table = [] {
    const std::optional<std::string_view> text = detail::EmbeddedFile("x264_presets.txt");
    if (!text) throw std::logic_error("x264_presets.txt: not compiled in");
    return ParsePresets(*text);
  }();
  return table;
}

}  // namespace

std::span<const TOptionsPreset> BuiltinPresets() { return Table().Rows; }

}  // namespace engine
