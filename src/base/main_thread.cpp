#include "base/main_thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace base {
namespace {

struct PendingCall {
  std::function<void()> fn;
  bool waited = false;
  bool done = false;
  std::exception_ptr error;
};

// -- All of the following is guarded by mutex.
std::mutex mutex;
std::condition_variable finished;  // a waited call has run
std::deque<std::shared_ptr<PendingCall>> queue;
std::optional<std::thread::id> mainId;
std::function<void()> wakeupHook;

// Calls queued so far; a waiting main thread compares it with what it saw before it served the queue,
// without taking the mutex (its check runs under its wakeup's lock).
std::atomic<uint64_t> queuedCount{0};

// -- The wakeups the main thread sleeps on right now (nested waits stack up); guarded by waitersMutex.
// Notified with waitersMutex held, so a wakeup cannot go away meanwhile; a waiter never holds its
// wakeup's lock while it takes waitersMutex, so the order is always waitersMutex, then the wakeup's.
std::mutex waitersMutex;
std::vector<TWakeup*> waiters;

// The wakeup of waits that look only at state the main thread's own calls change.
TWakeup queueWake;

class TWaitRegistration {
 public:
  explicit TWaitRegistration(TWakeup& AWake) : wake_(AWake) {
    std::lock_guard lock(waitersMutex);
    waiters.push_back(&wake_);
  }
  ~TWaitRegistration() {
    std::lock_guard lock(waitersMutex);
    waiters.erase(std::find(waiters.begin(), waiters.end(), &wake_));
  }
  TWaitRegistration(const TWaitRegistration&) = delete;
  TWaitRegistration& operator=(const TWaitRegistration&) = delete;

 private:
  TWakeup& wake_;
};

void enqueue(const std::shared_ptr<PendingCall>& call) {
  std::function<void()> wakeup;
  {
    std::lock_guard lock(mutex);
    queue.push_back(call);
    ++queuedCount;
    wakeup = wakeupHook;
  }
  MainThread::notifyWaiters();
  if (wakeup) wakeup();
}

}  // namespace

void MainThread::bindCurrentThread() {
  std::lock_guard lock(mutex);
  mainId = std::this_thread::get_id();
}

void MainThread::unbind() {
  std::lock_guard lock(mutex);
  mainId.reset();
}

bool MainThread::isMainThread() {
  std::lock_guard lock(mutex);
  return !mainId || *mainId == std::this_thread::get_id();
}

void MainThread::invokeAndWait(const std::function<void()>& fn) {
  if (isMainThread()) {
    fn();
    return;
  }
  auto call = std::make_shared<PendingCall>();
  call->fn = fn;
  call->waited = true;
  enqueue(call);
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return call->done; });
  if (call->error) std::rethrow_exception(call->error);
}

void MainThread::post(std::function<void()> fn) {
  if (!fn) return;
  auto call = std::make_shared<PendingCall>();
  call->fn = std::move(fn);
  enqueue(call);
}

int MainThread::processPending() {
  int ran = 0;
  for (;;) {
    std::shared_ptr<PendingCall> call;
    {
      std::lock_guard lock(mutex);
      if (queue.empty()) break;
      call = queue.front();
      queue.pop_front();
    }
    try {
      call->fn();
    } catch (...) {
      // A posted call has nobody to report to; a waited one hands the error back to its caller.
      if (call->waited) call->error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex);
      call->done = true;
    }
    finished.notify_all();
    ++ran;
  }
  return ran;
}

bool MainThread::waitUntil(TWakeup& AWake, const std::function<bool()>& pred,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const TWaitRegistration registered(AWake);
  for (;;) {
    // Read before serving: a call queued from here on wakes the wait below at once.
    const uint64_t seen = queuedCount.load();
    processPending();
    if (pred()) return true;
    if (!AWake.WaitUntil(deadline, [&] { return queuedCount.load() != seen || pred(); })) return false;
  }
}

void MainThread::waitUntil(TWakeup& AWake, const std::function<bool()>& pred) {
  const TWaitRegistration registered(AWake);
  for (;;) {
    const uint64_t seen = queuedCount.load();
    processPending();
    if (pred()) return;
    AWake.Wait([&] { return queuedCount.load() != seen || pred(); });
  }
}

bool MainThread::waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  return waitUntil(queueWake, pred, timeout);
}

void MainThread::notifyWaiters() {
  std::lock_guard lock(waitersMutex);
  for (TWakeup* w : waiters) w->Notify();
}

void MainThread::setWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(mutex);
  wakeupHook = std::move(wakeup);
}

}  // namespace base
