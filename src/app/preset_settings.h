#pragma once
// What a task's output record takes from its preset beyond the job row's columns: the encoder and muxer
// options and stream flags of the catalogue's encoder settings, and the options dialog's hardware choice.
// The window (each row as its run starts) and vornel-cli (each file) both finish a record with this, so the
// same preset and chooser positions give the engine the same record.
#include <string>

#include "engine/records/options_records.h"

namespace app {

// Replaces the record's ExtOptions, AllStreams and KeepHighBitDepth with the preset's (none for the
// original presets and for an unknown key) and sets HardwareEncoding. A preset with settings of its own
// loads no preset file (VideoPreset). A record that served another preset
// before keeps nothing of that preset's settings.
void ApplyPresetSettings(int APresetKey, bool AHardwareEncoding, engine::TOutputOptions& AOptions);

// The preset's options as ExtOptions lines ("name=value\n" each); empty when it has none.
std::string PresetOptionLines(int APresetKey);

}  // namespace app
