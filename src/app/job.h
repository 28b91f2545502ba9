#pragma once
// A job of the list: its input and what probing it found, the preset and chooser positions it was set
// up with, the settings those gave, the output name, how far a run got and how its last run ended, and
// the records a run converts it with. The list's rows show jobs; a job is never rebuilt from its row.
#include <cstdint>
#include <optional>
#include <string>

#include "app/run/job_state.h"
#include "engine/records/options_records.h"

namespace app {

// Where a job stands: the run's own states. A job of the list keeps waiting, finished, failed or
// stopped; converting and not-started live only inside a run (the journal writes both as waiting).
using TJobState = run::TJobState;

inline constexpr int kJobCapacity = 501;  // the job list holds at most this many jobs

// The settings a job converts with, as its preset and choosers gave them: the texts the choosers and
// the preset's defaults hold ("640*480", "25", "CRF 23"); empty leaves the source's value.
struct TJobSettings {
  std::string VideoCodec;
  std::string AudioCodec;
  std::string AudioChannels;
  std::string VideoTag;
  std::string FileExt;  // with its dot, ".mp4"
  std::string FrameSize;
  std::string VideoBitrate;  // bit/s, or a quality level "CRF 23"
  std::string FrameRate;
  std::string AudioBitrate;
  std::string SampleRate;
  std::string Aspect;
  bool DisableVideo = false;
  std::string TargetType;  // "vcd", "svcd", "dvd" or empty
  std::string NormType;    // "PAL", "NTSC" or empty
  bool operator==(const TJobSettings&) const = default;
};

// How far the job's conversion got, as the list shows it; all empty before a run reached it.
struct TJobProgress {
  std::string Percent;          // "37%", "N/A" without a known length, "100%"
  std::string FramesPerSecond;  // the rate last reported
  std::string Position;         // the time converted so far, "00:01:02"
  std::string OutputSize;       // the output's size so far, "11.77MB"
  bool operator==(const TJobProgress&) const = default;
};

struct TJob {
  std::string InputFile;            // full path
  std::optional<int64_t> Duration;  // µs, 0 or less: not known; nothing: not probed
  std::optional<int64_t> FileSize;  // bytes; nothing: not probed
  int Task = -1;                    // the converter's check task for the input; -1: none
  std::string OutputName;           // the output file's name with extension, in the output folder
  std::optional<int> PresetNumber;  // stored preset number, (category + 1) * 100 + preset
  // The six chooser positions as stored pairs (catalogue::FormatOptionIndexString). Kept as the text:
  // a chooser change rewrites its own pair only, and a list saved earlier restores as it was.
  std::string OptionIndexes;
  TJobSettings Settings;
  TJobProgress Progress;
  TJobState State = TJobState::jsWaiting;
  // While a run converts it: held by the run's pause, or asked to stop and not ended yet. Shown only.
  bool Paused = false;
  bool Stopping = false;
  // Why its last run failed, in words a person reads; empty otherwise.
  std::string Reason;
  // The name its stopped output was kept under (unfinished_name.h); empty when none was kept.
  std::string UnfinishedName;
  // What a person should know of the last run of the job that its state does not say (part of the
  // input could not be decoded); "" for nothing. Not stored.
  std::string Warning;
  // What a run converts with; rebuilt from the settings when the run starts.
  engine::TInputOptions InputRecord;    // IO1[i]
  engine::TOutputOptions OutputRecord;  // OO1[i]

  // The job as a list shows and stores it, records apart.
  bool SameShown(const TJob& AOther) const;
};

// A job with default records, as a new entry of the list starts.
TJob EmptyJob();

}  // namespace app
