// The live preview's mailbox: a worker posts and goes on, the main thread shows the newest picture, and
// nothing is shown once the box is closed or gone. The main thread here is the test thread: it serves
// only where a test says so, which is how a main thread that is behind is made.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/main_thread.h"
#include "engine/converter/preview_mailbox.h"

namespace {

engine::TBitmap24 Picture(int AWidth) {
  engine::TBitmap24 b;
  b.SetSize(AWidth, 2);
  b.Pixels[0] = static_cast<uint8_t>(AWidth);
  return b;
}

struct TShown {
  std::vector<engine::TPreviewInfo> infos;  // main thread only
  std::vector<int> widths;
  std::vector<uint8_t> firstBytes;
  engine::TPreviewMailbox::TDeliver Handler() {
    return [this](const engine::TPreviewInfo& AInfo) {
      EXPECT_TRUE(base::MainThread::isMainThread());
      infos.push_back(AInfo);
      widths.push_back(AInfo.Bitmap->Width);
      firstBytes.push_back(AInfo.Bitmap->Pixels[0]);
    };
  }
};

// Posts pictures 1..ACount (width = frame number) from a worker thread, which must finish by itself.
void PostFromWorker(engine::TPreviewMailbox& ABox, TShown& AShown, int ACount, int ATask = 0) {
  std::thread worker([&] {
    for (int i = 1; i <= ACount; ++i) ABox.Post(AShown.Handler(), ATask, Picture(i), i, i * 1000);
  });
  worker.join();  // no main-thread serving meanwhile: a worker that waited for it would hang here
}

TEST(PreviewMailbox, AWorkerNeverWaitsAndTheMainThreadShowsOnlyTheNewestPicture) {
  TShown shown;
  {
    engine::TPreviewMailbox box;
    PostFromWorker(box, shown, 50, 3);
    base::MainThread::processPending();
    ASSERT_EQ(shown.infos.size(), 1u) << "the older pictures were replaced while the main thread was behind";
    EXPECT_EQ(shown.infos[0].TaskIndex, 3);
    EXPECT_EQ(shown.infos[0].FrameNumber, 50);
    EXPECT_EQ(shown.infos[0].PTS, 50000);
    EXPECT_EQ(shown.widths[0], 50);
    EXPECT_EQ(shown.firstBytes[0], 50) << "the copy holds the pixels of the picture posted";

    // Once shown, the next picture is delivered again: the box is not stuck on "queued".
    PostFromWorker(box, shown, 2);
    base::MainThread::processPending();
    ASSERT_EQ(shown.infos.size(), 2u);
    EXPECT_EQ(shown.infos[1].FrameNumber, 2);
  }
  base::MainThread::processPending();
  EXPECT_EQ(shown.infos.size(), 2u);
}

TEST(PreviewMailbox, NothingIsShownAfterTheBoxIsClosedOrGone) {
  // A delivery is queued for the main thread in each case before the box closes or goes away.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    TShown shown;
    auto box = std::make_unique<engine::TPreviewMailbox>();
    PostFromWorker(*box, shown, 3);
    if (destroy)
      box.reset();
    else
      box->Close();
    base::MainThread::processPending();
    EXPECT_TRUE(shown.infos.empty());
    if (destroy) continue;
    PostFromWorker(*box, shown, 1);  // a closed box takes nothing
    base::MainThread::processPending();
    EXPECT_TRUE(shown.infos.empty());
    box->Open();
    PostFromWorker(*box, shown, 1);
    base::MainThread::processPending();
    EXPECT_EQ(shown.infos.size(), 1u) << "opened again, it delivers";
  }
}

TEST(PreviewMailbox, AHandlerMayCloseTheBoxItIsCalledFrom) {
  engine::TPreviewMailbox box;
  int calls = 0;
  std::thread worker([&] {
    box.Post(
        [&](const engine::TPreviewInfo& AInfo) {
          ++calls;
          box.Close();  // as a handler stopping the run does; the picture stays valid meanwhile
          EXPECT_EQ(AInfo.Bitmap->Width, 7);
        },
        0, Picture(7), 1, 0);
  });
  worker.join();
  base::MainThread::processPending();
  EXPECT_EQ(calls, 1);
}

}  // namespace
