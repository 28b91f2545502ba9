#pragma once
// A batch on Slurm: one job array per submission, whose task K of T runs
//   vornel-cli batch run BATCH --slice K/T [--only JOBS]
// so each task converts its share of the jobs in turn. Each submission is kept as a JSON line in the
// batch's status folder ("slurm-submissions.jsonl": the Slurm job id, the batch jobs and the task count),
// for "batch status" and "batch resume". Slurm's programs are found on PATH.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct TSubmitRequest {
  std::string BatchFile;  // absolute
  std::string Program;    // this vornel-cli, by the path every node runs it from
  std::vector<size_t> Jobs;
  bool AllJobs = true;  // Jobs is the whole batch: no --only list
  std::string Partition;
  int MaxRunning = 0;             // array tasks running at once; 0: Slurm's limit
  int JobsPerTask = 1;            // jobs each array task converts in turn
  int Threads = 0;                // codec threads per conversion (batch run --threads)
  std::string Hardware = "auto";  // batch run --hardware
  int StallLimit = 60;            // batch run --stall-limit
  std::vector<std::string> SbatchArgs;
};

struct TSubmission {
  std::string SlurmJob;
  std::vector<size_t> Jobs;
  int Tasks = 0;
  std::string Submitted;
};

int TaskCount(size_t AJobs, int AJobsPerTask);
// The sbatch command line of a submission (without the program's own path).
std::vector<std::string> SbatchCommand(const TSubmitRequest& ARequest, const std::string& AStatusFolder);
// Submits the array; its Slurm job id, or nothing with the reason in AError.
std::optional<std::string> SubmitArray(const TSubmitRequest& ARequest, const std::string& AStatusFolder,
                                       std::string& AError);

bool AppendSubmission(const std::string& AStatusFolder, const TSubmission& ASubmission);
std::vector<TSubmission> ReadSubmissions(const std::string& AStatusFolder);

// The array task ("57_3") whose share holds the job, under the latest submission that has it; "" when none.
std::string TaskOfJob(const std::vector<TSubmission>& ASubmissions, size_t AJob);

// Slurm's view of the submissions' array tasks, by "<job>_<task>": squeue's state of those it still
// holds (PENDING, RUNNING, ...), and sacct's of the ended ones where accounting exists. An error of
// squeue in AError (sacct without accounting is no error).
std::map<std::string, std::string> SlurmTaskStates(const std::vector<TSubmission>& ASubmissions,
                                                   std::string& AError);
// The states squeue still holds (waiting or running), as opposed to ended ones.
bool IsLiveSlurmState(const std::string& AState);

}  // namespace cli
