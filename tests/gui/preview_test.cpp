// The "视频预览" panel in the window: a selected job's pictures reach the video panel, the slider follows
// playback, the buttons steer the player and a snapshot lands in the snapshot folder.
#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "fixtures/player_clips.h"
#include "gui/video_widget.h"
#include "gui/window_fixture.h"
#include "support/media_libraries.h"

namespace gui {
namespace {

using testing::PumpUntil;

int LitPixels(const QImage& AImage) {
  int lit = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if ((AImage.pixel(x, y) & 0xffffff) != 0) ++lit;
  return lit;
}

TEST(Preview, SelectedJobPlaysInThePanelAndTheButtonsSteerIt) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  testing::TWindowFixture f;
  TMainWindow& w = f.Window();
  ASSERT_TRUE(f.AddThroughMenu(fixtures::PlayerAvClip()));
  TVideoWidget* panel = w.VideoPanel();
  EXPECT_EQ(panel->size(), QSize(200, 124));
  // Opened paused on its first picture, which fills the panel.
  ASSERT_TRUE(PumpUntil([&] { return LitPixels(panel->PresentedSurface()) > 200 * 100; }, 10000));
  EXPECT_EQ(panel->PresentedSurface().size(), QSize(200, 124) * panel->devicePixelRatioF());

  auto* slider = qobject_cast<QSlider*>(w.WidgetOf(f.Form().positionSlider));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), 0);
  QTest::mouseClick(w.ToolButton(f.Form().playButton), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return slider->value() > 0; }, 10000)) << "the slider follows playback";
  EXPECT_EQ(slider->maximum(), f.Form().positionSlider.Max());

  // Mute and unmute share one place.
  QToolButton* mute = w.ToolButton(f.Form().muteButton);
  QToolButton* unmute = w.ToolButton(f.Form().unmuteButton);
  EXPECT_TRUE(unmute->isHidden());
  QTest::mouseClick(mute, Qt::LeftButton);
  EXPECT_TRUE(mute->isHidden());
  EXPECT_FALSE(unmute->isHidden());
  QTest::mouseClick(unmute, Qt::LeftButton);
  EXPECT_FALSE(mute->isHidden());

  QTest::mouseClick(w.ToolButton(f.Form().playerPauseButton), Qt::LeftButton);
  QTest::mouseClick(w.ToolButton(f.Form().snapshotButton), Qt::LeftButton);
  const std::string snapshots = f.dir / "home/Vornel视频软件/快照";
  const auto count = [&] {
    std::error_code ec;
    return std::distance(std::filesystem::directory_iterator(snapshots, ec),
                         std::filesystem::directory_iterator());
  };
  EXPECT_TRUE(PumpUntil([&] { return count() == 1; }, 5000)) << "one snapshot in " << snapshots;

  // The picture-only buttons are found by their hints.
  for (app::TButton* button :
       {&f.Form().playButton, &f.Form().snapshotButton, &f.Form().snapshotSettingsButton})
    EXPECT_EQ(w.WidgetOf(*button)->accessibleName(), QString::fromStdString(button->Hint()));
}

}  // namespace
}  // namespace gui
