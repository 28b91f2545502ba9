/*
 * Post and Take share FLock. Post sets FEvent after releasing the lock; Take and Clear reset it
 * once the ring is empty.
 */
#include "player/component/play_event_queue.h"

namespace player {

void TPlayEvent::Post(TPlayEventKind kind, int64_t value) {
  {
    std::lock_guard lock(FLock);
    // An event of the same kind as the newest entry overwrites that slot, so pePosition 1 followed
    // by pePosition 2 leaves one entry holding 2.
    if (FHeader == FTailer || FEvents[FTailer].Kind != kind) {
      FTailer = (FTailer + 1) % kSlots;
      if (FTailer == FHeader) FHeader = (FHeader + 1) % kSlots;  // full: drop the oldest
    }
    FEvents[FTailer] = {kind, 0, value};
  }
  FEvent.set();
}

bool TPlayEvent::Take(TPlayEventEntry& entry) {
  std::lock_guard lock(FLock);
  if (FHeader == FTailer) {
    FEvent.reset();
    return false;
  }
  FHeader = (FHeader + 1) % kSlots;
  entry = FEvents[FHeader];
  if (FHeader == FTailer) FEvent.reset();
  return true;
}

int TPlayEvent::Count() const {
  std::lock_guard lock(FLock);
  return (FTailer - FHeader + kSlots) % kSlots;
}

void TPlayEvent::Clear() {
  std::lock_guard lock(FLock);
  FHeader = FTailer = 0;
  FEvent.reset();
}

}  // namespace player
