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
    std::unique_lock guard(mutex_);
    released_.wait(guard, [this] { return !held_; });
    held_ = true;
  }
  bool try_lock_for(std::chrono::milliseconds timeout) {
    std::unique_lock guard(mutex_);
    if (!released_.wait_for(guard, timeout, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    released_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;  // guarded by mutex_
};

}  // namespace player
