// vornel-cli snapshot takes the picture at the asked time, decoded on from the key frame before it; with
// --keyframe it takes that key frame, as the preview player shows it after a seek. The clip's pictures
// show their own number and its key frames are 2 s apart, so an early picture is plain to see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/engine_clips.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

// The number the one saved picture of the folder shows.
int SavedPictureNumber(const std::string& ADir) {
  const std::vector<std::string> files = robust::FilesIn(ADir);
  if (files.size() != 1) return -2;
  const std::vector<fixtures::ShownPicture> shown = fixtures::ReadPictureNumbers(ADir + "/" + files[0]);
  return shown.size() == 1 ? shown[0].number : -2;
}

TEST(SnapshotTimeTest, PictureAtTheTimeOrTheKeyFrameBeforeIt) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip = fixtures::SparseKeyNumberedClip();  // 100 pictures, key frames 0 and 50
  const struct {
    const char* at;
    bool keyframe;
    int picture;
    const char* said;  // the time the command reports
  } cases[] = {
      {"2.6", false, 65, "picture at 2.600 s"},  {"2.6", true, 50, "picture at 2.000 s"},
      {"1", false, 25, "picture at 1.000 s"},    {"1", true, 0, "picture at 0.000 s"},
      {"2", false, 50, "picture at 2.000 s"},    {"0", false, 0, "picture at 0.000 s"},
      {"3.97", false, 99, "picture at 3.960 s"},  // between pictures: the next one, never an earlier one
      {"3.99", false, 99, "picture at 3.960 s"},  // past the last picture's time: the last picture
      {"60", false, 99, "picture at 3.960 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--at ") + c.at + (c.keyframe ? " --keyframe" : ""));
    const std::string dir = robust::OutputFolder("snapshot_time");
    std::vector<std::string> args = {"snapshot", "--at", c.at, "--type", "jpg", "--out", dir, clip};
    if (c.keyframe) args.insert(args.begin() + 1, "--keyframe");
    const robust::TRun run = robust::RunCli(args, 30);
    ASSERT_EQ(run.status, 0) << robust::Said(run);
    EXPECT_EQ(SavedPictureNumber(dir), c.picture) << robust::Said(run);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << robust::Said(run);
  }
}

TEST(SnapshotTimeTest, FilesWithoutAPictureFailInBothWays) {
  const struct {
    const char* name;
    std::string file;
    const char* said;
  } cases[] = {
      {"sound only", robust::WavClip(), "has no video: no picture saved"},
      {"not media", fixtures::NotMediaFile(), "vornel-cli: "},
  };
  for (const auto& c : cases)
    for (const bool keyframe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keyframe ? " --keyframe" : ""));
      const std::string dir = robust::OutputFolder("snapshot_time_fail");
      std::vector<std::string> args = {"snapshot", "--at", "1", "--out", dir, c.file};
      if (keyframe) args.insert(args.begin() + 1, "--keyframe");
      const robust::TRun run = robust::RunCli(args, 30);
      EXPECT_EQ(run.status, 1) << robust::Said(run);
      EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << robust::Said(run);
      EXPECT_TRUE(robust::FilesIn(dir).empty());
    }
}

}  // namespace
