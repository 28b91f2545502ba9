#include "app/output_naming.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures/temp_folder.h"

namespace app {
namespace {

using fixtures::TempFolder;

TEST(OutputNaming, UnfinishedName) {
  const struct {
    const char* name;
    const char* unfinished;
  } cases[] = {
      {"long1.mp4", "long1（未完成）.mp4"},
      {"my.clip.mkv", "my.clip（未完成）.mkv"},  // the last dot starts the extension
      {"clip", "clip（未完成）"},
      {"/out/dir.x/片段.avi", "/out/dir.x/片段（未完成）.avi"},  // a dot in a folder is no extension
  };
  for (const auto& c : cases) EXPECT_EQ(UnfinishedName(c.name), c.unfinished) << c.name;
}

TEST(OutputNaming, Candidate) {
  struct Case {
    const char* folder;
    const char* input;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"/out", "/v/clip.rmvb", ".avi", "/out/clip.avi"},
      {"/out", "/v/my.clip.mov", ".mp4", "/out/my.clip.mp4"},
      {"/out", "/v/clip", ".mp4", "/out/clip.mp4"},
      {"/out/", "/v/clip.avi", ".mp4", "/out//clip.mp4"},  // one separator is always added
      {"/out", "", ".mp4", "/out/.mp4"},
      {"/输出", "/视频/片段.avi", ".mkv", "/输出/片段.mkv"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputCandidate(c.folder, c.input, c.ext), c.expected) << c.input;
}

TEST(OutputNaming, UniqueNameStepsAroundExistingFiles) {
  TempFolder dir;
  const std::string clip = dir / "clip.mp4";
  EXPECT_EQ(UniqueOutputName(clip, false), clip);
  dir.write("clip.mp4", "");
  EXPECT_EQ(UniqueOutputName(clip, false), dir / "clip_1.mp4");
  dir.write("clip_1.mp4", "");
  EXPECT_EQ(UniqueOutputName(clip, false), dir / "clip_2.mp4");
  EXPECT_EQ(UniqueOutputName(clip, true), clip);  // overwrite chosen

  std::filesystem::create_directory(dir / "movie.mp4");  // a folder does not count
  EXPECT_EQ(UniqueOutputName(dir / "movie.mp4", false), dir / "movie.mp4");
  dir.write("noext", "");
  EXPECT_EQ(UniqueOutputName(dir / "noext", false), dir / "noext_1");
}

TEST(OutputNaming, PartFilesTakeTheirNamesToo) {
  // An output is written as "<name>.part" first: another process may be writing one (it holds it locked),
  // a crash or a kill leaves one behind (nobody holds it: the output of that name takes it over).
  TempFolder dir;
  const std::string clip = dir / "clip.mp4";
  dir.write("clip.mp4.part", "left by a kill");
  EXPECT_EQ(UniqueOutputName(clip, false), clip);
  {
    // flock locks belong to an open file: a second open in this process stands in for another process.
    const int writer = ::open((clip + ".part").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(UniqueOutputName(clip, false), dir / "clip_1.mp4");
    EXPECT_EQ(UniqueOutputName(clip, true), clip);  // overwriting replaces the part file too
    ::close(writer);
  }
  const struct {
    const char* held;
    const char* candidate;
    const char* expected;
  } cases[] = {
      {"a.mp4", "a.mp4.part", "a.mp4_1.part"},  // its name is another output's part file
      {"a.mp4.part", "a.mp4", "a_1.mp4"},       // its part file is another output
      {"a.mp4", "a.mp4", "a_1.mp4"},
      {"a.mp4", "b.mp4", "b.mp4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UniqueOutputName(dir / c.candidate, false, {dir / c.held}), dir / c.expected) << c.candidate;
}

}  // namespace
}  // namespace app
