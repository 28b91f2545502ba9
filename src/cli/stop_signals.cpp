#include "cli/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "base/final_step.h"
#include "base/main_thread.h"

namespace cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The handler writes a byte here; a thread of ours reads it and wakes the waiters (writing to a pipe is
// safe in a signal handler, notifying a condition variable is not).
int gSignalPipe[2] = {-1, -1};

base::TWakeup& Wakeup() {
  static base::TWakeup wake;
  return wake;
}

void WatchSignalPipe() {
  for (;;) {
    char byte;
    const ssize_t got = ::read(gSignalPipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    Wakeup().Notify();
    base::MainThread::post([] {});
  }
}

// Once per process; the watching thread lives as long as the process.
void StartSignalWatch() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
    std::thread(WatchSignalPipe).detach();
  });
}

extern "C" void OnStopSignal(int ASignal) {
  int none = 0;
  if (gStopSignal.compare_exchange_strong(none, ASignal)) {
    if (gSignalPipe[1] >= 0) {
      const int saved = errno;
      const char byte = 1;
      [[maybe_unused]] const ssize_t put = ::write(gSignalPipe[1], &byte, 1);
      errno = saved;
    }
    return;
  }
  // A second request means "now", unless outputs are being finished off (flush, sync, rename): cut
  // short, that would leave only part files and no summary. It takes a moment; the command then ends.
  if (base::FinalStepsRunning() > 0) return;
  const int saved = errno;
  std::signal(ASignal, SIG_DFL);
  std::raise(ASignal);  // delivered once this handler returns: the default handling ends the program
  errno = saved;
}

}  // namespace

void InstallStopSignals() {
  StartSignalWatch();
  for (int s : kStopSignals) std::signal(s, OnStopSignal);
}

void RemoveStopSignals() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
}

int StopSignal() { return gStopSignal.load(); }

base::TWakeup& StopSignalWakeup() { return Wakeup(); }

int StoppedExitStatus() { return 128 + StopSignal(); }

}  // namespace cli
