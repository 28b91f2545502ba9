// A job row's settings columns as a run reads them back (a saved or hand-edited job list may hold any
// text there). Reading a row, writing the record's columns and reading those again is stable, and the
// option index string (column 10) reads back to what it was written from.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "app/job_draft.h"
#include "app/job_records.h"
#include "app/job_row.h"
#include "catalogue/catalogue.h"
#include "engine/records/options_records.h"
#include "fuzz_check.h"

namespace {

// The working fields whose settings NewJobSettings takes from the fields rather than the record.
app::TJobDraft FieldsOfRow(const std::vector<std::string>& row) {
  app::TJobDraft fields;
  fields.FileExt = row[app::jcFileExt];
  fields.DisableVideo = row[app::jcDisableVideo] == "True";
  fields.TargetType = row[app::jcTargetType];
  fields.NormType = row[app::jcNormType];
  return fields;
}

std::vector<std::string> WrittenRow(const engine::TOutputOptions& options, const app::TJobDraft& fields) {
  app::TJob job = app::EmptyJob();
  job.Settings = app::NewJobSettings(options, fields);
  return app::JobRow(job);
}

void CheckSettingsColumns(const std::vector<std::string>& row) {
  engine::TOutputOptions options;
  engine::ResetOutputOptions(options);
  if (!app::OutputOptionsFromRow(row, options)) return;
  const app::TJobDraft fields = FieldsOfRow(row);
  const std::vector<std::string> written = WrittenRow(options, fields);
  engine::TOutputOptions again;
  engine::ResetOutputOptions(again);
  FUZZ_CHECK(app::OutputOptionsFromRow(written, again));
  FUZZ_CHECK(WrittenRow(again, FieldsOfRow(written)) == written);
}

void CheckOptionIndexString(const std::string& text) {
  const auto positions = catalogue::ParseOptionIndexString(text);
  if (!positions) return;
  FUZZ_CHECK(catalogue::FormatOptionIndexString(*positions) == text);
  for (int p : *positions) FUZZ_CHECK(p >= -1 && p <= 99);
}

// Column 9 as a job's choices are restored from it: a number that names a listed preset is the number
// that preset is stored as.
void CheckStoredPresetNumber(const std::string& text) {
  int stored = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), stored);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return;
  const catalogue::TStoredPreset preset = catalogue::DecodeStoredPresetNumber(stored);
  const auto presets = catalogue::PresetsOfCategory(preset.CategoryIndex);
  if (preset.PresetIndex < 0 || preset.PresetIndex >= static_cast<int>(presets.size())) return;
  FUZZ_CHECK(catalogue::StoredPresetNumber(preset.CategoryIndex, preset.PresetIndex) == stored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::string> row(app::kJobColumnCount);
  for (int column = app::jcPresetNumber; column < app::kJobColumnCount; ++column)
    row[column] = input.ConsumeRandomLengthString(24);
  CheckOptionIndexString(row[app::jcOptionIndexes]);
  CheckStoredPresetNumber(row[app::jcPresetNumber]);
  CheckSettingsColumns(row);
  return 0;
}
