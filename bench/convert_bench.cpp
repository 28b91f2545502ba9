// Conversion speed, memory, parallel throughput and the engine's own share of the CPU time, side by side
// with the FFmpeg command-line program doing the same conversion with its automatic threads.
//
//   bench_convert_bench [--seconds N] [--preset KEY]... [--repeat N] [--quiet-wait S]
//   defaults: 30 s clips, presets 302 and 101, one run of each case, up to 120 s of waiting before each
//   run for the machine to be nearly idle (other people's work makes every figure here noisy)
// Rows per clip and preset: the reference program (when `ffmpeg` is on the PATH), one job with automatic
// codec threads, one job with one thread, four files with two jobs. Every case runs as a child process,
// measured alike: wall time from start to exit, peak resident memory and CPU time as the kernel counted
// them. Our children also report the engine's own share of the CPU time: the time their threads spend
// outside the libraries' entry points (bench/library_timers.h) over the CPU time of the whole run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/job_records.h"
#include "base/main_thread.h"
#include "child_process.h"
#include "engine/converter/media_converter.h"
#include "engine/converter/thread_share.h"
#include "fixtures/media_fixtures.h"
#include "library_timers.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"
#include "reference_args.h"

namespace {

// ---- The child: one case of our engine --------------------------------------------------------------

struct OwnFigures {
  double ownShare = 0;  // the engine's own share of the run's CPU time
  int failed = 0;
};

OwnFigures RunCase(int APresetKey, const std::string& AFile, int AFiles, int AJobs, int AThreads,
                   const std::string& AOutDir) {
  OwnFigures figures;
  const auto fields = app::WorkingFieldsForPreset(APresetKey);
  if (!fields) {
    figures.failed = AFiles;
    return figures;
  }
  std::filesystem::remove_all(AOutDir);
  std::filesystem::create_directories(AOutDir);
  engine::TMediaConverter converter;
  converter.SetCodecThreads(AThreads);
  std::atomic<bool> ended{false};
  std::atomic<int> failed{0};
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex < 0)
      ended = true;
    else if (!AInfo.Finished)
      ++failed;
    if (AInfo.Exception) std::fprintf(stderr, "  task %d: %s\n", AInfo.TaskIndex, AInfo.ExceptionMsg.c_str());
  };
  for (int i = 0; i < AFiles; ++i) {
    engine::TInputOptions input;
    const int task = converter.AddTask(AFile, &input);
    engine::TOutputOptions output;
    const std::string name = AOutDir + "/out" + std::to_string(i) + fields->FileExt;
    app::FillOutputOptions(*fields, name, output);
    if (task < 0 || !converter.SetOutputFile(task, name, &output)) {
      std::fprintf(stderr, "  setup: %s\n", converter.LastErrMsg().c_str());
      ++failed;
    }
  }
  bench::gLibraryNs = 0;
  bench::gWorkerThreadNs = 0;
  const int64_t processCpu0 = bench::ProcessCpuNs();
  const int64_t mainCpu0 = bench::ThreadCpuNs();
  converter.Start(AJobs);
  while (!base::MainThread::waitUntil([&] { return ended.load(); }, std::chrono::hours(1))) {
  }
  converter.ClearTasks();  // joins the workers, whose accounts close at their exit
  const int64_t mainCpu = bench::ThreadCpuNs() - mainCpu0;
  const int64_t runCpu = bench::ProcessCpuNs() - processCpu0 - mainCpu;
  const int64_t own = bench::gWorkerThreadNs - bench::gLibraryNs;
  figures.ownShare = runCpu > 0 ? static_cast<double>(own) / static_cast<double>(runCpu) : 0;
  figures.failed = failed;
  return figures;
}

int ChildMain(char** argv) {
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  media::FFLogger().SetLogLevel(media::TLogLevel::llError);
  bench::InstallTimers();
  const OwnFigures f = RunCase(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                               std::atoi(argv[6]), argv[7]);
  std::printf("%f %d\n", f.ownShare, f.failed);
  return f.failed ? 1 : 0;
}

// ---- The parent: the table --------------------------------------------------------------------------

struct Row {
  std::vector<double> walls;  // seconds, one per repeat
  double peakMB = 0;          // the largest of the repeats
  double cpu = 0;             // CPU seconds of the last repeat
  double ownShare = -1;       // the largest of the repeats; -1 for the reference
  double others = 0;          // the most cores other processes took during a repeat
  bool failed = false;

  double Median() const {
    std::vector<double> sorted = walls;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  // Largest minus smallest over the median: how noisy the repeats were.
  double Spread() const {
    if (walls.size() < 2) return 0;
    const auto [low, high] = std::minmax_element(walls.begin(), walls.end());
    return (*high - *low) / Median();
  }
};

void Account(Row& ARow, const bench::TChildRun& ARun) {
  ARow.failed = ARow.failed || !ARun.ok;
  ARow.walls.push_back(ARun.wall);
  ARow.peakMB = std::max(ARow.peakMB, ARun.peakMB);
  ARow.cpu = ARun.cpu;
  ARow.others = std::max(ARow.others, ARun.others);
  double own = 0;
  int failed = 0;
  if (ARun.ok && std::sscanf(ARun.output.c_str(), "%lf %d", &own, &failed) == 2)
    ARow.ownShare = std::max(ARow.ownShare, own);
}

void PrintRow(const char* APreset, const char* AClip, const char* ARun, const Row& ARow, double AContent) {
  const double wall = ARow.Median();
  std::printf("%-6s %-6s %-17s %7.2fx %8.2f %6.1f%% %8.0f %7.1f %6.2f %6.2f ", APreset, AClip, ARun,
              wall > 0 ? AContent / wall : 0, wall, ARow.Spread() * 100, ARow.peakMB, ARow.cpu,
              wall > 0 ? ARow.cpu / wall : 0, ARow.others);
  if (ARow.ownShare >= 0)
    std::printf("%7.2f%%", ARow.ownShare * 100);
  else
    std::printf("%8s", "-");
  std::printf("%s\n", ARow.failed ? "  FAILED" : "");
  std::fflush(stdout);
}

const char* Verdict(bool AHolds) { return AHolds ? "holds" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  media::SetupFloatingPoint();
  base::MainThread::bindCurrentThread();
  if (argc == 8 && !std::strcmp(argv[1], "--child")) return ChildMain(argv);
  double seconds = 30;
  int repeat = 1;
  int quietWait = 120;
  std::vector<int> presets;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--preset") && i + 1 < argc)
      presets.push_back(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--quiet-wait") && i + 1 < argc)
      quietWait = std::max(0, std::atoi(argv[++i]));
  }
  if (presets.empty()) presets = {302, 101};
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string reference = bench::FindProgram("ffmpeg");
  if (reference.empty()) std::printf("ffmpeg is not on the PATH: the reference rows are left out\n");
  std::printf(
      "%d core(s); median of %d run(s); spread = (slowest - fastest) / median; CPU s, cores: the last "
      "run's;\n"
      "others: the most cores other processes kept busy during a run (each run first waits up to %d s\n"
      "for a quiet machine)\n",
      static_cast<int>(engine::MachineCores()), repeat, quietWait);
  auto measure = [&](const std::vector<std::string>& AArgs) {
    bench::WaitForQuiet(std::chrono::seconds(quietWait));
    return bench::RunChild(AArgs);
  };

  struct Clip {
    const char* label;
    int width, height;
  } clips[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}};
  std::printf("%-6s %-6s %-17s %8s %8s %7s %8s %7s %6s %6s %8s\n", "preset", "clip", "run", "speed", "wall s",
              "spread", "peak MB", "CPU s", "cores", "others", "own CPU");
  const std::string outRoot = fixtures::FixtureDir() + "/bench_out";
  for (const Clip& clip : clips) {
    const std::string name =
        std::string("bench_") + clip.label + "_" + std::to_string(static_cast<int>(seconds)) + "s.mkv";
    const std::string file = fixtures::MakeClip({.name = name,
                                                 .width = clip.width,
                                                 .height = clip.height,
                                                 .seconds = seconds,
                                                 .video_bitrate = clip.width * clip.height * 4});
    for (int preset : presets) {
      const auto fields = app::WorkingFieldsForPreset(preset);
      if (!fields) continue;
      const std::string key = std::to_string(preset);
      const std::string oursDir = outRoot + "/ours";
      const std::string refDir = outRoot + "/reference";
      const std::string refOut = refDir + "/out0" + fields->FileExt;
      engine::TOutputOptions record;
      app::FillOutputOptions(*fields, refOut, record);
      auto ours = [&](int AFiles, int AJobs, int AThreads) {
        return measure({self, "--child", key, file, std::to_string(AFiles), std::to_string(AJobs),
                        std::to_string(AThreads), oursDir});
      };

      Row ref, single, singleThread, batch;
      std::string x264Difference = "-";
      for (int r = 0; r < repeat; ++r) {
        if (!reference.empty()) {
          std::filesystem::remove_all(refDir);
          std::filesystem::create_directories(refDir);
          Account(ref, measure(bench::ReferenceArgs(reference, record, file, refOut)));
        }
        Account(single, ours(1, 1, 0));
        if (r == 0 && !reference.empty())
          x264Difference = bench::X264SettingsDifference(oursDir + "/out0" + fields->FileExt, refOut);
        Account(singleThread, ours(1, 1, 1));
        Account(batch, ours(4, 2, 0));
      }
      if (!reference.empty()) PrintRow(key.c_str(), clip.label, "ffmpeg, 1 job", ref, seconds);
      PrintRow(key.c_str(), clip.label, "1 job", single, seconds);
      PrintRow(key.c_str(), clip.label, "1 job, 1 thread", singleThread, seconds);
      PrintRow(key.c_str(), clip.label, "4 files/2 jobs", batch, 4 * seconds);

      const double throughput = (4 / batch.Median()) / (1 / singleThread.Median());
      const double own = std::max({single.ownShare, singleThread.ownShare, batch.ownShare});
      std::printf("       -> ");
      if (!reference.empty()) {
        const double wallRatio = single.Median() / ref.Median();
        const double peakRatio = single.peakMB / ref.peakMB;
        std::printf("wall %.2fx ffmpeg's (<= 1.05 %s); peak %.2fx (<= 1 %s); ", wallRatio,
                    Verdict(wallRatio <= 1.05), peakRatio, Verdict(peakRatio <= 1.0));
      }
      std::printf("4 files/2 jobs %.2fx of 1 job at 1 thread (>= 1.8 %s); own CPU <= %.2f%% (<= 3%% %s)\n",
                  throughput, Verdict(throughput >= 1.8), own * 100, Verdict(own <= 0.03));
      if (record.VideoCodec == "libx264")
        std::printf("       -> x264 settings against ffmpeg's, thread counts aside: %s\n",
                    x264Difference.empty() ? "the same" : x264Difference.c_str());
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(outRoot);
  return 0;
}
