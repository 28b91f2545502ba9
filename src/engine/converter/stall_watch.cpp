/*
 * Runs each look on one thread that sleeps until the time the previous look returned, or until
 * Wake or End sets a flag; Begin ends any earlier watch first.
 */
#include "engine/converter/stall_watch.h"

#include <chrono>
#include <utility>

namespace engine {

void TStallWatch::Begin(TLook ALook) {
  End();
  std::lock_guard lock(FLock);
  FQuit = false;
  // Set so the new thread makes its first look at once instead of waiting.
  FWoken = true;
  FThread = std::thread([this, look = std::move(ALook)] { Run(look); });
}

void TStallWatch::Wake() {
  {
    std::lock_guard lock(FLock);
    FWoken = true;
  }
  FChanged.notify_all();
}

void TStallWatch::End() {
  std::thread thread;
  {
    std::lock_guard lock(FLock);
    FQuit = true;
    thread = std::move(FThread);
  }
  FChanged.notify_all();
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    thread.detach();  // ended from a look: the thread leaves right after it
  else
    thread.join();
}

void TStallWatch::Run(const TLook& ALook) {
  using TSteady = std::chrono::steady_clock;
  std::unique_lock lock(FLock);
  int64_t next = kNever;
  for (;;) {
    const auto woken = [this] { return FQuit || FWoken; };
    if (next == kNever)
      FChanged.wait(lock, woken);
    else
      FChanged.wait_until(lock, TSteady::time_point(std::chrono::microseconds(next)), woken);
    if (FQuit) return;
    FWoken = false;
    // Unlocked during the look so Wake and End, even from inside the look, do not block on FLock.
    lock.unlock();
    next = ALook(
        std::chrono::duration_cast<std::chrono::microseconds>(TSteady::now().time_since_epoch()).count());
    lock.lock();
  }
}

}  // namespace engine
