#pragma once
// The hand-over of the live preview's pictures to the main thread. A worker posts a copy of its picture
// and goes straight on; one picture waits at a time, and a newer one replaces a picture the main thread
// has not shown yet, so a main thread that is behind drops pictures instead of holding up the workers.
// The delivery runs on the main thread with a bitmap that stays valid during the call.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/records/options_records.h"

namespace engine {

class TPreviewMailbox {
 public:
  using TDeliver = std::function<void(const TPreviewInfo& AInfo)>;

  TPreviewMailbox();
  // Closes the box: no delivery runs once the destructor has returned.
  ~TPreviewMailbox();
  TPreviewMailbox(const TPreviewMailbox&) = delete;
  TPreviewMailbox& operator=(const TPreviewMailbox&) = delete;

  // Any thread: copies the picture into the box, in place of one still waiting, and queues a delivery
  // to ADeliver on the main thread unless one is queued already. Ignored while the box is closed.
  void Post(TDeliver ADeliver, int ATaskIndex, const TBitmap24& ABitmap, int AFrameNumber, int64_t APTS);
  // Takes pictures again.
  void Open();
  // Drops the waiting picture and takes none until Open. Once it returns no delivery runs: one running
  // on another thread is waited for; called from inside a delivery, that delivery is the last.
  void Close();

 private:
  struct TBox;
  static void Deliver(TBox& ABox);
  std::shared_ptr<TBox> FBox;  // shared with the queued delivery, which may run after the mailbox is gone
};

}  // namespace engine
