#include "app/preset_settings.h"

#include "catalogue/catalogue.h"

namespace app {

std::string PresetOptionLines(int APresetKey) {
  std::string lines;
  if (const catalogue::TEncoderSettings* settings = catalogue::FindEncoderSettings(APresetKey))
    for (const std::string& option : settings->Options) lines += option + "\n";
  return lines;
}

void ApplyPresetSettings(int APresetKey, bool AHardwareEncoding, engine::TOutputOptions& AOptions) {
  const catalogue::TEncoderSettings* settings = catalogue::FindEncoderSettings(APresetKey);
  AOptions.ExtOptions = PresetOptionLines(APresetKey);
  AOptions.AllStreams = settings != nullptr && settings->AllStreams;
  AOptions.KeepHighBitDepth = settings != nullptr && settings->KeepHighBitDepth;
  AOptions.HardwareEncoding = AHardwareEncoding;
  // The later presets name the encoder's own speed setting; the x264 preset file that the original H.264
  // presets load would override it field by field.
  if (settings != nullptr) AOptions.VideoPreset.clear();
}

}  // namespace app
