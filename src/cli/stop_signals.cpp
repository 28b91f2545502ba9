#include "cli/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include "base/final_step.h"

namespace cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int ASignal) {
  int none = 0;
  if (gStopSignal.compare_exchange_strong(none, ASignal)) return;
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
  for (int s : kStopSignals) std::signal(s, OnStopSignal);
}

void RemoveStopSignals() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
}

int StopSignal() { return gStopSignal.load(); }

int StoppedExitStatus() { return 128 + StopSignal(); }

}  // namespace cli
