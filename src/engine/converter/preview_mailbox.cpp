#include "engine/converter/preview_mailbox.h"

#include <mutex>
#include <utility>

#include "base/main_thread.h"

namespace engine {

struct TPreviewMailbox::TBox {
  // Held while a picture is delivered (main thread) and by Close, which so waits for a delivery.
  std::recursive_mutex DeliverLock;
  TBitmap24 Shown;  // DeliverLock: the picture the handler is given

  // -- All of the following is guarded by Lock.
  std::mutex Lock;
  bool Opened = true;
  bool Queued = false;   // a delivery is queued for the main thread
  bool Waiting = false;  // Picture holds a picture not shown yet
  TBitmap24 Picture;
  TPreviewInfo Info;
  TDeliver Handler;
};

TPreviewMailbox::TPreviewMailbox() : FBox(std::make_shared<TBox>()) {}

TPreviewMailbox::~TPreviewMailbox() { Close(); }

void TPreviewMailbox::Post(TDeliver ADeliver, int ATaskIndex, const TBitmap24& ABitmap, int AFrameNumber,
                           int64_t APTS) {
  {
    std::lock_guard lock(FBox->Lock);
    if (!FBox->Opened) return;
    FBox->Picture = ABitmap;  // reuses the pixels of the picture it replaces
    FBox->Info.TaskIndex = ATaskIndex;
    FBox->Info.FrameNumber = AFrameNumber;
    FBox->Info.PTS = APTS;
    FBox->Handler = std::move(ADeliver);
    FBox->Waiting = true;
    if (FBox->Queued) return;  // the queued delivery takes this newer picture
    FBox->Queued = true;
  }
  base::MainThread::post([box = FBox] { Deliver(*box); });
}

void TPreviewMailbox::Deliver(TBox& ABox) {
  std::lock_guard delivering(ABox.DeliverLock);
  TPreviewInfo info;
  TDeliver handler;
  {
    std::lock_guard lock(ABox.Lock);
    ABox.Queued = false;
    if (!ABox.Opened || !ABox.Waiting) return;
    ABox.Waiting = false;
    std::swap(ABox.Shown, ABox.Picture);
    info = ABox.Info;
    handler = ABox.Handler;
  }
  info.Bitmap = &ABox.Shown;
  if (handler) handler(info);
}

void TPreviewMailbox::Open() {
  std::lock_guard lock(FBox->Lock);
  FBox->Opened = true;
}

void TPreviewMailbox::Close() {
  std::lock_guard delivering(FBox->DeliverLock);
  std::lock_guard lock(FBox->Lock);
  FBox->Opened = false;
  FBox->Waiting = false;
  FBox->Handler = nullptr;
}

}  // namespace engine
