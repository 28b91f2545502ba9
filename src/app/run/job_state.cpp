/*
 * Decides a job's end state: an exception first, then a finished loop, then whether the task
 * started.
 */
#include "app/run/job_state.h"

namespace app::run {

TJobState EndState(const engine::TTerminateInfo& AInfo) {
  if (AInfo.Exception) return TJobState::jsFailed;
  if (AInfo.Finished) return TJobState::jsFinished;
  return AInfo.Started ? TJobState::jsStopped : TJobState::jsNotStarted;
}

}  // namespace app::run
