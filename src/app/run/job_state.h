#pragma once
// Where a job of a run stands, for the window's job list and vornel-cli alike, and how a task's end
// decides it.
#include "engine/records/options_records.h"

namespace app::run {

// Waiting: not converted yet; converting: its first progress came; the rest say how it ended. A job a
// stop ended while it waited wrote nothing and was never stopped: it is "not started".
enum class TJobState { jsWaiting, jsConverting, jsFinished, jsStopped, jsFailed, jsNotStarted };

// How a task's end leaves its job: an error fails it even when the loop had ended by itself.
TJobState EndState(const engine::TTerminateInfo& AInfo);

}  // namespace app::run
