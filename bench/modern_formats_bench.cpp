// The modern formats side by side with the FFmpeg command-line program at the same settings: H.265 in
// MP4, AV1 in MKV, VP9 in WebM (each at its middle quality level) and a container change of a long
// clip. Wall time and peak memory of each, measured alike in child processes; and the cost of choosing
// the graphics card's encoder for a task.
//
//   bench_modern_formats_bench [--seconds N] [--long-minutes M] [--quiet-wait S]
//   defaults: 5 s 640x360 clips for the encoders, a 10-minute 1080p clip for the container change
//   (made once from a 10 s clip, cached with the fixtures), up to 30 s waiting for a quiet machine.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/job_batch.h"
#include "base/main_thread.h"
#include "child_process.h"
#include "engine/converter/media_converter.h"
#include "engine/ffmpeg/hardware/hw_select.h"
#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/av_handles.h"
#include "media/codec.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"

namespace {

namespace fs = std::filesystem;

// One case: a preset's output record, built as vornel-cli builds it (at the preset's own choices, no
// graphics card), and the program's arguments for the same conversion.
struct Case {
  const char* name;
  int presetKey;
  const char* ext;
  bool longClip;
  engine::TOutputOptions record;
  std::vector<std::string> reference;  // between "-i input" and the output name
};

// Builds a batch job for a placeholder input "input" and asks it for the output record written to
// "output", so the record carries the preset's own choices. Any failure ends the whole process
// with the error on stderr, in the parent and in a child alike.
engine::TOutputOptions PresetRecord(int AKey) {
  std::string error;
  const auto job = app::MakeBatchJob("input", AKey, app::kDefaultPositions, ".", true, error);
  const auto record = job ? app::BatchJobOutputRecord(*job, "output", false, error) : std::nullopt;
  if (!record) {
    std::fprintf(stderr, "preset %d: %s\n", AKey, error.c_str());
    std::exit(1);
  }
  return *record;
}

// Both the parent and each child build this list, and a child picks its case by index. The order
// here is therefore the contract between them: reordering changes which conversion a child runs.
std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"H.265 MP4", 2901, ".mp4", false, {}, {}},
      {"AV1 MKV", 2904, ".mkv", false, {}, {}},
      {"VP9 WebM", 2906, ".webm", false, {}, {}},
      {"copy to MKV", 2908, ".mkv", true, {}, {}},
  };
  // Records must be filled before the lambda below reads them, because the ffmpeg quality value
  // comes from the preset's own VideoQuality.
  for (Case& c : cases) c.record = PresetRecord(c.presetKey);
  // With a preset quality of 28, crf(0) gives "28", so ffmpeg runs at the same level as our
  // engine.
  const auto crf = [&](size_t AIndex) { return std::to_string(cases[AIndex].record.VideoQuality); };
  cases[0].reference = {"-c:v",   "libx265", "-crf",     crf(0),    "-preset",   "medium",
                        "-tag:v", "hvc1",    "-pix_fmt", "yuv420p", "-c:a",      "aac",
                        "-ac",    "2",       "-b:a",     "128k",    "-movflags", "+faststart"};
  cases[1].reference = {"-map", "0",    "-c:v",    "libsvtav1", "-crf", crf(1), "-preset",
                        "8",    "-c:a", "libopus", "-b:a",      "128k", "-ar",  "48000"};
  cases[2].reference = {"-c:v", "libvpx-vp9", "-crf", crf(2),      "-b:v", "0",    "-row-mt",
                        "1",    "-deadline",  "good", "-cpu-used", "4",    "-c:a", "libopus",
                        "-ac",  "2",          "-b:a", "128k",      "-ar",  "48000"};
  // Every stream is copied without re-encoding, matching the container change our engine makes
  // with its copy preset.
  cases[3].reference = {"-map", "0", "-c", "copy"};
  return cases;
}

// ---- The child: one conversion by our engine --------------------------------------------------------

int ChildMain(int ACase, const std::string& AInput, const std::string& AOutput) {
  // The child is a separate process, so it loads the converter libraries itself before converting.
  if (!media::Loader().Load(media::kConverterLibraries)) return 1;
  media::FFLogger().SetLogLevel(media::TLogLevel::llError);
  // A copy, because FileName is overwritten below for this run's output.
  Case c = Cases().at(static_cast<size_t>(ACase));
  engine::TMediaConverter converter;
  converter.SetCodecThreads(0);
  std::atomic<bool> ended{false};
  std::atomic<int> failed{0};
  // A negative TaskIndex marks the end of the whole run; any task that ends unfinished counts as a
  // failure.
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex < 0)
      ended = true;
    else if (!AInfo.Finished)
      ++failed;
    if (AInfo.Exception) std::fprintf(stderr, "  %s\n", AInfo.ExceptionMsg.c_str());
  };
  engine::TInputOptions input;
  // A negative task index means the input could not be added, and the check below reports it.
  const int task = converter.AddTask(AInput, &input);
  // The record was built for the placeholder name "output", so the real path replaces it here.
  c.record.FileName = AOutput;
  if (task < 0 || !converter.SetOutputFile(task, AOutput, &c.record)) {
    std::fprintf(stderr, "  setup: %s\n", converter.LastErrMsg().c_str());
    return 1;
  }
  converter.Start(1);
  // The empty body retries after each hour-long wait, so the child waits with no overall bound
  // until OnTerminate sets ended.
  while (!base::MainThread::waitUntil([&] { return ended.load(); }, std::chrono::hours(1))) {
  }
  converter.ClearTasks();
  // The exit status is what the parent's child run sees: 1 when any task did not finish.
  return failed ? 1 : 0;
}

// ---- Clips ------------------------------------------------------------------------------------------

// A long clip made by repeating a short one with shifted times: minutes of 1080p in seconds of work.
std::string LongClip(int AMinutes) {
  // A 10 s piece with a 50-frame GOP; its length must match the 10 s shift used for each round
  // below.
  const std::string piece = fixtures::MakeClip({.name = "bench_long_piece_1080p.mkv",
                                                .width = 1920,
                                                .height = 1080,
                                                .seconds = 10,
                                                .video_codec = "libx264",
                                                .video_bitrate = 6000000,
                                                .audio_codec = "aac",
                                                .gop_size = 50});
  // The minute count is part of the name, so clips of different lengths are cached side by side.
  const std::string target =
      (fs::path(piece).parent_path() / ("bench_long_1080p_" + std::to_string(AMinutes) + "min.mkv")).string();
  // A finished clip from an earlier run is reused as is.
  if (fs::exists(target)) return target;
  // Writing goes to a temporary name, renamed only after the trailer is written, so the target
  // name never holds a half-written clip.
  const std::string temp = target + ".part.mkv";
  AVFormatContext* out = nullptr;
  av::avformat_alloc_output_context2(&out, nullptr, nullptr, temp.c_str());
  // The guards free both contexts on every early return.
  const media::OutputContextPtr outGuard(out);
  AVFormatContext* in = nullptr;
  if (av::avformat_open_input(&in, piece.c_str(), nullptr, nullptr) < 0) return {};
  media::InputContextPtr inGuard(in);
  media::FindStreamInfo(in);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    AVStream* st = av::avformat_new_stream(out, nullptr);
    av::avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar);
    // A zero tag lets the Matroska muxer pick its own tag instead of keeping the input's.
    st->codecpar->codec_tag = 0;
    // The muxer may change this time base while writing the header, so packets are later rescaled
    // to the output stream's time base as it then stands.
    st->time_base = in->streams[i]->time_base;
  }
  av::avio_open2(&out->pb, temp.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
  if (av::avformat_write_header(out, nullptr) < 0) return {};
  const media::PacketPtr pkt(av::av_packet_alloc());
  // Each round appends one 10 s piece: 10 minutes gives 60 rounds, or 600 s of video.
  const int rounds = AMinutes * 6;
  for (int round = 0; round < rounds; ++round) {
    // Seeks back to the start of the piece before each round.
    av::avformat_seek_file(in, -1, INT64_MIN, 0, 0, 0);
    while (av::av_read_frame(in, pkt.get()) >= 0) {
      const AVRational tb = in->streams[pkt->stream_index]->time_base;
      // Round 3 in a 1/1000 time base shifts times by 30 s, which is 30000 ticks.
      const int64_t shift = av::av_rescale_q(int64_t{round} * 10 * AV_TIME_BASE, AV_TIME_BASE_Q, tb);
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += shift;
      av::av_packet_rescale_ts(pkt.get(), tb, out->streams[pkt->stream_index]->time_base);
      // The input's byte position means nothing in the output file.
      pkt->pos = -1;
      // av_interleaved_write_frame takes the packet's data and leaves the packet blank, so it can
      // be reused by the next read.
      av::av_interleaved_write_frame(out, pkt.get());
    }
  }
  av::av_write_trailer(out);
  av::avio_closep(&out->pb);
  fs::rename(temp, target);
  return target;
}

// ---- The cost of choosing the graphics card's encoder -----------------------------------------------

void HardwareSelectionCost() {
  // The probe is made once, outside the timed loop, so only the choice itself is timed.
  const engine::THardwareProbe probe = engine::SystemHardwareProbe();
  engine::THardwareSettings settings;
  settings.Width = 1920;
  settings.Height = 1080;
  settings.SoftwareQuality = 23;
  const int rounds = 200;
  std::string why;
  const auto start = std::chrono::steady_clock::now();
  // Alternates between the two software encoders; only the reason from the last choice is kept for
  // printing.
  for (int i = 0; i < rounds; ++i)
    why = engine::ChooseHardwareEncoder(i % 2 ? "libx265" : "libx264", settings, probe).Why;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The figure is the mean per choice: 200 rounds in 1200 ms give 6 ms, which holds against 50 ms.
  std::printf("hardware encoder choice: %.3f ms per task (< 50 ms %s) - %s\n", ms / rounds,
              ms / rounds < 50 ? "holds" : "MISSED", why.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  media::SetupFloatingPoint();
  base::MainThread::bindCurrentThread();
  // Child mode is recognised only with exactly four arguments after the program name, before any
  // option parsing.
  if (argc == 5 && !std::strcmp(argv[1], "--child")) return ChildMain(std::atoi(argv[2]), argv[3], argv[4]);
  double seconds = 5;
  int minutes = 10;
  int quietWait = 30;
  // A flag without a following value, or an unknown argument, is skipped.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    if (!std::strcmp(argv[i], "--long-minutes") && i + 1 < argc) minutes = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--quiet-wait") && i + 1 < argc) quietWait = std::atoi(argv[++i]);
  }
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "%s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  // This runs even when ffmpeg is absent, so the hardware cost is always reported.
  HardwareSelectionCost();
  const std::string reference = bench::FindProgram("ffmpeg");
  if (reference.empty()) {
    std::printf("ffmpeg is not on the PATH (apt-get install ffmpeg): nothing to compare with\n");
    return 0;
  }
  // The benchmark re-runs its own executable with --child, so our engine is measured in a process
  // of its own, just as ffmpeg is.
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string shortClip = fixtures::MakeClip({.name = "bench_modern_360p.mkv",
                                                    .width = 640,
                                                    .height = 360,
                                                    .seconds = seconds,
                                                    .video_bitrate = 3000000,
                                                    .audio_codec = "aac"});
  const std::string longClip = LongClip(minutes);
  const std::string outDir = fixtures::FixtureDir() + "/bench_modern_out";
  std::printf("%-12s %-8s %9s %9s %9s %9s %7s %7s\n", "case", "clip", "ours s", "ffmpeg s", "ours MB",
              "ffmpeg MB", "wall x", "peak x");
  const std::vector<Case> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string& input = c.longClip ? longClip : shortClip;
    // Each case starts from an empty output folder, so earlier outputs neither accumulate nor
    // affect the next case.
    fs::remove_all(outDir);
    fs::create_directories(outDir);
    std::vector<std::string> args = {reference, "-nostdin", "-hide_banner", "-loglevel",
                                     "error",   "-y",       "-i",           input};
    args.insert(args.end(), c.reference.begin(), c.reference.end());
    args.push_back(outDir + "/ref" + c.ext);
    // Both runs wait alike for a quiet machine; the result is not checked, so a busy machine only
    // delays the runs.
    bench::WaitForQuiet(std::chrono::seconds(quietWait));
    const bench::TChildRun ref = bench::RunChild(args);
    bench::WaitForQuiet(std::chrono::seconds(quietWait));
    const bench::TChildRun ours =
        bench::RunChild({self, "--child", std::to_string(i), input, outDir + "/ours" + std::string(c.ext)});
    // Ours over ffmpeg: 3.0 s against 4.0 s gives 0.75x, which holds. The ratio is 0 when ffmpeg
    // reports no time.
    const double wall = ref.wall > 0 ? ours.wall / ref.wall : 0;
    const double peak = ref.peakMB > 0 ? ours.peakMB / ref.peakMB : 0;
    std::printf("%-12s %-8s %9.2f %9.2f %9.0f %9.0f %6.2fx %6.2fx  wall %s, peak %s%s%s\n", c.name,
                c.longClip ? "1080p" : "360p", ours.wall, ref.wall, ours.peakMB, ref.peakMB, wall, peak,
                wall <= 1.0 ? "holds" : "MISSED", peak <= 1.0 ? "holds" : "MISSED", ours.ok ? "" : "  FAILED",
                ref.ok ? "" : "  (ffmpeg failed)");
    // The container change also has an absolute target of under 2 s on the long clip.
    if (c.longClip)
      std::printf("             container change of %d min 1080p: %.2f s (< 2 s %s)\n", minutes, ours.wall,
                  ours.wall < 2 ? "holds" : "MISSED");
    std::fflush(stdout);
  }
  // The outputs are removed; the generated clips stay cached with the fixtures.
  fs::remove_all(outDir);
  return 0;
}
