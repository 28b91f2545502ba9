// vornel-cli convert, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/converter/converter_clips.h"
#include "engine/converter/x264_settings.h"
#include "media/codec.h"
#include "support/cli_runner.h"
#include "support/media_libraries.h"

namespace {

using TResult = testsupport::TCliResult;

TResult RunCli(const std::vector<std::string>& AArgs) {
  return testsupport::RunCliCommand(VORNEL_CLI, "convert", AArgs);
}

class CliConvertTest : public testsupport::ConverterLibrariesTest {};

TEST_F(CliConvertTest, ConvertsEveryUsableFileAndFailsForTheRest) {
  const std::string dir = convtest::OutputFolder("cli_batch");
  const std::string clip = convtest::ShortClip();
  const std::string notMedia = convtest::NotMediaFile();
  const TResult run = RunCli({"--preset", "100", "--jobs", "2", "--out", dir, clip, notMedia, clip});
  EXPECT_EQ(run.status, 1) << run.output;  // one job failed
  EXPECT_NE(run.output.find("failed"), std::string::npos) << run.output;
  // The same input twice: the second output steps around the first (rename is the default).
  for (const char* name : {"/converter_short.avi", "/converter_short_1.avi"}) {
    const auto facts = convtest::ProbeOutput(dir + name);
    EXPECT_TRUE(facts.Readable) << name << "\n" << run.output;
    EXPECT_EQ(facts.Streams, 2) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/converter_not_media.avi"));
}

TEST_F(CliConvertTest, OutputsAreNamedWithThePresetsOwnExtension) {
  // Presets whose container name and file extension differ: discs write .mpg, RealAudio .ra, WMV .wmv.
  const struct {
    const char* preset;
    const char* name;
  } cases[] = {{"111", "converter_short.mpg"}, {"1408", "converter_short.mpg"},
               {"206", "converter_short.ra"},  {"306", "converter_short.wmv"},
               {"114", "converter_short.rm"},  {"1202", "converter_short.flv"}};
  for (const auto& c : cases) {
    const std::string dir = convtest::OutputFolder(std::string("cli_names_") + c.preset);
    const TResult run = RunCli({"--preset", c.preset, "--out", dir, convtest::ShortClip()});
    EXPECT_EQ(run.status, 0) << c.preset << "\n" << run.output;
    EXPECT_TRUE(convtest::ProbeOutput(dir + "/" + c.name).Readable) << c.preset << "\n" << run.output;
  }
}

TEST_F(CliConvertTest, OverwriteKeepsOneNameAndOptionsReachTheOutput) {
  const std::string dir = convtest::OutputFolder("cli_overwrite");
  const std::string clip = convtest::ShortClip();
  // Audio only (preset 200, MP3), cut to half a second by an extra output option.
  const TResult run =
      RunCli({"--preset", "200", "--overwrite", "--option", "t=0.5", "--out", dir, clip, clip});
  EXPECT_EQ(run.status, 0) << run.output;
  const auto facts = convtest::ProbeOutput(dir + "/converter_short.mp3");
  EXPECT_TRUE(facts.Readable) << run.output;
  EXPECT_EQ(facts.Streams, 1);
  EXPECT_NEAR(facts.Seconds, 0.5, 0.15);
  EXPECT_FALSE(std::filesystem::exists(dir + "/converter_short_1.mp3"));
}

TEST_F(CliConvertTest, ChooserPositionsPickTheParameters) {
  const std::string dir = convtest::OutputFolder("cli_choosers");
  // Preset 100 with the second frame-size entry (a fixed size instead of the source's).
  const TResult run = RunCli({"--preset", "100", "--size", "1", "--out", dir, convtest::ShortClip()});
  ASSERT_EQ(run.status, 0) << run.output;
  AVFormatContext* ctx = nullptr;
  ASSERT_EQ(media::OpenInput(&ctx, dir + "/converter_short.avi", nullptr, nullptr), 0);
  ASSERT_GE(media::FindStreamInfo(ctx), 0);
  int width = 0;
  for (unsigned i = 0; i < ctx->nb_streams; ++i)
    if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) width = ctx->streams[i]->codecpar->width;
  media::CloseInput(&ctx);
  EXPECT_NE(width, 160) << run.output;  // the clip's own width would mean the chooser was ignored
  EXPECT_GT(width, 0);
}

TEST_F(CliConvertTest, ThreadsSetTheEncodersThreads) {
  // Preset 302 encodes with libx264, which records the threads it ran with in the stream.
  for (const char* threads : {"1", "3"}) {
    const std::string dir = convtest::OutputFolder(std::string("cli_threads_") + threads);
    const TResult run =
        RunCli({"--preset", "302", "--threads", threads, "--out", dir, convtest::ShortClip()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(convtest::X264Setting(dir + "/converter_short.mp4", "threads"), std::atoi(threads))
        << run.output;
  }
}

TEST_F(CliConvertTest, WordsAfterTwoDashesAreFilesEvenWithADash) {
  const std::string dir = convtest::OutputFolder("cli_dashes");
  std::filesystem::copy_file(convtest::ShortClip(), dir + "/-dash.avi");
  const std::string command = "cd " + testsupport::ShellQuote(dir) + " && " +
                              testsupport::ShellQuote(VORNEL_CLI) +
                              " convert --preset 100 --out out -- -dash.avi --out 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);  // "--out" after "--" is a file, and there is none of that name
  EXPECT_TRUE(convtest::ProbeOutput(dir + "/out/-dash.avi").Readable);
}

TEST_F(CliConvertTest, BadCommandLinesAreUsageErrors) {
  const std::string clip = convtest::ShortClip();
  const std::vector<std::vector<std::string>> cases = {
      {clip},                                      // no preset
      {"--preset", "100"},                         // no files
      {"--preset", "99999", clip},                 // no such preset
      {"--preset", "100", "--size", "999", clip},  // position outside the list
      {"--preset", "100", "--jobs", "20", clip},
      {"--preset", "100", "--threads", "17", clip},
      {"--preset", "100", "--threads", "-1", clip},
      {"--preset", "100", "--option", "novalue", clip},
      {"--preset", "abc", clip},
      {"--preset", "100", "--bogus", "1", clip},
  };
  for (const auto& args : cases) {
    const TResult run = RunCli(args);
    EXPECT_EQ(run.status, 2) << args.front() << " ... " << args.back() << "\n" << run.output;
    EXPECT_NE(run.output.find("vornel-cli: "), std::string::npos) << run.output;
  }
}

}  // namespace
