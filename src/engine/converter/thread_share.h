#pragma once
// How many threads each task's codecs get: the cores of the machine shared among the tasks that run at
// the same time, so that a lone conversion uses every core and a full run does not oversubscribe them.
namespace engine {

// libavcodec warns against more threads per codec than this, and gains little beyond it.
inline constexpr int kMaxCodecThreads = 16;

// The CPUs this process may run on (its affinity mask), at least 1.
int MachineCores();

// The codec threads of one task. AExplicit > 0 is the user's own count; otherwise the task's share of
// ACores among ARunningTasks. Always 1 to kMaxCodecThreads.
int CodecThreadsPerTask(int ACores, int ARunningTasks, int AExplicit);

}  // namespace engine
