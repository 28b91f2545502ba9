// Snapshots of a file: the picture at a time, saved under the next free name; nothing for a file without
// video.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixtures/player_clips.h"
#include "player/snapshot/picture_writer.h"
#include "player/snapshot/snapshot.h"
#include "support/media_libraries.h"

namespace player {
namespace {

namespace fs = std::filesystem;

TEST(Snapshot, SavesThePictureAtTheTimeUnderTheNextFreeName) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const fs::path dir = fs::path(fixtures::RunDir()) / "player_snapshots";
  // Clearing the folder first makes the free-name count start from nothing; a leftover snapshot
  // would push the expected names to _2 and beyond.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const struct {
    int64_t at;
    TPictureType type;
    const char* name;
    int64_t pts;  // the key frame at or before the time
  } cases[] = {
      {1'500'000, TPictureType::ptPNG, "player_exact_1.png", 1'440'000},
      {0, TPictureType::ptPNG, "player_exact_2.png", 0},
      {2'000'000, TPictureType::ptBMP, "player_exact_1.bmp", 1'920'000},
  };
  // The cases run in order. The second PNG is named _2 because the first case already took _1,
  // while the BMP, with its own extension, starts again at _1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSnapshotOutcome o = TakeSnapshot(fixtures::PlayerExactClip(), c.at, c.type, dir.string());
    // ASSERT ends the loop at the first unsaved case, showing its reason, since the checks after
    // it read fields of a saved outcome.
    ASSERT_EQ(o.Result, TSnapshotResult::srSaved) << o.ErrMsg;
    EXPECT_EQ(o.FileName, (dir / c.name).string());
    EXPECT_EQ(o.PTS, c.pts);
    EXPECT_EQ(o.Width, 160);
    EXPECT_EQ(o.Height, 120);
    EXPECT_TRUE(fs::exists(o.FileName));
  }

  const TSnapshotOutcome none =
      TakeSnapshot(fixtures::PlayerToneClip(), 0, TPictureType::ptPNG, dir.string());
  EXPECT_EQ(none.Result, TSnapshotResult::srNoVideo);
  // A clip without video takes no name and writes no file.
  EXPECT_FALSE(fs::exists(dir / "player_tone_1.png"));

  const TSnapshotOutcome missing =
      TakeSnapshot((dir / "absent.avi").string(), 0, TPictureType::ptPNG, dir.string());
  // A path that does not exist counts as a failure, not as a clip without video, and it must come
  // with a reason.
  EXPECT_EQ(missing.Result, TSnapshotResult::srFailed);
  EXPECT_FALSE(missing.ErrMsg.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace player
