// The batch file: what it keeps of a job survives writing and reading, a record that cannot be used keeps
// its place with its reason, and a file that is no batch of this version is refused as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/job_batch.h"
#include "fixtures/temp_folder.h"

namespace app {
namespace {

TEST(JobBatch, JobsSurviveWritingAndReading) {
  std::string error;
  std::vector<TBatchJob> jobs;
  jobs.push_back(
      *MakeBatchJob("/in/一个 \"quoted\" clip.avi", 101, kDefaultPositions, "/out/输出", false, error));
  // A chooser position given, the rest the preset's defaults.
  TChooserPositions positions = kDefaultPositions;
  const int sizeDefault = (*catalogue::FindChoices(300))[catalogue::TChooser::Size].Default;
  const int size = sizeDefault == 0 ? 1 : 0;  // a choice other than the preset's own
  positions[static_cast<size_t>(catalogue::TChooser::Size)] = size;
  jobs.push_back(*MakeBatchJob("/in/b.mov", 300, positions, "/out", true, error));
  fixtures::TempFolder dir;
  ASSERT_TRUE(WriteBatchFile(dir / "jobs.json", jobs));
  std::vector<TBatchJob> read;
  ASSERT_TRUE(ReadBatchFile(dir / "jobs.json", read, error)) << error;
  EXPECT_EQ(read, jobs);
  // Made jobs carry every position, the defaults resolved: the file says exactly what runs.
  for (const TBatchJob& job : read)
    for (const int position : job.Positions) EXPECT_GE(position, 0);
  EXPECT_EQ(read[1].Positions[static_cast<size_t>(catalogue::TChooser::Size)], size);
}

TEST(JobBatch, AnUnusableRecordKeepsItsPlaceWithItsReason) {
  const struct {
    const char* record;
    const char* reason;  // a piece of the reason
  } cases[] = {
      {R"({"preset": 101, "output_folder": "/o"})", "input"},
      {R"({"input": "/i/a.avi", "preset": 101})", "output_folder"},
      {R"({"input": "/i/a.avi", "preset": 99999, "output_folder": "/o"})", "unknown preset"},
      {R"({"input": "/i/a.avi", "preset": "101", "output_folder": "/o"})", "preset"},
      {R"({"input": "/i/a.avi", "preset": 4294967397, "output_folder": "/o"})", "preset"},  // 101 + 2^32
      {R"({"input": "/i/a.avi", "preset": 101, "choices": {"size": 999}, "output_folder": "/o"})", "outside"},
      {R"({"input": "/i/a.avi", "preset": 101, "choices": {"aspect": -2}, "output_folder": "/o"})", "aspect"},
      {R"({"input": "/i/a.avi", "preset": 101, "output_folder": "/o", "on_conflict": "ask"})", "on_conflict"},
      {R"([1, 2])", "not an object"},
      // A path the system would cut at its NUL, or that holds another control character.
      {R"({"input": "/i/a.avi\u0000evil", "preset": 101, "output_folder": "/o"})",
       "control character in \"input\""},
      {R"({"input": "/i/a\navi", "preset": 101, "output_folder": "/o"})", "control character in \"input\""},
      {R"({"input": "/i/a.avi", "preset": 101, "output_folder": "/o\u001b[0m"})",
       "control character in \"output_folder\""},
  };
  const std::string good = R"({"input": "ok.avi", "preset": 101, "output_folder": "out"})";
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"version": 1, "jobs": [)") + c.record + ", " + good + "]}";
    std::vector<TBatchJob> jobs;
    std::string error;
    ASSERT_TRUE(ParseBatch(text, "/base", jobs, error)) << c.record << ": " << error;
    ASSERT_EQ(jobs.size(), 2u) << c.record;
    EXPECT_NE(jobs[0].Problem.find(c.reason), std::string::npos) << c.record << ": " << jobs[0].Problem;
    EXPECT_EQ(jobs[1].Problem, "") << c.record;
    // Relative paths are the batch file's folder's.
    EXPECT_EQ(jobs[1].Input, "/base/ok.avi");
    EXPECT_EQ(jobs[1].OutputFolder, "/base/out");
    std::string reason;
    EXPECT_FALSE(BatchJobOutputRecord(jobs[0], "/o/x.avi", true, reason)) << c.record;
    EXPECT_TRUE(BatchJobOutputRecord(jobs[1], "/o/x.avi", true, reason)) << reason;
  }
}

TEST(JobBatch, TextThatIsNoBatchOfThisVersionIsRefused) {
  for (const char* text :
       {"", "not json", "[]", R"({"jobs": []})", R"({"version": 2, "jobs": []})",
        R"({"version": "1", "jobs": []})", R"({"version": 1})", R"({"version": 1, "jobs": {}})"}) {
    std::vector<TBatchJob> jobs;
    std::string error;
    EXPECT_FALSE(ParseBatch(text, "/", jobs, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(JobBatch, PositionsPastAPresetsListsTakeItsDefaults) {
  // A chooser whose text stayed through a preset change keeps its old position; the job uses the default.
  const catalogue::TPresetChoices* choices = catalogue::FindChoices(101);
  ASSERT_NE(choices, nullptr);
  const TChooserPositions usable = UsablePositions(101, {99, 99, 99, 99, 99, 0});
  const TChooserPositions defaults = catalogue::DefaultPositions(*choices);
  for (size_t i = 0; i + 1 < usable.size(); ++i) EXPECT_EQ(usable[i], defaults[i]) << i;
  EXPECT_EQ(usable[5], 0);
}

}  // namespace
}  // namespace app
