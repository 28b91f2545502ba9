// How good the whole run's time-left estimate is: six generated clips of different lengths converted two
// at a time, the estimate taken at 25 %, 50 % and 75 % of the run and set against the time the run then
// really took to end.
//
//   bench_eta_bench [--preset KEY] [--scale F] [--quiet-wait S]
//   defaults: preset 101 (MP4), clips of 4 to 24 s at 640x360 times F (default 6), up to 120 s of waiting
//   for the machine to be nearly idle first (other people's work beside the run changes its pace in ways
//   no estimate can know; the figures say how much of it there was)
// Goal: the estimates within 20 % of the real time left. Beside each, for comparison, what the whole run's
// percentage pace over the same last stretch alone would say (it assumes a job left on its own takes over
// the freed cores; the estimate assumes it keeps its pace).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/job_records.h"
#include "app/run/run_estimate.h"
#include "base/main_thread.h"
#include "engine/converter/media_converter.h"
#include "fixtures/media_fixtures.h"
#include "machine_load.h"
#include "media/av_probe.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"

namespace {

double OwnCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sample {
  double at;  // seconds since the start
  app::TRunEstimate::TFigures figures;
};

}  // namespace

int main(int argc, char** argv) {
  int presetKey = 101;
  double scale = 6.0;
  int quietWait = 120;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--preset") == 0) presetKey = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--quiet-wait") == 0) quietWait = std::atoi(argv[i + 1]);
  }
  const double lengths[] = {12, 4, 20, 8, 24, 16};  // seconds, in the order the run takes them
  std::vector<std::string> clips;
  std::vector<int64_t> durations;
  for (const double length : lengths) {
    const double seconds = length * scale;
    clips.push_back(
        fixtures::MakeClip({.name = "eta_" + std::to_string(static_cast<int>(seconds * 10)) + ".avi",
                            .width = 640,
                            .height = 360,
                            .seconds = seconds}));
  }
  const auto fields = app::WorkingFieldsForPreset(presetKey);
  if (!fields) {
    std::fprintf(stderr, "unknown preset %d\n", presetKey);
    return 1;
  }
  const std::string outDir = (std::filesystem::temp_directory_path() / "vornel-eta-bench").string();
  std::filesystem::remove_all(outDir);
  std::filesystem::create_directories(outDir);

  media::FFLogger().SetLogLevel(media::TLogLevel::llFatal);
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  engine::TMediaConverter converter;
  for (size_t i = 0; i < clips.size(); ++i) {
    if (converter.AVProbe().LoadFile(clips[i])) {
      durations.push_back(converter.AVProbe().FileStreamInfo().Duration);
      converter.AVProbe().CloseFile();
    } else {
      durations.push_back(0);
    }
    engine::TInputOptions input;
    const int task = converter.AddTask(clips[i], &input);
    const std::string name = outDir + "/out" + std::to_string(i) + fields->FileExt;
    engine::TOutputOptions output;
    app::FillOutputOptions(*fields, name, output);
    if (task < 0 || !converter.SetOutputFile(task, name, &output)) {
      std::fprintf(stderr, "setup: %s\n", converter.LastErrMsg().c_str());
      return 1;
    }
  }

  constexpr int kJobs = 2;
  app::TRunEstimate estimate;
  std::vector<Sample> samples;
  std::atomic<bool> ended{false};
  const bool quiet = bench::WaitForQuiet(std::chrono::seconds(quietWait));
  const bench::TCpuTimes machine0 = bench::ReadCpuTimes();
  const double own0 = OwnCpuSeconds();
  const double start = app::TRunEstimate::Now();
  estimate.Start(durations, kJobs, start);
  converter.OnProgress = [&](void*, engine::TProgressInfo* AInfo) {
    const double now = app::TRunEstimate::Now();
    estimate.Progress(AInfo->TaskIndex, AInfo->CurrentDuration, AInfo->TotalDuration, now);
    samples.push_back({now - start, estimate.Estimate(now)});
  };
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    const engine::TTerminateInfo info = AInfo;
    base::MainThread::post([&, info] {
      if (info.TaskIndex < 0) {
        ended = true;
        return;
      }
      const double now = app::TRunEstimate::Now();
      estimate.Ended(info.TaskIndex, info.Finished && !info.Exception, now);
      samples.push_back({now - start, estimate.Estimate(now)});
    });
  };
  converter.Start(kJobs);
  while (!base::MainThread::waitUntil([&] { return ended.load(); }, std::chrono::hours(1))) {
  }
  const double total = app::TRunEstimate::Now() - start;
  const double others = (bench::ReadCpuTimes().busy - machine0.busy - (OwnCpuSeconds() - own0)) / total;

  std::printf(
      "eta_bench: 6 clips (%.0f s of media in all), preset %d, %d jobs at once, run took %.1f s\n",
      [&] {
        double sum = 0;
        for (const int64_t d : durations) sum += static_cast<double>(d) / 1e6;
        return sum;
      }(),
      presetKey, kJobs, total);
  std::printf("other work beside the run: %.1f cores on average (%s)\n", others,
              quiet ? "started on a quiet machine" : "the machine never went quiet");
  std::printf("%8s %10s %14s %14s %8s\n", "at", "run time", "estimated left", "real left", "error");
  int worst = 0;
  for (const int mark : {25, 50, 75}) {
    const Sample* found = nullptr;
    for (const Sample& sample : samples)
      if (sample.figures.Percent >= mark && sample.figures.SecondsLeft >= 0) {
        found = &sample;
        break;
      }
    if (found == nullptr) {
      std::printf("%7d%% no estimate\n", mark);
      continue;
    }
    const double real = total - found->at;
    const double error = real > 0 ? (found->figures.SecondsLeft - real) / real * 100 : 0;
    worst = std::max(worst, static_cast<int>(std::lround(std::fabs(error))));
    // For comparison: the whole run's percentage pace over the same last third, ignoring the slots.
    const Sample* from = &samples.front();
    for (const Sample& sample : samples)
      if (sample.at <= found->at * 2 / 3) from = &sample;
    const double pace =
        (found->figures.Percent - from->figures.Percent) / std::max(found->at - from->at, 1e-3);
    const double plain = pace > 0 ? (100 - found->figures.Percent) / pace : -1;
    std::printf("%7d%% %9.1fs %13.1fs %13.1fs %+7.1f%%   (plain pace: %.1fs, %+.1f%%)\n",
                found->figures.Percent, found->at, found->figures.SecondsLeft, real, error, plain,
                real > 0 ? (plain - real) / real * 100 : 0);
  }
  if (std::getenv("ETA_BENCH_TRACE") != nullptr)
    for (const Sample& sample : samples)
      std::printf("  %6.2fs %3d%% left %6.2fs real %6.2fs\n", sample.at, sample.figures.Percent,
                  sample.figures.SecondsLeft, total - sample.at);
  std::printf("worst error %d%% (goal: within 20%%)\n", worst);
  std::filesystem::remove_all(outDir);
  return 0;
}
