#include "cli/stop_signals.h"

#include <atomic>
#include <csignal>

namespace cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int ASignal) {
  int none = 0;
  gStopSignal.compare_exchange_strong(none, ASignal);
  // A second request means "now": the default handling ends the program.
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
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
