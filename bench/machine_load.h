#pragma once
// The machine's CPU use from /proc/stat, so that a benchmark can wait for other work to die down before a
// case and say how much other work ran beside it.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace bench {

struct TCpuTimes {
  double busy = 0;  // CPU seconds spent on anything but idling, all CPUs together
};

inline TCpuTimes ReadCpuTimes() {
  std::ifstream stat("/proc/stat");
  std::string label;
  uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  stat >> label >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return {static_cast<double>(user + nice + system + irq + softirq + steal) / tick};
}

// Waits until the machine has been nearly idle (under AMaxCores busy) for a second, at most ALimit.
// False when it never was: the case then runs beside the other work, which its figures will show.
inline bool WaitForQuiet(std::chrono::seconds ALimit, double AMaxCores = 0.2) {
  const auto give_up = std::chrono::steady_clock::now() + ALimit;
  do {
    const TCpuTimes before = ReadCpuTimes();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (ReadCpuTimes().busy - before.busy < AMaxCores) return true;
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

}  // namespace bench
