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
    std::unique_lock guard(FMutex);
    FReleased.wait(guard, [this] { return !FHeld; });
    FHeld = true;
  }
  bool try_lock() {
    std::lock_guard guard(FMutex);
    if (FHeld) return false;
    FHeld = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(FMutex);
      FHeld = false;
    }
    FReleased.notify_one();
    if (base::TWakeup* wake = FOnRelease.load()) wake->Notify();
  }
  bool Held() const {
    std::lock_guard guard(FMutex);
    return FHeld;
  }
  // Every release from now on notifies AWake, which must outlive the lock.
  void NotifyOnRelease(base::TWakeup* AWake) { FOnRelease = AWake; }

 private:
  mutable std::mutex FMutex;
  std::condition_variable FReleased;
  bool FHeld = false;  // guarded by FMutex
  std::atomic<base::TWakeup*> FOnRelease{nullptr};
};

}  // namespace player
