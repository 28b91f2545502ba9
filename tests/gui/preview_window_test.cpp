// The live preview windows of converting tasks, on Qt's offscreen platform.
#include "gui/preview_window.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/main_thread.h"
#include "engine/converter/ffmpeg_task.h"
#include "engine/converter/media_converter.h"
#include "fixtures/engine_clips.h"
#include "fixtures/hook_clips.h"
#include "fixtures/media_fixtures.h"
#include "gui/gui_test_app.h"
#include "support/media_libraries.h"

namespace {

using gui::TPreviewWindow;
using gui::TQtPreviewer;
using gui::testing::App;
using gui::testing::PumpUntil;

// Fills every pixel with one colour, writing 3 bytes per pixel at ScanLine(y) + 3 * x in blue,
// green, red order, so qRgb(250, 10, 10) is stored as 10, 10, 250.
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

// Qt's top-level list includes hidden widgets, so a closed window still counts here until it is
// deleted; an empty result means every preview window has been destroyed.
std::vector<TPreviewWindow*> PreviewWindows() {
  std::vector<TPreviewWindow*> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* preview = qobject_cast<TPreviewWindow*>(w)) windows.push_back(preview);
  return windows;
}

// A left-button drag inside the window, from AFrom by ABy (window coordinates).
void Drag(QWidget& AWindow, QPoint AFrom, QPoint ABy) {
  // The events go through sendEvent and are handled before it returns. The move reports no changed
  // button but the left one held, as a real drag does, and the global positions shift by the same
  // ABy as the local ones.
  const QPoint global = AWindow.mapToGlobal(AFrom);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(AFrom), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&AWindow, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(AFrom + ABy), QPointF(global + ABy), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&AWindow, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(AFrom + ABy), QPointF(global + ABy), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&AWindow, &release);
}

// Reads one pixel of what the window renders now; the coordinates are in the window's own pixels.
QRgb Shown(TPreviewWindow& AWindow, int AX, int AY) { return AWindow.grab().toImage().pixel(AX, AY); }

// The last argument is a time: 1500000 becomes the title 00:00:01.500, that is 1.5 seconds read as
// microseconds.
TEST(PreviewWindow, TheFirstPictureMakesAToolWindowOnTopOfItsSize) {
  App();
  TQtPreviewer previewer;
  EXPECT_EQ(previewer.Window(), nullptr) << "no window before the first picture";
  ASSERT_TRUE(previewer.PaintFrame(Filled(64, 48, qRgb(250, 10, 10)), 1, 1500000));
  TPreviewWindow* window = previewer.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window->windowType(), Qt::Tool);
  EXPECT_FALSE(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window->size(), QSize(64, 48));
  EXPECT_EQ(window->windowTitle(), "00:00:01.500");
  EXPECT_TRUE(gui::testing::NearColour(Shown(*window, 10, 10), qRgb(250, 10, 10), 2));

  // A later picture of another size is drawn without resizing; an unset time reads "N/A".
  ASSERT_TRUE(previewer.PaintFrame(Filled(80, 60, qRgb(10, 250, 10)), 2, engine::kNoTime));
  EXPECT_EQ(previewer.Window(), window);
  EXPECT_EQ(window->size(), QSize(64, 48));
  EXPECT_EQ(window->windowTitle(), "N/A");
  // (63, 47) is the bottom-right pixel of the unchanged 64x48 window, so green there shows the
  // 80x60 picture still reaches the far corner.
  EXPECT_TRUE(gui::testing::NearColour(Shown(*window, 63, 47), qRgb(10, 250, 10), 2));
}

// PaintFrame is called off the main thread, and the window must still end up owned by the main
// thread. The test keeps pumping events until the worker returns, because the worker waits on the
// main thread's work.
TEST(PreviewWindow, AWorkerWaitsWhileTheMainThreadMakesAndPaintsTheWindow) {
  App();
  auto previewer = std::make_unique<TQtPreviewer>();
  std::atomic<bool> painted{false};
  std::atomic<bool> result{false};
  std::thread worker([&] {
    result = previewer->PaintFrame(Filled(32, 32, qRgb(0, 0, 255)), 1, 0);
    painted = true;
  });
  // The worker is joined only after the pump sees it finish, so the main thread never blocks while
  // the worker is still waiting on it.
  EXPECT_TRUE(PumpUntil([&] { return painted.load(); }, 10000));
  worker.join();
  EXPECT_TRUE(result);
  ASSERT_NE(previewer->Window(), nullptr);
  EXPECT_EQ(previewer->Window()->thread(), App().thread());
  // Destroyed from a worker too: the window goes in the main thread.
  std::atomic<bool> gone{false};
  // Resetting the previewer on another thread must still remove its window, which belongs to the
  // main thread, so the main thread pumps events until the reset returns.
  std::thread destroyer([&] {
    previewer.reset();
    gone = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return gone.load(); }, 10000));
  destroyer.join();
  EXPECT_TRUE(PreviewWindows().empty());
}

// Both windows show the same 64x48 picture, so only their positions tell them apart. Each drag
// must move its own window by exactly the drag distance and leave the other where it was.
TEST(PreviewWindow, ALeftPressAnywhereMovesOnlyThatWindow) {
  App();
  TQtPreviewer first, second;
  ASSERT_TRUE(first.PaintFrame(Filled(64, 48, qRgb(1, 2, 3)), 1, 0));
  ASSERT_TRUE(second.PaintFrame(Filled(64, 48, qRgb(1, 2, 3)), 1, 0));
  const QPoint firstAt = first.Window()->pos();
  const QPoint secondAt = second.Window()->pos();
  Drag(*first.Window(), QPoint(40, 30), QPoint(25, -15));
  EXPECT_EQ(first.Window()->pos(), firstAt + QPoint(25, -15));
  EXPECT_EQ(second.Window()->pos(), secondAt);
  Drag(*second.Window(), QPoint(3, 3), QPoint(-10, 12));
  EXPECT_EQ(second.Window()->pos(), secondAt + QPoint(-10, 12));
  EXPECT_EQ(first.Window()->pos(), firstAt + QPoint(25, -15));
}

// Runs once in each order, so the result cannot depend on which previewer was made first.
TEST(PreviewWindow, ClosingAWindowEndsOnlyItsPreviewInAnyOrder) {
  App();
  for (const bool firstClosesFirst : {true, false}) {
    SCOPED_TRACE(firstClosesFirst ? "first closes first" : "second closes first");
    auto a = std::make_unique<TQtPreviewer>();
    auto b = std::make_unique<TQtPreviewer>();
    ASSERT_TRUE(a->PaintFrame(Filled(16, 16, qRgb(9, 9, 9)), 1, 0));
    ASSERT_TRUE(b->PaintFrame(Filled(16, 16, qRgb(9, 9, 9)), 1, 0));
    TQtPreviewer& closing = firstClosesFirst ? *a : *b;
    TQtPreviewer& staying = firstClosesFirst ? *b : *a;
    closing.Window()->close();
    EXPECT_FALSE(closing.Window()->isVisible());
    // After the user closes a window, PaintFrame returns false for that previewer; the window
    // object itself still exists.
    EXPECT_FALSE(closing.PaintFrame(Filled(16, 16, qRgb(9, 9, 9)), 2, 0)) << "closed by the user";
    EXPECT_TRUE(staying.PaintFrame(Filled(16, 16, qRgb(9, 9, 9)), 2, 0));
    EXPECT_TRUE(staying.Window()->isVisible());
    // The task drops its previewer: its window goes, the other stays.
    (firstClosesFirst ? a : b).reset();
    ASSERT_EQ(PreviewWindows().size(), 1u);
    EXPECT_TRUE(PreviewWindows()[0]->isVisible());
    staying.Window()->close();
    EXPECT_FALSE(staying.PaintFrame(Filled(16, 16, qRgb(9, 9, 9)), 3, 0));
    a.reset();
    b.reset();
    EXPECT_TRUE(PreviewWindows().empty());
  }
}

// Installs the window previewers for the converter; the last line clears the default factory so
// later tests do not get windows.
TEST(PreviewWindow, TwoConvertingTasksShowTwoWindowsAndClosingOneStopsOnlyItsTask) {
  App();
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  gui::InstallPreviewWindows();
  const std::string dir = fixtures::FreshOutputDir("gui_preview_tasks");
  engine::TMediaConverter converter;
  converter.SetPreview(true);
  bool ended = false;
  // A negative TaskIndex marks the end of the whole conversion rather than of one task.
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex < 0) ended = true;
  };
  const std::pair<int, int> sizes[] = {{160, 120}, {176, 144}};
  for (int t = 0; t < 2; ++t) {
    engine::TInputOptions input;
    input.ExtOptions = "re=1";  // about a second each, both at once
    ASSERT_EQ(converter.AddTask(fixtures::HookClip(sizes[t].first, sizes[t].second), &input), t);
    engine::TOutputOptions output;
    output.VideoCodec = "mpeg4";
    ASSERT_TRUE(converter.SetOutputFile(t, dir + "/out" + std::to_string(t) + ".avi", &output));
  }
  converter.Start(2);
  // Also stops when the conversion ends, so a run that finished without two windows fails the next
  // check at once instead of waiting the full minute.
  ASSERT_TRUE(PumpUntil([&] { return PreviewWindows().size() == 2 || ended; }, 60000));
  ASSERT_EQ(PreviewWindows().size(), 2u);
  // The user closes the window of the task whose pictures are 176 wide.
  TPreviewWindow* closing = nullptr;
  // The first picture sets a window's size, so the 176-wide window belongs to task 1 (176x144).
  for (TPreviewWindow* w : PreviewWindows())
    if (w->width() == 176) closing = w;
  ASSERT_NE(closing, nullptr);
  closing->close();
  ASSERT_TRUE(PumpUntil([&] { return ended; }, 60000));
  // Closing the window removes the preview hook from task 1 only; task 0 keeps it.
  EXPECT_FALSE(converter.Tasks(1)->PostHooks() & engine::phPreview);
  EXPECT_TRUE(converter.Tasks(0)->PostHooks() & engine::phPreview);
  EXPECT_TRUE(PreviewWindows().empty()) << "each window goes when its task has cleaned up";
  engine::SetDefaultPreviewerFactory(nullptr);
}

}  // namespace
