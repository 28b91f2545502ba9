// SIGINT, SIGTERM and SIGHUP stop convert and snapshot like the stop button: valid outputs, nothing left at
// 0 bytes, exit status 128 + the signal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "fixtures/engine_clips.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

TEST(StopSignalsTest, ConvertFinishesItsOutputsOffAndSaysItWasStopped) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip = robust::LongClip();
  for (const int signal : kSignals) {
    SCOPED_TRACE(strsignal(signal));
    const std::string dir = robust::OutputFolder("signals_convert");
    // One job at a time: the second file never starts.
    const robust::TRun run =
        robust::RunCli({"convert", "--preset", "101", "--jobs", "1", "--out", dir, clip, clip}, 60,
                       {.signal = signal, .afterFile = dir + "/robust_long.mp4.part", .delayMs = 300});
    ASSERT_FALSE(run.timedOut) << robust::Said(run);
    EXPECT_EQ(run.status, 128 + signal) << robust::Said(run);
    const auto files = robust::FilesIn(dir);
    EXPECT_EQ(files.size(), 1u) << robust::Said(run);
    for (const std::string& name : files) {
      SCOPED_TRACE(name);
      EXPECT_GT(robust::fs::file_size(dir + "/" + name), 0u);
      EXPECT_NO_THROW(fixtures::ProbeMedia(dir + "/" + name)) << robust::Said(run);
    }
    EXPECT_NE(run.out.find("not started"), std::string::npos) << robust::Said(run);
  }
}

// With --overwrite an older file sits under the waiting job's name: the stop leaves it as it was, and the
// job is reported as never started, not as stopped.
TEST(StopSignalsTest, AWaitingJobOverAnOlderFileIsReportedNotStarted) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string dir = robust::OutputFolder("signals_overwrite");
  const std::string second = dir + "/../signals_second.mp4";
  robust::fs::copy_file(robust::LongClip(), second, robust::fs::copy_options::overwrite_existing);
  const std::string older = dir + "/signals_second.mp4";
  { std::ofstream(older) << "an older file"; }
  const robust::TRun run = robust::RunCli(
      {"convert", "--preset", "101", "--jobs", "1", "--overwrite", "--out", dir, robust::LongClip(), second},
      60, {.signal = SIGINT, .afterFile = dir + "/robust_long.mp4.part", .delayMs = 300});
  ASSERT_FALSE(run.timedOut) << robust::Said(run);
  EXPECT_EQ(run.status, 128 + SIGINT) << robust::Said(run);
  EXPECT_NE(run.out.find("signals_second.mp4: not started"), std::string::npos) << robust::Said(run);
  std::ifstream in(older);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older file");
}

// With --overwrite a complete file sits under the output's name: a stop may not replace it with the part
// converted so far. The old file stays, the partial output is kept under its unfinished name, and the
// summary says where.
TEST(StopSignalsTest, AStopNeverReplacesTheFileItWouldOverwrite) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string dir = robust::OutputFolder("signals_keep_old");
  const std::string older = dir + "/robust_long.mp4";
  const std::string aside = dir + "/robust_long（未完成）.mp4";
  robust::WriteAll(older, "a complete older file");
  const robust::TRun run =
      robust::RunCli({"convert", "--preset", "101", "--overwrite", "--out", dir, robust::LongClip()}, 60,
                     {.signal = SIGINT, .afterFile = older + ".part", .delayMs = 300});
  ASSERT_FALSE(run.timedOut) << robust::Said(run);
  EXPECT_EQ(run.status, 128 + SIGINT) << robust::Said(run);
  EXPECT_TRUE(robust::ReadAll(older) == "a complete older file") << "the older file was replaced";
  const fixtures::ProbedMedia partial = fixtures::ProbeMedia(aside);
  EXPECT_EQ(partial.video_streams, 1);
  EXPECT_LT(partial.duration, robust::kLongClipSeconds - 1);
  EXPECT_NE(run.out.find("stopped -> " + aside + " (unfinished; " + older + " is not written)"),
            std::string::npos)
      << robust::Said(run);
  EXPECT_FALSE(robust::fs::exists(older + ".part"));
}

// A second signal while the stopped outputs are finished off (flush, sync, rename) lets that finish: the
// output takes its name and the summary still reaches standard output.
TEST(StopSignalsTest, ASecondSignalWhileFinishingOffLetsItFinish) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string dir = robust::OutputFolder("signals_second");
    const robust::TRun run =
        robust::RunCli({"convert", "--preset", "101", "--out", dir, robust::LongClip()}, 60,
                       {.signal = signal,
                        .afterFile = dir + "/robust_long.mp4.part",
                        .delayMs = 300,
                        .second = signal,
                        .secondAfter = "Stopping..."});
    ASSERT_FALSE(run.timedOut) << robust::Said(run);
    EXPECT_EQ(run.killedBy, 0) << robust::Said(run);
    EXPECT_EQ(run.status, 128 + signal) << robust::Said(run);
    // Kept under a name that says it is unfinished; the finished name stays free.
    const std::string output = dir + "/robust_long（未完成）.mp4";
    EXPECT_NE(run.out.find("stopped -> " + output), std::string::npos) << robust::Said(run);
    EXPECT_EQ(robust::FilesIn(dir), std::vector<std::string>{"robust_long（未完成）.mp4"})
        << robust::Said(run);
    EXPECT_NO_THROW(fixtures::ProbeMedia(output)) << robust::Said(run);
  }
}

TEST(StopSignalsTest, SnapshotOfAnInputThatNeverDeliversEndsOnTheSignal) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const std::string dir = robust::OutputFolder("signals_snapshot");
  const std::string fifo = dir + "/../signals_silent_pipe";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal : kSignals) {
    // The exact picture, and the player's key frame with --keyframe.
    const bool keyframe = signal != kSignals[0];
    SCOPED_TRACE(std::string(strsignal(signal)) + (keyframe ? " --keyframe" : ""));
    std::vector<std::string> args = {"snapshot", "--out", dir, "pipe:0"};
    if (keyframe) args.insert(args.begin() + 1, "--keyframe");
    // Standard input is a pipe nobody writes to: the open reads for ever.
    const robust::TRun run = robust::RunCli(args, 20, {.signal = signal, .delayMs = 500}, fifo);
    ASSERT_FALSE(run.timedOut) << robust::Said(run);
    EXPECT_EQ(run.status, 128 + signal) << robust::Said(run);
    EXPECT_NE(run.err.find("stopped"), std::string::npos) << robust::Said(run);
    EXPECT_TRUE(robust::FilesIn(dir).empty()) << robust::Said(run);
  }
}

}  // namespace
