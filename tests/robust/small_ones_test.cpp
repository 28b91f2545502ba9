// Snapshot takes "--" before a name starting with "-", and a long media name still gives a picture.
#include <gtest/gtest.h>

#include "base/text.h"
#include "player/snapshot/picture_writer.h"
#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

std::string Repeat(const std::string& AText, size_t ATimes) {
  std::string s;
  for (size_t i = 0; i < ATimes; ++i) s += AText;
  return s;
}

TEST(SmallOnesTest, SnapshotTakesAwkwardFileNames) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const std::string folder = robust::OutputFolder("awkward_names");
  const std::string clip = robust::ReadAll(robust::MpegPsClip());
  const struct {
    const char* name;
    std::string file;  // inside folder
    bool dashDash;
  } cases[] = {
      {"dash first", "-clip.mpg", true},
      {"255 bytes", Repeat("a", 251) + ".mpg", false},
      {"250 bytes of Chinese", Repeat("视", 82) + ".mpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = robust::OutputFolder("awkward_names_out");
    robust::WriteAll(folder + "/" + c.file, clip);
    std::vector<std::string> args = {"snapshot", "--out", dir};
    if (c.dashDash) args.push_back("--");
    args.push_back(c.dashDash ? c.file : folder + "/" + c.file);
    const robust::TRun run = [&] {
      // A name starting with "-" is given relative to its folder, as a user types it.
      const std::string here = robust::fs::current_path().string();
      robust::fs::current_path(folder);
      const robust::TRun r = robust::RunCli(args, 30);
      robust::fs::current_path(here);
      return r;
    }();
    EXPECT_EQ(run.status, 0) << robust::Said(run);
    const auto files = robust::FilesIn(dir);
    ASSERT_EQ(files.size(), 1u) << robust::Said(run);
    EXPECT_LE(files[0].size(), 255u);
    EXPECT_TRUE(base::IsValidUtf8(files[0])) << files[0];
  }
}

}  // namespace
