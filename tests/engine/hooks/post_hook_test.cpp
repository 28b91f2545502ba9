// Post hooks through the component: OnPreviewBitmap and the tasks' preview windows (a fake window that
// does its work in the main thread, as the desktop one does).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "base/main_thread.h"
#include "base/manual_reset_event.h"
#include "engine/converter/converter_clips.h"
#include "engine/converter/converter_run_log.h"
#include "engine/converter/previewer.h"
#include "engine/engine_test_support.h"
#include "fixtures/hook_clips.h"

namespace {

using convtest::WaitFor;
using Clock = std::chrono::steady_clock;

// What one fake window went through; written in the main thread only.
struct TWindowLog {
  int paints = 0;
  int closeAtPaint = 0;  // the user closes the window at this paint (0: never)
  bool closed = false;
  bool destroyed = false;
  bool paintedAfterClose = false;
  bool paintedAfterDestroy = false;
  bool allOnMainThread = true;
  std::vector<int> widths;
  std::vector<int> frameNumbers;
  std::vector<std::string> captions;
};

class TFakePreviewer : public engine::TPreviewer {
 public:
  explicit TFakePreviewer(std::shared_ptr<TWindowLog> ALog) : log_(std::move(ALog)) {}
  ~TFakePreviewer() override {
    base::MainThread::invokeAndWait([this] {
      log_->allOnMainThread = log_->allOnMainThread && base::MainThread::isMainThread();
      log_->destroyed = true;
    });
  }
  bool PaintFrame(const engine::TBitmap24& ABitmap, int AFrameNumber, int64_t APTS) override {
    bool open = false;
    base::MainThread::invokeAndWait([&] {
      TWindowLog& w = *log_;
      w.allOnMainThread = w.allOnMainThread && base::MainThread::isMainThread();
      w.paintedAfterClose = w.paintedAfterClose || w.closed;
      w.paintedAfterDestroy = w.paintedAfterDestroy || w.destroyed;
      ++w.paints;
      w.widths.push_back(ABitmap.Width);
      w.frameNumbers.push_back(AFrameNumber);
      w.captions.push_back(engine::PreviewCaption(APTS));
      if (w.paints == w.closeAtPaint) w.closed = true;
      open = !w.closed;
    });
    return open;
  }

 private:
  std::shared_ptr<TWindowLog> log_;
};

// Every window the factory made, in order; the logs are read by the test once the run has ended (or
// in the main thread, where they are written).
struct TWindows {
  std::mutex lock;
  std::vector<std::shared_ptr<TWindowLog>> made;
  int closeFirstAtPaint = 0;  // the first window made is closed by the user at this paint

  engine::TPreviewerFactory Factory() {
    return [this]() -> std::unique_ptr<engine::TPreviewer> {
      auto log = std::make_shared<TWindowLog>();
      std::lock_guard guard(lock);
      if (made.empty()) log->closeAtPaint = closeFirstAtPaint;
      made.push_back(log);
      return std::make_unique<TFakePreviewer>(log);
    };
  }
  size_t Count() {
    std::lock_guard guard(lock);
    return made.size();
  }
};

// A task converting AClip at its own speed ("re"), so that a run lasts about the clip's second.
int AddRealTimeTask(engine::TMediaConverter& AConverter, const std::string& AClip,
                    const std::string& AOutput) {
  engine::TInputOptions input;
  input.ExtOptions = "re=1";
  const int task = AConverter.AddTask(AClip, &input);
  EXPECT_GE(task, 0) << AConverter.LastErrMsg();
  engine::TOutputOptions output = enginetest::OutputOptions("mpeg4", "");
  EXPECT_TRUE(AConverter.SetOutputFile(task, AOutput, &output)) << AConverter.LastErrMsg();
  return task;
}

class PostHookTest : public testsupport::ConverterLibrariesTest {};

TEST_F(PostHookTest, ThePreviewBitmapWinsOverTheWindowAtMostOncePerInterval) {
  for (const bool inMainThread : {false, true}) {
    SCOPED_TRACE(inMainThread ? "handler in the main thread" : "handler in the worker");
    const std::string dir = fixtures::FreshOutputDir("post_hook_bitmap");
    TWindows windows;
    engine::TMediaConverter converter;
    converter.SetPreviewerFactory(windows.Factory());
    converter.SetPreview(true);
    converter.SetPreviewBitmap(true);
    converter.SetTriggerEventInMainThread(inMainThread);
    std::mutex lock;
    std::vector<Clock::time_point> times;
    std::vector<engine::TPreviewInfo> infos;
    std::vector<bool> onMain;
    converter.OnPreviewBitmap = [&](void*, const engine::TPreviewInfo& AInfo) {
      std::lock_guard guard(lock);
      times.push_back(Clock::now());
      infos.push_back(AInfo);
      onMain.push_back(base::MainThread::isMainThread());
      EXPECT_EQ(AInfo.Bitmap->Width, 176);  // the encoded picture: the output's size
      EXPECT_EQ(AInfo.Bitmap->Height, 144);
    };
    convtest::TRunLog run;
    run.Attach(converter);
    engine::TInputOptions input;
    input.ExtOptions = "re=1";
    ASSERT_EQ(converter.AddTask(fixtures::HookClip(160, 120), &input), 0) << converter.LastErrMsg();
    engine::TOutputOptions output = enginetest::OutputOptions("mpeg4", "");
    output.FrameSize = "176x144";
    ASSERT_TRUE(converter.SetOutputFile(0, dir + "/sized.avi", &output)) << converter.LastErrMsg();
    const Clock::time_point start = Clock::now();
    converter.Start(1);
    ASSERT_TRUE(WaitFor([&] { return run.RunEnded(); }));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    EXPECT_EQ(windows.Count(), 0u) << "no window while the bitmap goes to the handler";
    std::lock_guard guard(lock);
    ASSERT_GE(infos.size(), 4u);
    EXPECT_LE(static_cast<double>(infos.size()), seconds / 0.1 + 1);
    for (size_t i = 0; i < infos.size(); ++i) {
      EXPECT_EQ(infos[i].TaskIndex, 0);
      EXPECT_EQ(onMain[i], inMainThread);
      if (i == 0) continue;
      EXPECT_GT(infos[i].FrameNumber, infos[i - 1].FrameNumber);
      EXPECT_GT(infos[i].PTS, infos[i - 1].PTS);
      // Measured where the engine decides (the worker), the interval holds to the scheduler's slack.
      if (!inMainThread) {
        EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(95)) << i;
      }
    }
  }
}

TEST_F(PostHookTest, AConversionRunsToItsEndWhileTheMainThreadServesNothing) {
  // The handler runs in the main thread, which serves nothing until the run has ended: the worker posts
  // its pictures and goes on. Then only the newest is shown, and none once the component is gone.
  for (const bool destroyFirst : {false, true}) {
    SCOPED_TRACE(destroyFirst ? "component destroyed before serving" : "served after the run");
    const std::string dir = fixtures::FreshOutputDir("post_hook_unserved");
    std::vector<engine::TPreviewInfo> shown;  // main thread only
    base::ManualResetEvent ended;             // outlives the component, whose delivery thread sets it
    auto converter = std::make_unique<engine::TMediaConverter>();
    converter->SetPreviewBitmap(true);
    converter->SetTriggerEventInMainThread(true);
    converter->OnPreviewBitmap = [&](void*, const engine::TPreviewInfo& AInfo) {
      EXPECT_EQ(AInfo.Bitmap->Width, 160);
      shown.push_back(AInfo);
    };
    // Delivered on the component's own delivery thread, not through the main thread.
    converter->OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
      if (AInfo.TaskIndex < 0) ended.set();
    };
    AddRealTimeTask(*converter, fixtures::HookClip(160, 120), dir + "/unserved.avi");
    converter->Start(1);
    ended.wait();
    EXPECT_TRUE(shown.empty());
    if (destroyFirst) converter.reset();
    base::MainThread::processPending();
    if (destroyFirst) {
      EXPECT_TRUE(shown.empty()) << "a picture reached the handler of a destroyed component";
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << "pictures the main thread was too late for are dropped";
    EXPECT_EQ(shown[0].TaskIndex, 0);
    EXPECT_GT(shown[0].FrameNumber, 5) << "the newest picture, not the first";
  }
}

TEST_F(PostHookTest, EachTaskHasItsOwnWindowAndClosingOneEndsOnlyItsPreview) {
  const std::string dir = fixtures::FreshOutputDir("post_hook_windows");
  TWindows windows;
  windows.closeFirstAtPaint = 2;
  engine::TMediaConverter converter;
  converter.SetPreviewerFactory(windows.Factory());
  converter.SetPreview(true);
  convtest::TRunLog run;
  run.Attach(converter);
  AddRealTimeTask(converter, fixtures::HookClip(160, 120), dir + "/a.avi");
  AddRealTimeTask(converter, fixtures::HookClip(176, 144), dir + "/b.avi");
  converter.Start(2);
  ASSERT_TRUE(WaitFor([&] { return run.RunEnded(); }));
  run.ExpectEachTaskOnceThenTheEnd(2);

  ASSERT_EQ(windows.Count(), 2u);
  std::shared_ptr<TWindowLog> closed = windows.made[0];
  std::shared_ptr<TWindowLog> open = windows.made[1];
  // Each window shows one task only: its pictures have that task's size.
  for (const auto& w : {closed, open}) {
    EXPECT_TRUE(w->allOnMainThread);
    EXPECT_TRUE(w->destroyed);
    EXPECT_FALSE(w->paintedAfterDestroy);
    ASSERT_FALSE(w->widths.empty());
    for (int width : w->widths) EXPECT_EQ(width, w->widths[0]);
    for (const std::string& caption : w->captions) EXPECT_EQ(caption.size(), 12u) << caption;  // hh:mm:ss.mmm
  }
  EXPECT_NE(closed->widths[0], open->widths[0]);
  EXPECT_EQ(closed->paints, 2);
  EXPECT_FALSE(closed->paintedAfterClose);
  EXPECT_GE(open->paints, 5);
  const int closedTask = closed->widths[0] == 160 ? 0 : 1;
  EXPECT_FALSE(converter.Tasks(closedTask)->PostHooks() & engine::phPreview);
  EXPECT_TRUE(converter.Tasks(1 - closedTask)->PostHooks() & engine::phPreview);
  EXPECT_TRUE(converter.Preview()) << "the component's setting stays; only the task's hook went";
}

TEST_F(PostHookTest, SwitchingThePreviewWhileWindowsPaintNeverBlocks) {
  const std::string dir = fixtures::FreshOutputDir("post_hook_switching");
  TWindows windows;
  engine::TMediaConverter converter;
  converter.SetPreviewerFactory(windows.Factory());
  converter.SetPreview(true);
  converter.SetProgressInterval(100);
  int switches = 0;
  convtest::TRunLog run;
  // In the main thread, while the other task's worker may be painting.
  run.Attach(converter, [&](const engine::TProgressInfo&) {
    // Busy for a while first: the other worker's next picture comes while this handler runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    converter.SetPreview(!converter.Preview());
    ++switches;
  });
  AddRealTimeTask(converter, fixtures::HookClip(160, 120), dir + "/a.avi");
  AddRealTimeTask(converter, fixtures::HookClip(176, 144), dir + "/b.avi");
  converter.Start(2);
  ASSERT_TRUE(WaitFor([&] { return run.RunEnded(); }, std::chrono::seconds(60)));
  EXPECT_GE(switches, 4);
  EXPECT_GE(windows.Count(), 2u) << "windows come back when the preview is switched on again";
  for (const auto& w : windows.made) {
    EXPECT_TRUE(w->destroyed);
    EXPECT_FALSE(w->paintedAfterDestroy);
    EXPECT_TRUE(w->allOnMainThread);
  }
}

TEST_F(PostHookTest, WithoutAWindowFactoryThePreviewIsDroppedAndTheRunGoesOn) {
  const std::string dir = fixtures::FreshOutputDir("post_hook_no_factory");
  enginetest::LogCapture log;
  engine::TMediaConverter converter;
  converter.SetPreview(true);
  convtest::TRunLog run;
  run.Attach(converter);
  engine::TInputOptions input;
  ASSERT_EQ(converter.AddTask(fixtures::HookClip(160, 120), &input), 0);
  engine::TOutputOptions output = enginetest::OutputOptions("mpeg4", "");
  ASSERT_TRUE(converter.SetOutputFile(0, dir + "/out.avi", &output));
  converter.Start(1);
  ASSERT_TRUE(WaitFor([&] { return run.RunEnded(); }));
  run.ExpectEachTaskOnceThenTheEnd(1);
  EXPECT_TRUE(run.Terminations()[0].Finished);
  EXPECT_FALSE(converter.Tasks(0)->PostHooks() & engine::phPreview);
  EXPECT_NE(log.Text().find("No preview window is available"), std::string::npos) << log.Text();
}

}  // namespace
