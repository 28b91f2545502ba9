#pragma once
// The event loop's lock: held by the play thread while it handles one event. Made of a mutex and a
// condition variable so that a thread checker follows it; its release also notifies a wakeup (the
// player's), so that Stop's fallback can sleep until either the stop event or the lock comes free.
// Meets the Lockable requirements of std::lock_guard.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/wakeup.h"

namespace player {

class TEventLoopLock {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    released_.wait(guard, [this] { return !held_; });
    held_ = true;
  }
  bool try_lock() {
    std::lock_guard guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    released_.notify_one();
    if (base::TWakeup* wake = onRelease_.load()) wake->Notify();
  }
  bool Held() const {
    std::lock_guard guard(mutex_);
    return held_;
  }
  // Every release from now on notifies AWake, which must outlive the lock.
  void NotifyOnRelease(base::TWakeup* AWake) { onRelease_ = AWake; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;  // guarded by mutex_
  std::atomic<base::TWakeup*> onRelease_{nullptr};
};

}  // namespace player
