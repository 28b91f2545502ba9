#pragma once
// The one wait of the system: a thread sleeps here with its own predicate over state it shares with
// other threads, and whoever changes that state calls Notify() after the change. Taking the lock in
// Notify orders the change before the waiter's check, so no wake-up is lost even when the state is not
// guarded by this mutex (atomics, or fields under their own locks). A timeout is only ever the caller's
// deadline; nobody re-checks on a timer.
//
// The main thread waits through base::MainThread::waitUntil(TWakeup&, ...), which also wakes for every
// call queued for it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace base {

class TWakeup {
 public:
  // Notifies under the lock: a waiter cannot return (and perhaps destroy this object) before Notify has
  // let go of it.
  void Notify() {
    std::lock_guard lock(mutex_);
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

}  // namespace base
