// vornel-cli with a conversion stuck inside an encoder call (held there on purpose through
// VORNEL_TEST_BLOCK_ENCODER, as damaged inputs held the AV1 encoder): the job fails after the stall limit
// and the others go on; a stop signal ends the program within 2 s though the call never returns. Either
// way the unfinished part file goes and nothing takes the output's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/engine_clips.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

// Sets an environment variable for the programs started while it lives.
class TScopedEnv {
 public:
  TScopedEnv(const char* AName, const std::string& AValue) : FName(AName) {
    ::setenv(AName, AValue.c_str(), 1);
  }
  ~TScopedEnv() { ::unsetenv(FName); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* FName;
};

// The file the held encoder call makes; removed first, so that its appearance tells of this run.
std::string HeldMarker(const std::string& AName) {
  const std::string held = robust::OutputFolder("stuck_markers") + "/" + AName;
  robust::fs::remove(held);
  return held;
}

size_t Count(const std::string& AText, const std::string& AWhat) {
  size_t n = 0;
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

struct TStuckCase {
  const char* name;
  std::vector<std::string> options;  // besides the preset and the folder
  int copies;                        // of the clip to convert: the first encoder call of the run is held
  int signal;                        // sent once the call is held; 0: none
  const char* said;                  // what the output says of the held job
  size_t finished;                   // the jobs that finish all the same
};

TEST(StuckConversionTest, TheRunEndsAndTheUnfinishedFileGoes) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const TStuckCase cases[] = {
      {"the stall limit",
       {"--stall-limit", "1"},
       1,
       0,
       "no progress for 1 s: stuck inside the media libraries",
       0},
      {"the stall limit, two at once",
       {"--stall-limit", "1", "--jobs", "2"},
       2,
       0,
       "no progress for 1 s: stuck inside the media libraries",
       1},
      {"SIGTERM", {}, 1, SIGTERM, "stopped while stuck inside the media libraries", 0},
      {"SIGINT, another job waiting", {"--jobs", "1"}, 2, SIGINT, "stopped while stuck inside the media", 0},
      {"SIGTERM, no stall limit",
       {"--stall-limit", "0"},
       1,
       SIGTERM,
       "stopped while stuck inside the media",
       0},
  };
  const std::string clip = robust::LongClip();
  for (const TStuckCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = robust::OutputFolder("stuck_conversion");
    std::vector<std::string> args = {"convert", "--preset", "101", "--out", dir};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (int i = 0; i < c.copies; ++i) args.push_back(clip);
    const std::string held = HeldMarker("convert");
    const TScopedEnv block("VORNEL_TEST_BLOCK_ENCODER", held);
    const robust::TRun run = robust::RunCli(args, 60, {.signal = c.signal, .afterFile = held});
    ASSERT_FALSE(run.timedOut) << robust::Said(run);
    EXPECT_TRUE(robust::fs::exists(held)) << "the conversion was never held";
    EXPECT_EQ(run.killedBy, 0) << robust::Said(run);
    EXPECT_EQ(run.status, 1) << "a job given up has failed: " << robust::Said(run);
    if (c.signal != 0) {
      EXPECT_LT(run.afterSignal, 2.0) << "the stop took too long: " << robust::Said(run);
    }
    // The summary's line of the held job, and no other job failed.
    EXPECT_NE(run.out.find(": failed (" + std::string(c.said)), std::string::npos) << robust::Said(run);
    EXPECT_EQ(Count(run.out, ": failed ("), 1u) << robust::Said(run);
    const auto files = robust::FilesIn(dir);
    EXPECT_EQ(files.size(), c.finished) << robust::Said(run);
    for (const std::string& name : files) {
      EXPECT_FALSE(name.ends_with(".part")) << name;
      EXPECT_NO_THROW(fixtures::ProbeMedia(dir + "/" + name)) << name;
    }
  }
}

// "batch status" shows the held job as running while the run is stuck, and as failed, with the reason,
// once a stop ended the run.
TEST(StuckConversionTest, BatchStatusShowsAStuckJobRunningThenFailed) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string dir = robust::OutputFolder("stuck_batch");
  const std::string batch = dir + "/../stuck_jobs.json";
  const robust::TRun made = robust::RunCli(
      {"batch", "make", "--replace", "--preset", "101", "--out", dir, "--batch", batch, robust::LongClip()});
  ASSERT_EQ(made.status, 0) << robust::Said(made);
  const auto state = [&] {
    const robust::TRun status = robust::RunCli({"batch", "status", batch, "--json"});
    const auto json = nlohmann::json::parse(status.out, nullptr, false);
    if (json.is_discarded() || json["jobs"].size() != 1) return "unreadable: " + robust::Said(status);
    const auto& job = json["jobs"][0];
    return job["state"].get<std::string>() + ": " +
           (job["message"].is_string() ? job["message"].get<std::string>() : std::string());
  };
  std::string whileHeld;
  const std::string held = HeldMarker("batch");
  const TScopedEnv block("VORNEL_TEST_BLOCK_ENCODER", held);
  const robust::TRun run =
      robust::RunCli({"batch", "run", batch}, 60,
                     {.signal = SIGTERM, .afterFile = held, .whenDue = [&] { whileHeld = state(); }});
  ASSERT_FALSE(run.timedOut) << robust::Said(run);
  EXPECT_EQ(run.status, 1) << robust::Said(run);
  EXPECT_EQ(whileHeld.rfind("running", 0), 0u) << whileHeld;
  const std::string after = state();
  EXPECT_EQ(after.rfind("failed: stopped while stuck inside the media libraries", 0), 0u) << after;
  EXPECT_TRUE(robust::FilesIn(dir).empty()) << robust::Said(run);
}

}  // namespace
