#pragma once
// Damaged copies of the generated clips and one honest-outcome case each, shared by the seeded fuzz test
// and the longer fuzz rounds of bench/media_fuzz_round: the mutations, and a case that probes, converts
// and takes two snapshots, saying what went wrong.
#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "app/job_batch.h"
#include "app/run/batch_run_job.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "fixtures/engine_clips.h"
#include "media/av_probe.h"
#include "media/picture_at.h"
#include "player/snapshot/snapshot.h"
#include "robust_support.h"

namespace robust {

// How RunCase names a runaway output (the rest of its problems are false successes).
inline constexpr char kRanAway[] = "ran away: ";
// An output may last the input's duration + 10 %, and one picture more (the slowest clip's, GIF at 10
// fps): an input cut to a few milliseconds still gives a whole picture or sound frame.
inline constexpr double kLastPictureSeconds = 0.1;

enum class TMutation { mFlip, mTruncate, mZeroBlock, mRepeatBlock, mHeaderOnly, mTimestamps };
constexpr int kMutations = 6;

// Times of picture (and sound) packets jump: one wild packet, or a shifted timeline from one on; by a few
// seconds up to the largest time a container holds, forward or back. Files without packet times here (WAV,
// GIF, ASF) get flipped bytes instead.
inline std::string JumpTimestamps(const std::string& AData, const std::string& AExtension,
                                  std::mt19937& ARandom) {
  auto pick = [&](size_t AMax) { return std::uniform_int_distribution<size_t>(0, AMax)(ARandom); };
  static const int64_t kJumpsMs[] = {2000, 6000, 60000, 3600000, 86400000, 0x7FFFFFFF};
  TTimestampJump jump{.JumpMs = kJumpsMs[pick(5)],
                      .From = static_cast<int>(pick(30)),
                      .OnlyOne = pick(1) == 0,
                      .VideoOnly = pick(1) == 0};
  if (pick(3) == 0) jump.JumpMs = -jump.JumpMs;
  if (AExtension == ".flv") return JumpFlvTimestamps(AData, jump);
  if (AExtension == ".mpg") return JumpMpegPsTimestamps(AData, jump);
  return {};
}

// The duration RunCase bounds the output of a mutated clip by (AKnownSeconds): none for a repeated block (it
// adds content that the input's own duration may not count: a discontinuous format lays the repeated
// packets after the others); for timestamp damage, which changes no content, at least the clean clip's
// (the probe of a damaged timeline may read it shorter, or longer by a gap the output fills); else the
// damaged input's as probed.
inline double BoundSeconds(TMutation AKind, const std::string& AExtension, double ACleanSeconds) {
  if (AKind == TMutation::mRepeatBlock) return -1;
  return AKind == TMutation::mTimestamps && (AExtension == ".flv" || AExtension == ".mpg") ? ACleanSeconds
                                                                                           : 0;
}

inline std::string Mutate(std::string AData, TMutation AKind, const std::string& AExtension,
                          std::mt19937& ARandom) {
  auto pick = [&](size_t AMax) { return std::uniform_int_distribution<size_t>(0, AMax)(ARandom); };
  const size_t size = AData.size();
  if (AKind == TMutation::mTimestamps) {
    std::string jumped = JumpTimestamps(AData, AExtension, ARandom);
    if (!jumped.empty()) return jumped;
    AKind = TMutation::mFlip;
  }
  switch (AKind) {
    case TMutation::mFlip:
      for (int i = 0, n = 1 + static_cast<int>(pick(15)); i < n; ++i)
        AData[pick(size - 1)] ^= static_cast<char>(1 + pick(254));
      break;
    case TMutation::mTruncate:
      AData.resize(pick(size - 1));
      break;
    case TMutation::mZeroBlock: {
      const size_t at = pick(size - 1);
      std::fill_n(AData.begin() + static_cast<long>(at), std::min(size - at, 1 + pick(4095)), '\0');
      break;
    }
    case TMutation::mRepeatBlock: {
      const size_t at = pick(size - 1);
      const std::string block = AData.substr(at, 1 + pick(4095));
      AData.insert(pick(size - 1), block);
      break;
    }
    case TMutation::mHeaderOnly:
      AData.resize(std::min<size_t>(size, 16 + pick(496)));
      break;
    case TMutation::mTimestamps:
      break;
  }
  return AData;
}

// One case: probe, convert, snapshot. Returns what went wrong, empty when the outcome was honest.
// The output may last the input's probed duration + 10 %, or AKnownSeconds + 10 % when that is longer;
// AKnownSeconds < 0: its duration is not bounded.
// The outputs a case converts to: the engine's plain MPEG-4 and AAC in MP4 (key 0), and the presets of
// each family as a user's job takes them (its record from the preset's defaults, no graphics card).
struct TFuzzTarget {
  const char* Family;
  int PresetKey;
};
inline constexpr TFuzzTarget kFuzzTargets[] = {
    {"MPEG-4 MP4", 0},       {"H.264 MP4", 2900}, {"H.265", 2901},    {"AV1 MP4", 2903},
    {"AV1 MKV", 2904},       {"AV1 WebM", 2905},  {"VP9 WebM", 2906}, {"container MP4", 2907},
    {"container MKV", 2908}, {"Opus", 3000},      {"FLAC", 3001},     {"AAC M4A", 3003},
};
inline constexpr int kFuzzTargetCount = static_cast<int>(std::size(kFuzzTargets));

// The output record of APresetKey for AInput, written into AOutDir; false (with the reason) for a job that
// cannot be used, which a user sees refused before it converts.
inline bool PresetRecord(const std::string& AInput, const std::string& AOutDir, int APresetKey,
                         engine::TOutputOptions& ARecord, std::string& AWhy) {
  std::string error;
  const std::optional<app::TBatchJob> job =
      app::MakeBatchJob(AInput, APresetKey, app::kDefaultPositions, AOutDir, true, error);
  if (!job) {
    AWhy = error;
    return false;
  }
  media::TAVProbe probe;
  app::run::TRunJob run = app::run::BatchRunJob(*job, 0, {}, false, "", probe);
  AWhy = run.Problem;
  ARecord = run.Output;
  return run.Problem.empty();
}

inline std::string RunCase(const std::string& AInput, const std::string& AOutDir, double AKnownSeconds,
                           int APresetKey = 0) {
  std::string problems;
  double inputSeconds = AKnownSeconds;
  {
    media::TAVProbe probe;
    if (probe.LoadFile(AInput)) {
      probe.FileInfoText();
      if (inputSeconds >= 0 && probe.FileStreamInfo().Duration > 0)
        inputSeconds = std::max(inputSeconds, static_cast<double>(probe.FileStreamInfo().Duration) / 1e6);
    }
  }
  std::string output = AOutDir + "/out.mp4";
  engine::TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  std::string refused;
  const bool usable = APresetKey == 0 || PresetRecord(AInput, AOutDir, APresetKey, options, refused);
  if (APresetKey != 0) output = options.FileName;
  if (usable) {
    engine::TCustomFFmpeg task(4);
    task.ResetEngine();
    task.ParseOption("v", "-1");
    if (task.AddInputFile(AInput, nullptr) && task.SetOutputFile(output, &options) &&
        task.RunConversion() == engine::TConversionOutcome::coFinished) {
      try {
        const fixtures::ProbedMedia probed = fixtures::ProbeMedia(output);
        if (probed.video_streams + probed.audio_streams == 0)
          problems += "finished with an output of no streams; ";
        if (inputSeconds > 0 && probed.duration > inputSeconds * 1.1 + kLastPictureSeconds)
          problems += kRanAway + std::to_string(probed.duration) + " s from an input of " +
                      std::to_string(inputSeconds) + " s; ";
      } catch (const std::exception& e) {
        problems += std::string("finished with an unreadable output: ") + e.what() + "; ";
      }
    }
  }
  const media::TPictureAt exact = media::DecodePictureAt(AInput, 500000);
  if (exact.Result == media::TPictureAtResult::paFound &&
      (exact.Width <= 0 || exact.Pixels.size() != size_t(exact.Width) * 3 * exact.Height))
    problems += "exact picture found without a whole bitmap; ";
  if (exact.Result == media::TPictureAtResult::paFailed && exact.ErrMsg.empty())
    problems += "exact picture failed without a reason; ";
  const player::TSnapshotOutcome shot =
      player::TakeSnapshot(AInput, 500000, player::TPictureType::ptPNG, AOutDir);
  if (shot.Result == player::TSnapshotResult::srSaved &&
      (!fs::exists(shot.FileName) || fs::file_size(shot.FileName) == 0))
    problems += "snapshot saved nothing readable; ";
  return problems;
}

}  // namespace robust
