#pragma once
// A manual-reset event: stays signalled until reset, like the platform event objects the engine waits on.
// Built on TWakeup: set() notifies it, and a wait that looks at more than this event (the main thread's,
// which also serves queued calls) sleeps on wakeup().
#include <atomic>
#include <chrono>

#include "base/wakeup.h"

namespace base {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool signalled = false) : signalled_(signalled) {}

  void set() {
    signalled_ = true;
    wake_.Notify();
  }
  void reset() { signalled_ = false; }
  bool isSet() const { return signalled_; }
  void wait() const {
    wake_.Wait([this] { return signalled_.load(); });
  }
  // Returns true when signalled within the timeout.
  bool waitFor(std::chrono::milliseconds timeout) const {
    return wake_.WaitFor(timeout, [this] { return signalled_.load(); });
  }
  // Notified by every set().
  TWakeup& wakeup() const { return wake_; }

 private:
  mutable TWakeup wake_;
  std::atomic<bool> signalled_;
};

}  // namespace base
