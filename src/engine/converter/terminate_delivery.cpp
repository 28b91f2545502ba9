#include "engine/converter/terminate_delivery.h"

#include "base/main_thread.h"
#include "media/ff_logger.h"

namespace engine {

TDoTerminateThread::~TDoTerminateThread() {
  std::thread worker;
  {
    std::lock_guard lock(FLock);
    FQuit = true;
    worker = std::move(FThread);
  }
  FChanged.notify_all();
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();  // destroyed from inside a handler: the thread ends after it returns
    else
      worker.join();
  }
}

void TDoTerminateThread::Deliver(TTerminateEvent AOnTerminate, void* ASender,
                                 const TTerminateInfo& ATerminateInfo) {
  if (!AOnTerminate) return;
  {
    std::lock_guard lock(FLock);
    FQueue.push_back(TItem{std::move(AOnTerminate), ASender, ATerminateInfo});
    if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
  }
  FChanged.notify_all();
}

void TDoTerminateThread::Run() {
  std::unique_lock lock(FLock);
  for (;;) {
    FChanged.wait(lock, [this] { return FQuit || !FQueue.empty(); });
    if (FQueue.empty()) return;  // quit with nothing left to deliver
    TItem item = std::move(FQueue.front());
    FQueue.pop_front();
    FBusy = true;
    lock.unlock();
    try {
      item.Handler(item.Sender, item.Info);
    } catch (const std::exception& e) {
      // Nobody waits for this thread, so the error can only be logged.
      media::FFLogger().Log(this, media::TLogLevel::llError, std::string("OnTerminate: ") + e.what());
    } catch (...) {
      media::FFLogger().Log(this, media::TLogLevel::llError, "OnTerminate: unknown error");
    }
    lock.lock();
    FBusy = false;
    lock.unlock();
    FChanged.notify_all();
    FIdleWake.Notify();  // outside FLock: the main thread checks Idle() under the wakeup's lock
    // The handler ran here, not on the main thread: a wait there may be looking at what it changed.
    base::MainThread::notifyWaiters();
    lock.lock();
  }
}

bool TDoTerminateThread::Idle() const {
  std::lock_guard lock(FLock);
  return FQueue.empty() && !FBusy;
}

bool TDoTerminateThread::OnDeliveryThread() const {
  std::lock_guard lock(FLock);
  return FThread.joinable() && FThread.get_id() == std::this_thread::get_id();
}

void TDoTerminateThread::WaitIdle() {
  if (OnDeliveryThread()) return;  // a handler waiting for itself would never return
  if (base::MainThread::isMainThread()) {
    base::MainThread::waitUntil(FIdleWake, [this] { return Idle(); });
    return;
  }
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return FQueue.empty() && !FBusy; });
}

}  // namespace engine
