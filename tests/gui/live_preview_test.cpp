// The live preview of converting jobs inside the main window's preview pane, on Qt's offscreen platform.
#include "gui/live_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <thread>

#include "base/main_thread.h"
#include "engine/converter/media_converter.h"
#include "fixtures/engine_clips.h"
#include "fixtures/hook_clips.h"
#include "fixtures/media_fixtures.h"
#include "gui/gui_test_app.h"
#include "gui/video_widget.h"
#include "gui/window_fixture.h"
#include "support/media_libraries.h"

namespace {

using gui::TLivePictures;
using gui::TQtPreviewer;
using gui::testing::PumpUntil;
using gui::testing::TWindowFixture;

// Fills every pixel with one colour, writing its three bytes as blue, green, red; qRgb(250, 10,
// 10) gives the bytes 10, 10, 250. The offset 3 * x from each ScanLine row assumes 24 bits per
// pixel.
engine::TBitmap24 Filled(int AWidth, int AHeight, QRgb AColour) {
  engine::TBitmap24 bitmap;
  bitmap.SetSize(AWidth, AHeight);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      p[0] = static_cast<uint8_t>(qBlue(AColour));
      p[1] = static_cast<uint8_t>(qGreen(AColour));
      p[2] = static_cast<uint8_t>(qRed(AColour));
    }
  return bitmap;
}

// Paints from a worker thread, as the engine does, while the main thread serves the hand-over.
bool PaintFromWorker(TQtPreviewer& APreviewer, const engine::TBitmap24& ABitmap, int64_t APTS) {
  // Both flags are atomic because the worker writes them while the main thread reads done in the
  // pump's predicate.
  std::atomic<bool> done{false}, result{false};
  std::thread worker([&] {
    result = APreviewer.PaintFrame(ABitmap, 1, APTS);
    done = true;
  });
  // Pumping serves the main-thread queue that the worker's PaintFrame hands its picture over to;
  // join comes only after done, so the main thread never blocks on a worker that is waiting for
  // it.
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  return result;
}

// Grabbing the widget checks the colour actually painted, not only the stored picture.
QRgb PaneColour(gui::TLivePreviewPane& APane, QPoint AAt) { return APane.grab().toImage().pixel(AAt); }

TEST(LivePreview, PicturesShowInThePreviewPaneOneOrAGridAndGoWithTheirTasks) {
  TWindowFixture f;
  f.Window().show();
  gui::TLivePreviewPane* pane = f.Window().LivePreview();
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->isHidden()) << "no picture, no pane";
  // Counted now so the later check shows the pictures opened no window of their own.
  const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());

  auto first = std::make_unique<TQtPreviewer>();
  ASSERT_TRUE(PaintFromWorker(*first, Filled(64, 48, qRgb(250, 10, 10)), 1500000));
  EXPECT_TRUE(pane->isVisible());
  EXPECT_EQ(pane->window(), &f.Window()) << "inside the main window";
  EXPECT_TRUE(f.Window().VideoPanel()->isAncestorOf(pane));
  EXPECT_EQ(pane->size(), f.Window().VideoPanel()->size());
  ASSERT_EQ(pane->Cells().size(), 1u);
  // The time 1500000 reads as 1.5 seconds, so the caption treats the time as microseconds.
  EXPECT_EQ(TLivePictures::Instance().Entries()[0].Caption, QStringLiteral("00:00:01.500"));
  EXPECT_TRUE(gui::testing::NearColour(PaneColour(*pane, pane->rect().center()), qRgb(250, 10, 10), 3));

  // A second task: two cells side by side, each with its own picture; an unset time reads N/A.
  auto second = std::make_unique<TQtPreviewer>();
  ASSERT_TRUE(PaintFromWorker(*second, Filled(64, 48, qRgb(10, 10, 250)), engine::kNoTime));
  const std::vector<QRect> cells = pane->Cells();
  ASSERT_EQ(cells.size(), 2u);
  // Equal tops and the first cell ending left of the second mean the cells sit side by side.
  EXPECT_EQ(cells[0].top(), cells[1].top());
  EXPECT_LT(cells[0].right(), cells[1].left());
  EXPECT_TRUE(gui::testing::NearColour(PaneColour(*pane, cells[0].center()), qRgb(250, 10, 10), 3));
  EXPECT_TRUE(gui::testing::NearColour(PaneColour(*pane, cells[1].center()), qRgb(10, 10, 250), 3));
  EXPECT_EQ(TLivePictures::Instance().Entries()[1].Caption, QStringLiteral("N/A"));
  EXPECT_TRUE(pane->accessibleDescription().startsWith(QStringLiteral("2 个任务")));
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore) << "a window opened";

  // A later picture replaces its task's own; the first task ends (from a worker), the second fills the pane.
  ASSERT_TRUE(PaintFromWorker(*second, Filled(64, 48, qRgb(10, 250, 10)), 2000000));
  // Same hand-over as in PaintFromWorker: the main thread keeps pumping while reset runs on
  // another thread, and gone tells it when to stop.
  std::atomic<bool> gone{false};
  std::thread ender([&] {
    first.reset();
    gone = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return gone.load(); }, 10000));
  ender.join();
  ASSERT_EQ(pane->Cells().size(), 1u);
  EXPECT_TRUE(gui::testing::NearColour(PaneColour(*pane, pane->rect().center()), qRgb(10, 250, 10), 3));
  // Reset on the main thread, so the pane is checked right away with no pumping.
  second.reset();
  EXPECT_TRUE(pane->isHidden());
  EXPECT_TRUE(TLivePictures::Instance().Entries().empty());
}

TEST(LivePreview, TwoConvertingTasksShowInOnePaneUntilTheirEnd) {
  // The converter's libraries must load before any task can be added.
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  TWindowFixture f;
  f.Window().show();
  // Routes the converter's preview pictures into TLivePictures and the window's pane.
  gui::InstallLivePreview();
  const std::string dir = fixtures::FreshOutputDir("gui_live_preview_tasks");
  engine::TMediaConverter converter;
  converter.SetPreview(true);
  bool ended = false;
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    // Only a negative TaskIndex marks the end of the whole run; a single task ending does not
    // count.
    if (AInfo.TaskIndex < 0) ended = true;
  };
  // Different widths let the check below tell the two tasks' pictures apart.
  const std::pair<int, int> sizes[] = {{160, 120}, {176, 144}};
  for (int t = 0; t < 2; ++t) {
    engine::TInputOptions input;
    input.ExtOptions = "re=1";  // about a second each, both at once
    ASSERT_EQ(converter.AddTask(fixtures::HookClip(sizes[t].first, sizes[t].second), &input), t);
    engine::TOutputOptions output;
    output.VideoCodec = "mpeg4";
    ASSERT_TRUE(converter.SetOutputFile(t, dir + "/out" + std::to_string(t) + ".avi", &output));
  }
  const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
  converter.Start(2);
  // Also stops on the run's end, so a run that shows no pictures fails at the next assert instead
  // of waiting out the full 60 seconds.
  ASSERT_TRUE(PumpUntil([&] { return TLivePictures::Instance().Entries().size() == 2 || ended; }, 60000));
  ASSERT_EQ(TLivePictures::Instance().Entries().size(), 2u);
  EXPECT_TRUE(f.Window().LivePreview()->isVisible());
  std::vector<int> widths;
  for (const TLivePictures::TEntry& entry : TLivePictures::Instance().Entries())
    widths.push_back(entry.Picture.width());
  // Sorted because the entries' order depends on which task paints first.
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (std::vector<int>{160, 176}));
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 60000));
  // The pictures go only after the run's end event, so this pumps again until the list is empty.
  EXPECT_TRUE(PumpUntil([] { return TLivePictures::Instance().Entries().empty(); }, 10000))
      << "each picture goes when its task has cleaned up";
  EXPECT_TRUE(f.Window().LivePreview()->isHidden());
  // Clears the default previewer factory, which the install above is expected to have set, so that
  // later tests do not inherit it.
  engine::SetDefaultPreviewerFactory(nullptr);
}

}  // namespace
