// The fixture cache: a clip is made once for each description, so a test that edits a clip's description
// gets the clip it describes, not the file made earlier under the same name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/media_fixtures.h"
#include "media/av_probe.h"
#include "support/media_libraries.h"

namespace {

namespace fs = std::filesystem;

int64_t DurationOf(const std::string& path) {
  media::TAVProbe probe;
  EXPECT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
  return probe.FileStreamInfo().Duration;
}

TEST(FixtureCache, AnEditedDescriptionMakesANewClipUnderTheSameName) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kProbeLibraries));
  const fixtures::ClipSpec shorter{.name = "fixture_cache.avi", .seconds = 1.0, .audio_codec = ""};
  fixtures::ClipSpec longer = shorter;
  longer.seconds = 3.0;
  fixtures::ClipSpec tagged = shorter;
  tagged.format_tags = {{"title", "tagged"}};

  const std::string a = fixtures::MakeClip(shorter);
  const std::string b = fixtures::MakeClip(longer);
  const std::string c = fixtures::MakeClip(tagged);
  EXPECT_EQ(fs::path(a).filename(), "fixture_cache.avi");
  EXPECT_EQ(fs::path(b).filename(), "fixture_cache.avi");
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(fixtures::MakeClip(shorter), a) << "the same description finds the same file";
  EXPECT_NEAR(DurationOf(a), 1000000, 100000);
  EXPECT_NEAR(DurationOf(b), 3000000, 100000);
}

}  // namespace
