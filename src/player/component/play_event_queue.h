#pragma once
// TPlayEvent: the queue between the engine's threads and the event thread. Ten slots hold at most nine
// entries; consecutive events of the same kind fold into one (the newest value wins), and when full the
// oldest entry is dropped, so a busy receiver never holds up playback.
#include <cstdint>
#include <mutex>

#include "base/manual_reset_event.h"

namespace player {

enum class TPlayEventKind : int32_t { pePosition = 1, peState = 2, peEndThread = 3 };

struct TPlayEventEntry {
  TPlayEventKind Kind;
  int32_t Spare;
  int64_t Value;  // position in microseconds, or the TPlayState
};

class TPlayEvent {
 public:
  static constexpr int kSlots = 10;

  void Post(TPlayEventKind kind, int64_t value);
  // Takes the oldest entry; false when empty. Clears FEvent when the queue becomes empty.
  bool Take(TPlayEventEntry& entry);
  int Count() const;
  void Clear();
  // Set while the queue is not empty.
  base::ManualResetEvent FEvent;

 private:
  mutable std::mutex FLock;
  // -- Guarded by FLock. FHeader = FTailer means empty; FTailer is the newest entry's slot.
  int FHeader = 0;
  int FTailer = 0;
  TPlayEventEntry FEvents[kSlots]{};
};

}  // namespace player
