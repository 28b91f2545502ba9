#pragma once
// The job's records built without a window, exactly as the main window builds them when it adds a
// file: the preset's encoding defaults, then the six parameter choosers read at the given positions,
// then the output record filled from the working fields. vornel-cli and the preset tests use this.
#include <optional>
#include <string>
#include <vector>

#include "app/job.h"
#include "app/job_draft.h"
#include "catalogue/catalogue.h"
#include "engine/records/options_records.h"

namespace app {

// Chooser positions indexed by static_cast<int>(catalogue::TChooser); -1 takes the preset's default.
using TChooserPositions = catalogue::TOptionPositions;
inline constexpr TChooserPositions kDefaultPositions = {-1, -1, -1, -1, -1, -1};

// The working fields a preset key and six chooser positions yield (output name left empty).
// std::nullopt with a reason in *AError for an unknown key or a position outside its list.
std::optional<TJobDraft> WorkingFieldsForPreset(int APresetKey,
                                                const TChooserPositions& APositions = kDefaultPositions,
                                                std::string* AError = nullptr);

// Applies a preset's encoding defaults to the working fields (the reset first; InputFile and
// the output name are left alone). False for an unknown key.
bool ApplyPresetDefaults(int APresetKey, TJobDraft& AFields);

// Fills an output record from the working fields, as a job is added: "libx264" also gets the encoder
// preset "libx264-default"; "AUTO", empty text and the no-bit-rate markers leave the defaults.
// AOptions is reset first; its FileName becomes AOutputFileName.
void FillOutputOptions(const TJobDraft& AFields, const std::string& AOutputFileName,
                       engine::TOutputOptions& AOptions);

// A new job's settings from its output record and the working fields.
TJobSettings NewJobSettings(const engine::TOutputOptions& AOptions, const TJobDraft& AFields);
// The settings the working fields give, as a preset change writes them to the jobs it applies to.
TJobSettings SettingsOfFields(const TJobDraft& AFields);

// The preset and chooser positions a job names; nothing when its preset number does not name a preset or
// its option indexes do not decode. The positions are not checked against the choosers' lists.
struct TJobChoices {
  catalogue::TStoredPreset Preset;
  TChooserPositions Positions;
};
std::optional<TJobChoices> JobChoices(const TJob& AJob);
// The same for a stored row (columns 9 and 10).
std::optional<TJobChoices> RowChoices(const std::vector<std::string>& ARow);

// Updates an output record from a job's settings, as a run rebuilds each job: empty settings and the
// no-bit-rate markers leave the record's values. False, and the record may be half updated, when a
// setting that holds a whole number does not.
bool OutputOptionsFromJob(const TJob& AJob, engine::TOutputOptions& AOptions);
// The same for a stored row; false for a row of fewer than 25 columns.
bool OutputOptionsFromRow(const std::vector<std::string>& ARow, engine::TOutputOptions& AOptions);

}  // namespace app
