// vornel-cli convert --option "vhook=..." reaches the engine's hook chain like any other option.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/engine_clips.h"
#include "fixtures/hook_clips.h"
#include "fixtures/media_fixtures.h"
#include "support/cli_runner.h"
#include "support/media_libraries.h"

namespace {

using TResult = testsupport::TCliResult;

// Runs the program's convert command with AArgs through the shared runner, which returns the exit
// status and the captured output.
TResult RunCli(const std::vector<std::string>& AArgs) {
  return testsupport::RunCliCommand(VORNEL_CLI, "convert", AArgs);
}

// rfind(APrefix, 0) == 0 tests whether a line starts with APrefix. A log that does not exist
// yields 0.
int CountLinesStarting(const std::string& APath, const std::string& APrefix) {
  std::ifstream in(APath);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.rfind(APrefix, 0) == 0;
  return count;
}

// The first case loads a hook that logs to box.log: it configures once with its full argument
// string, processes each picture of the clip, and releases once. The second case names a hook with
// no process function: the job fails with status 1, the message names the hook, and the log stays
// empty.
TEST(CliVhook, TheOptionLoadsTheHookOrFailsTheJobWithItsMessage) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip = fixtures::HookClip(160, 120);
  const int64_t pictures = fixtures::ProbeMedia(clip, true).video_frames;
  const std::string dir = fixtures::FreshOutputDir("cli_vhook");
  const std::string log = dir + "/box.log";
  struct Case {
    std::string hook;
    int status;
    std::string said;     // part of the program's output
    std::string notSaid;  // never in it
    int processed;        // pictures the hook saw
  } cases[] = {
      {std::string(VORNEL_BOX_HOOK) + " -log " + log, 0, " done", "failed", static_cast<int>(pictures)},
      {std::string(VORNEL_HOOK_WITHOUT_PROCESS), 1,
       "Failed to add video hook function: " VORNEL_HOOK_WITHOUT_PROCESS, " done", 0},
  };
  for (const Case& c : cases) {
    // Deleting the log first makes every count come from this case alone.
    std::remove(log.c_str());
    const TResult run =
        RunCli({"--preset", "100", "--overwrite", "--out", dir, "--option", "vhook=" + c.hook, clip});
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(c.notSaid), std::string::npos) << run.output;
    // The configure line carries the whole hook string, arguments included, so the first case's
    // prefix contains " -log <path>".
    EXPECT_EQ(CountLinesStarting(log, "configure " + c.hook), c.processed ? 1 : 0) << c.hook;
    EXPECT_EQ(CountLinesStarting(log, "process "), c.processed) << c.hook;
    EXPECT_EQ(CountLinesStarting(log, "release"), c.processed ? 1 : 0) << c.hook;
  }
}

}  // namespace
