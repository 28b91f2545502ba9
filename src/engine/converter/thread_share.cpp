#include "engine/converter/thread_share.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace engine {

int MachineCores() {
  // The affinity mask, not the CPUs online: a program confined to some CPUs (taskset, a cpuset) must not
  // start more threads than it may run at once.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int CodecThreadsPerTask(int ACores, int ARunningTasks, int AExplicit) {
  const int threads = AExplicit > 0 ? AExplicit : std::max(1, ACores) / std::max(1, ARunningTasks);
  return std::clamp(threads, 1, kMaxCodecThreads);
}

}  // namespace engine
