// A snapshot of a file with no picture to come ends as soon as that is known, with an honest outcome.
#include <gtest/gtest.h>

#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

struct StallCase {
  const char* name;
  std::string (*source)();
  size_t bytes;
};

TEST(SnapshotStallTest, DamagedFilesEndWithoutWaitingForTheTimeout) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const StallCase cases[] = {
      {"flv cut at 1 KiB", &robust::FlvClip, 1024},
      {"wmv cut at 1 KiB", &robust::AsfClip, 1024},
      {"mpeg-ps cut at 61 bytes", &robust::MpegPsClip, 61},
      {"gif cut at 256 bytes", &robust::GifClip, 256},
  };
  for (const StallCase& c : cases)
    for (const bool keyframe : {true, false}) {  // the player's key frame, or the decoded exact picture
      SCOPED_TRACE(std::string(c.name) + (keyframe ? " --keyframe" : ""));
      const std::string dir = robust::OutputFolder("snapshot_stall");
      std::vector<std::string> args = {"snapshot", "--out", dir, robust::CutCopy(c.source(), c.bytes)};
      if (keyframe) args.insert(args.begin() + 1, "--keyframe");
      // Far below the player's 20 s settle limit, far above a normal snapshot: only a stall reaches it.
      const robust::TRun run = robust::RunCli(args, 10);
      ASSERT_FALSE(run.timedOut) << robust::Said(run);
      // A picture that could be decoded may be saved; otherwise the command fails and writes nothing.
      const auto files = robust::FilesIn(dir);
      if (run.status == 0) {
        ASSERT_EQ(files.size(), 1u) << robust::Said(run);
        EXPECT_GT(robust::fs::file_size(dir + "/" + files[0]), 0u);
      } else {
        EXPECT_EQ(run.status, 1) << robust::Said(run);
        EXPECT_TRUE(files.empty()) << robust::Said(run);
      }
    }
}

}  // namespace
