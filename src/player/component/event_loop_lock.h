#pragma once
// A lock that a waiter can give up on after a while, made of a mutex and a condition variable so that
// a timed attempt sleeps instead of polling (and thread checkers follow it, which they do not for the C
// library's timed mutex lock). Meets the Lockable requirements of std::lock_guard.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace player {

class TEventLoopLock {
 public:
  void lock() {
    std::unique_lock guard(FMutex);
    FReleased.wait(guard, [this] { return !FHeld; });
    FHeld = true;
  }
  bool try_lock_for(std::chrono::milliseconds timeout) {
    std::unique_lock guard(FMutex);
    if (!FReleased.wait_for(guard, timeout, [this] { return !FHeld; })) return false;
    FHeld = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(FMutex);
      FHeld = false;
    }
    FReleased.notify_one();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FReleased;
  bool FHeld = false;  // guarded by FMutex
};

}  // namespace player
