#pragma once
// A job as a run takes it: plain records the caller builds from wherever it keeps its jobs (the
// window's rows, a batch file), and what the run reports back about it.
#include <cstdint>
#include <string>

#include "app/run/job_state.h"
#include "engine/records/options_records.h"

namespace app::run {

struct TRunJob {
  int Id = -1;                    // the caller's own key (a row, a batch index); every report carries it
  engine::TInputOptions Input;    // Input.FileName: the file converted
  engine::TOutputOptions Output;  // Output.FileName: the output, written as its .part file until it ends
  int64_t Duration = 0;           // µs of media, for the run's estimate; 0: unknown
  std::string Problem;            // not empty: the job cannot be used and fails with this reason
};

// How a job ended.
struct TJobEnd {
  int Id = -1;
  TJobState State = TJobState::jsFailed;
  // A failed job's reason: why it could not be set up when that is what failed it, else the task's error.
  std::string Message;
  // Where the output went when not under the name asked for ("": that name, or none).
  std::string SavedAs;
  bool BeforeRun = false;       // it never got a task: it ended while the run was being built
  engine::TTerminateInfo Info;  // the task's own report (TaskIndex -1 for a job that never got a task)
};

}  // namespace app::run
