#pragma once
// A batch's state as "batch status" shows it and "batch resume" reads it: each job's last status record,
// whether its output is still there, and Slurm's view of the array task that holds it.
#include <string>
#include <vector>

#include "app/job_batch.h"
#include "cli/batch_slurm.h"
#include "cli/batch_status.h"

namespace cli {

struct TJobStateView {
  size_t Job = 0;
  std::string Input;
  // "waiting" (no record yet), "queued" (its array task waits or runs an earlier job), "running",
  // "done", "failed", "stopped", "not started", "lost" (its process or array task ended without a
  // result: a node failure, a kill, scancel before it started), "missing" (done, but the output is gone),
  // "bad record" (the batch file's record cannot be used).
  std::string State;
  std::string Output;
  std::string Message;
  std::string Started;
  std::string Ended;
  std::string SlurmTask;   // "57_3" when a submission holds the job
  std::string SlurmState;  // that task's state in Slurm, when Slurm still knows it
  std::string Holder;      // the runner holding the job's claim now (cli/batch_claim.h), "" when none
};

struct TBatchView {
  std::vector<TJobStateView> Jobs;
  std::vector<TSubmission> Submissions;
  size_t Done = 0;
  double Percent = 0;      // done jobs of all, 0 to 100
  bool SlurmLive = false;  // a submission still has tasks waiting or running
  std::string SlurmError;  // why Slurm's view is missing, "" when it was asked and answered (or not asked)
};

// AAskSlurm: query squeue/sacct when the batch has submissions.
TBatchView ViewBatch(const std::string& ABatchFile, const std::vector<app::TBatchJob>& AJobs, bool AAskSlurm);

// A job that "batch resume" submits again: not done, not waiting or running in Slurm, claimed by no
// runner, record usable.
bool NeedsResume(const TJobStateView& AJob);

}  // namespace cli
