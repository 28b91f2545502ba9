#pragma once
// A batch: a list of jobs in a versioned JSON file, made by "vornel-cli batch make" or the window's
// 文件 → 导出任务列表…, run by "vornel-cli batch run" (on one machine or as Slurm array tasks) and read
// back by 导入任务列表…. docs/cluster.md describes the format:
//
//   {"version": 1, "jobs": [{"input": "/data/a.avi", "preset": 101,
//     "choices": {"size": 0, "video_bitrate": 3, "frame_rate": 0, "audio_bitrate": 2, "sample_rate": 1,
//                 "aspect": 0},
//     "output_folder": "/data/out", "on_conflict": "rename"}]}
//
// A job here is what the window's list says of a job (input, preset, the six chooser positions) plus
// the run's output folder and conflict rule; its output record is built as a new job's.
#include <optional>
#include <string>
#include <vector>

#include "app/job_records.h"
#include "engine/records/options_records.h"

namespace app {

inline constexpr int kBatchVersion = 1;

struct TBatchJob {
  std::string Input;
  int PresetKey = -1;
  TChooserPositions Positions = kDefaultPositions;  // every one within its list once made or read
  std::string OutputFolder;
  bool Overwrite = false;  // the conflict rule: overwrite, or rename with "_1", "_2", ...
  // The output's file name as the list named it (a row renamed by hand); "": named from the input.
  std::string OutputName;
  std::string Problem;  // read from a file: why the record cannot be used ("" when it can)
  bool operator==(const TBatchJob&) const = default;
};

// The positions a preset's jobs use: -1, and a position past its chooser's list (a chooser whose text
// stayed the same through a preset change keeps its old position), become the preset's default.
// Unchanged for an unknown key.
TChooserPositions UsablePositions(int APresetKey, const TChooserPositions& APositions);

// A job of a preset, checked: std::nullopt with the reason in AError for an unknown key or a position
// outside its list (-1 takes the default).
std::optional<TBatchJob> MakeBatchJob(const std::string& AInput, int APresetKey,
                                      const TChooserPositions& APositions, const std::string& AOutputFolder,
                                      bool AOverwrite, std::string& AError);

// The batch job of a list's job (its input, preset and chooser positions, as the journal restores them);
// std::nullopt when its preset number or option indexes do not decode.
std::optional<TBatchJob> BatchJobFromJob(const TJob& AJob, const std::string& AOutputFolder, bool AOverwrite);

// The job's output record for an output file, built as the window builds a new job's. std::nullopt with
// the reason in AError for a job that cannot be used.
// AHardwareEncoding is the 硬件编码 choice (the options dialog's, or vornel-cli's --hardware).
std::optional<engine::TOutputOptions> BatchJobOutputRecord(const TBatchJob& AJob,
                                                           const std::string& AOutputFile,
                                                           bool AHardwareEncoding, std::string& AError);

std::string FormatBatch(const std::vector<TBatchJob>& AJobs);
// The jobs of a batch text in their order, so a job's index is its place in the file; a record that
// cannot be used keeps its place with the reason in Problem. Relative paths are taken from ABaseFolder.
// False, with the reason in AError, when the text is no batch of a version this program reads.
bool ParseBatch(const std::string& AText, const std::string& ABaseFolder, std::vector<TBatchJob>& AJobs,
                std::string& AError);

bool ReadBatchFile(const std::string& AFileName, std::vector<TBatchJob>& AJobs, std::string& AError);
// Written atomically (temporary file, then rename).
bool WriteBatchFile(const std::string& AFileName, const std::vector<TBatchJob>& AJobs);

}  // namespace app
