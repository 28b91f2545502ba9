// Encoder settings of the later presets from encoder_settings.tsv.
#include <algorithm>

#include "base/text.h"
#include "catalogue/tables.h"
#include "catalogue/tsv.h"

namespace catalogue::detail {

namespace {
constexpr std::string_view kSettingsFile = "encoder_settings.tsv";

// Comma-separated names, trimmed. "-" means none, and any name but the two known ones is a data
// error.
void parseFlags(const TTsvRow& row, const std::string& field, TEncoderSettings& s) {
  if (field == "-") return;
  for (std::string flag : base::Split(field, ',')) {
    flag = base::Trim(flag);
    if (flag == "all streams")
      s.AllStreams = true;
    else if (flag == "high bit depth")
      s.KeepHighBitDepth = true;
    else
      DataError(kSettingsFile, row.Line, "unknown flag '" + flag + "'");
  }
}

// Space-separated name=value tokens, kept as written. Doubled spaces leave empty tokens, which are
// skipped. "=x" and "crf=" are refused.
void parseOptions(const TTsvRow& row, const std::string& field, TEncoderSettings& s) {
  if (field == "-") return;
  for (const std::string& option : base::Split(field, ' ')) {
    if (option.empty()) continue;
    const size_t equals = option.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == option.size())
      DataError(kSettingsFile, row.Line, "expected 'name=value', found '" + option + "'");
    s.Options.push_back(option);
  }
}
}  // namespace

void LoadEncoderSettings(std::string_view text, TTables& tables) {
  for (const TTsvRow& row : ReadTsv(text)) {
    ExpectFields(kSettingsFile, row, 3);
    TEncoderSettings s{ParseInt(kSettingsFile, row, row.Fields[0]), {}, false, false};
    // Needs LoadPresets to have run.
    if (std::none_of(tables.Presets.begin(), tables.Presets.end(),
                     [&](const TPreset& p) { return p.Key == s.Key; }))
      DataError(kSettingsFile, row.Line, "no preset with key " + row.Fields[0]);
    // Keys must strictly ascend, so a repeated key is refused too.
    if (!tables.EncoderSettings.empty() && tables.EncoderSettings.back().Key >= s.Key)
      DataError(kSettingsFile, row.Line, "keys must ascend");
    parseFlags(row, row.Fields[1], s);
    parseOptions(row, row.Fields[2], s);
    tables.EncoderSettings.push_back(std::move(s));
  }
}

}  // namespace catalogue::detail
