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
#include "support/media_libraries.h"

namespace {

// The status stays -1 when popen fails or the child did not exit normally; otherwise it holds the
// exit code.
struct TResult {
  int status = -1;
  std::string output;
};

// Wraps the text in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& AText) {
  std::string quoted = "'";
  for (char c : AText) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TResult RunCli(const std::vector<std::string>& AArgs) {
  std::string command = Quote(VORNEL_CLI) + " convert";
  for (const std::string& arg : AArgs) command += " " + Quote(arg);
  // stderr is merged into the pipe, so error messages can be found in the captured output.
  command += " 2>&1";
  TResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

int CountLinesStarting(const std::string& APath, const std::string& APrefix) {
  std::ifstream in(APath);
  int count = 0;
  // rfind(prefix, 0) == 0 tests for a prefix at the start of the line. A missing file reads as
  // zero lines, so the count is 0.
  for (std::string line; std::getline(in, line);) count += line.rfind(APrefix, 0) == 0;
  return count;
}

// The box hook, given a log path, should write one configure line carrying its full argument
// string, one process line per picture and one release line. A hook library without a process
// function should fail the job with exit status 1 and its message, and leave no log.
TEST(CliVhook, TheOptionLoadsTheHookOrFailsTheJobWithItsMessage) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip = fixtures::HookClip(160, 120);
  const int64_t pictures = fixtures::ProbeMedia(clip, true).video_frames;
  const std::string dir = fixtures::FreshOutputDir("cli_vhook");
  const std::string log = dir + "/box.log";
  struct Case {
    std::string hook;
    int status;
    std::string said;  // part of the program's output
    int processed;     // pictures the hook saw
  } cases[] = {
      {std::string(VORNEL_BOX_HOOK) + " -log " + log, 0, "", static_cast<int>(pictures)},
      {std::string(VORNEL_HOOK_WITHOUT_PROCESS), 1,
       "Failed to add video hook function: " VORNEL_HOOK_WITHOUT_PROCESS, 0},
  };
  for (const Case& c : cases) {
    // The log is removed first so the counts reflect only this run; for the failing hook, all of
    // them must be 0.
    std::remove(log.c_str());
    const TResult run =
        RunCli({"--preset", "100", "--overwrite", "--out", dir, "--option", "vhook=" + c.hook, clip});
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(CountLinesStarting(log, "configure " + c.hook), c.processed ? 1 : 0) << c.hook;
    EXPECT_EQ(CountLinesStarting(log, "process "), c.processed) << c.hook;
    EXPECT_EQ(CountLinesStarting(log, "release"), c.processed ? 1 : 0) << c.hook;
  }
}

}  // namespace
