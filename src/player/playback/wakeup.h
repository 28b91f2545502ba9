#pragma once
// A condition that threads wait on with their own predicates over atomic flags. Whoever changes a flag
// that a waiter looks at calls Notify() after the change: taking the lock there orders the change before
// the waiter's check, so no wake-up is lost even though the flags are not guarded by this mutex.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace player {

class TWakeup {
 public:
  void Notify() {
    { std::lock_guard lock(mutex_); }
    cond_.notify_all();
  }
  template <class Pred>
  void Wait(Pred pred) {
    std::unique_lock lock(mutex_);
    cond_.wait(lock, pred);
  }
  // Returns pred() at the end: false when the time ran out first.
  template <class Rep, class Period, class Pred>
  bool WaitFor(std::chrono::duration<Rep, Period> timeout, Pred pred) {
    std::unique_lock lock(mutex_);
    return cond_.wait_for(lock, timeout, pred);
  }
  template <class Clock, class Duration, class Pred>
  bool WaitUntil(std::chrono::time_point<Clock, Duration> deadline, Pred pred) {
    std::unique_lock lock(mutex_);
    return cond_.wait_until(lock, deadline, pred);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
};

}  // namespace player
