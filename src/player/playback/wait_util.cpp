/*
 * Picks the wait by the calling thread; off the main thread the result is pred() at the end, false
 * on timeout.
 */
#include "player/playback/wait_util.h"

#include "base/main_thread.h"

namespace player {

bool WaitServing(base::TWakeup& wake, const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  if (base::MainThread::isMainThread()) return base::MainThread::waitUntil(wake, pred, timeout);
  return wake.WaitFor(timeout, pred);
}

}  // namespace player
