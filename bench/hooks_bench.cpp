// What the hooks cost a conversion: the same conversion plain, with the live preview on (a window stand-in
// that, like the desktop one, copies each picture in the main thread while the worker waits), with the
// preview bitmap handler, and with a frame hook that leaves the pictures alone.
//
//   bench_hooks_bench [--seconds N] [--rounds R]     defaults: a 20 s 640x360 clip, 5 rounds
// The cases run in turn, round after round, each round starting one case later, so that a change in the
// machine's load or a case's place in the round touches them alike.
// Each figure is the median over the rounds of the process's CPU time (the libraries' threads and the
// main thread's hand-overs included) and of the wall time.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/main_thread.h"
#include "engine/converter/media_converter.h"
#include "engine/converter/previewer.h"
#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The hooks' own work on a picture is making it the frame's own (a copy while the decoder still holds
// it): that call is timed, so its share stands out of the run-to-run noise of whole conversions.
std::atomic<int64_t> gCopyCalls{0};
std::atomic<int64_t> gCopyNs{0};
decltype(av::av_frame_make_writable) gMakeWritable = nullptr;
int TimedMakeWritable(AVFrame* AFrame) {
  if (AFrame->width <= 0) return gMakeWritable(AFrame);  // sound frames of the audio path
  const double start = ThreadCpuSeconds();
  const int result = gMakeWritable(AFrame);
  gCopyNs += static_cast<int64_t>((ThreadCpuSeconds() - start) * 1e9);
  ++gCopyCalls;
  return result;
}

// Stands in for the desktop's window: each picture is copied in the main thread, as a paint would.
class TCopyingPreviewer : public engine::TPreviewer {
 public:
  bool PaintFrame(const engine::TBitmap24& ABitmap, int, int64_t) override {
    base::MainThread::invokeAndWait([&] { copy_ = ABitmap.Pixels; });
    ++paints;
    return true;
  }
  static inline int paints = 0;

 private:
  std::vector<uint8_t> copy_;
};

struct TCase {
  const char* name;
  bool preview;
  bool previewBitmap;
  std::string extOptions;
};

struct TFigures {
  std::vector<double> cpu, wall;
};

// One conversion; false when it failed.
bool Run(const TCase& ACase, const std::string& AInput, const std::string& AOutput, TFigures& AFigures) {
  engine::TMediaConverter converter;
  converter.SetPreviewerFactory([] { return std::make_unique<TCopyingPreviewer>(); });
  converter.SetPreview(ACase.preview);
  converter.SetPreviewBitmap(ACase.previewBitmap);
  std::vector<uint8_t> copy;
  converter.OnPreviewBitmap = [&](void*, const engine::TPreviewInfo& AInfo) { copy = AInfo.Bitmap->Pixels; };
  bool ended = false, ok = false;
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex >= 0) ok = AInfo.Finished && !AInfo.Exception;
    if (AInfo.TaskIndex < 0) ended = true;
    if (AInfo.Exception) std::fprintf(stderr, "%s: %s\n", ACase.name, AInfo.ExceptionMsg.c_str());
  };
  engine::TInputOptions input;
  if (converter.AddTask(AInput, &input) < 0) return false;
  engine::TOutputOptions output;
  output.VideoCodec = "mpeg4";
  output.AudioCodec = "aac";
  output.ExtOptions = ACase.extOptions;
  if (!converter.SetOutputFile(0, AOutput, &output)) {
    std::fprintf(stderr, "%s: %s\n", ACase.name, converter.LastErrMsg().c_str());
    return false;
  }
  const double cpu = ProcessCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  converter.Start(1);
  base::MainThread::waitUntil([&] { return ended; }, std::chrono::hours(1));
  AFigures.cpu.push_back(ProcessCpuSeconds() - cpu);
  AFigures.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
  return ok;
}

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  base::MainThread::bindCurrentThread();
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  media::FFLogger().SetLogLevel(media::TLogLevel::llError);
  gMakeWritable = av::av_frame_make_writable;
  av::av_frame_make_writable = TimedMakeWritable;
  const std::string input =
      fixtures::MakeClip({.name = "bench_hooks_" + std::to_string(static_cast<int>(seconds)) + ".avi",
                          .width = 640,
                          .height = 360,
                          .seconds = seconds,
                          .video_bitrate = 1500000});
  const std::string output = fixtures::FixtureDir() + "/bench_hooks_out.avi";
  const std::vector<TCase> cases = {
      {"plain", false, false, ""},
      {"Preview (window)", true, false, ""},
      {"PreviewBitmap", false, true, ""},
      // The example hook with an empty box: Process returns at once.
      {"pass-through vhook", false, false, std::string("vhook=") + VORNEL_BOX_HOOK + " -w 0 -h 0"},
  };
  std::vector<TFigures> figures(cases.size());
  const size_t hooked = cases.size() - 1;
  double hookedCpu = 0;
  Run(cases[0], input, output, figures[0]);  // warms the caches and the allocator; not counted
  figures[0] = TFigures();
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < cases.size(); ++i) {
      const size_t c = (i + static_cast<size_t>(r)) % cases.size();  // each case in each place in turn
      if (!Run(cases[c], input, output, figures[c])) return 1;
      if (c == hooked) hookedCpu += figures[c].cpu.back();
    }

  std::printf("hooks bench: %gs 640x360 25 fps MPEG-4 + MP3 -> MPEG-4 + AAC, median of %d rounds\n", seconds,
              rounds);
  std::printf("%-20s %10s %10s %12s %12s\n", "case", "cpu s", "wall s", "cpu vs plain", "wall vs plain");
  const double cpu0 = Median(figures[0].cpu), wall0 = Median(figures[0].wall);
  for (size_t c = 0; c < cases.size(); ++c) {
    const double cpu = Median(figures[c].cpu), wall = Median(figures[c].wall);
    std::printf("%-20s %10.3f %10.3f %+11.1f%% %+11.1f%%\n", cases[c].name, cpu, wall, (cpu / cpu0 - 1) * 100,
                (wall / wall0 - 1) * 100);
  }
  std::printf("preview windows painted %d pictures in all\n", TCopyingPreviewer::paints);
  // Only the hooked case makes pictures writable; the audio path's calls are not counted.
  std::printf(
      "pass-through vhook: %lld pictures made the frame's own, %.1f us each, %.2f%% of its CPU time\n",
      static_cast<long long>(gCopyCalls.load()), gCopyCalls ? gCopyNs / 1e3 / gCopyCalls : 0.0,
      hookedCpu > 0 ? gCopyNs / 1e9 / hookedCpu * 100 : 0.0);
  return 0;
}
