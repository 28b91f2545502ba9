// vornel-cli batch: a list of jobs in a batch file (batch_status.h, app/job_batch.h), converted here
// (run), as a Slurm job array (submit), watched (status) and finished (resume).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/job_batch.h"
#include "base/paths.h"
#include "base/text.h"
#include "cli/batch_claim.h"
#include "cli/batch_slice.h"
#include "cli/batch_slurm.h"
#include "cli/batch_status.h"
#include "cli/batch_view.h"
#include "cli/command.h"
#include "cli/convert_args.h"
#include "cli/job_run.h"

namespace cli {
namespace {

// One struct holds the options of every subcommand; each subcommand reads only the fields it
// defined.
struct TBatchArgs {
  std::string BatchFile = "jobs.json";
  bool Replace = false;
  std::string Slice;
  std::string Only;
  bool Json = false;
  std::string Partition;
  int MaxRunning = 0;
  int JobsPerTask = 1;
  std::vector<std::string> SbatchArgs;
  TConvertRequest Request;
};

// Global because CLI11 binds options to these fields when the command is defined and fills them at
// parse time, before the Run functions read them.
TBatchArgs args;
// Set by DefineBatch; RunBatchCommand asks each one whether it was parsed.
CLI::App* makeCommand = nullptr;
CLI::App* runCommand = nullptr;
CLI::App* submitCommand = nullptr;
CLI::App* statusCommand = nullptr;
CLI::App* resumeCommand = nullptr;

std::string Absolute(const std::string& APath) {
  // From /data, "./a/../jobs.json" gives "/data/jobs.json". These paths reach other nodes and
  // processes whose working folder may differ.
  return std::filesystem::absolute(APath).lexically_normal().string();
}

void AddBatchFile(CLI::App& ACommand) {
  ACommand.add_option("BATCH", args.BatchFile, "the batch file")->required();
}

// The program as every node starts it: this one's own path.
std::string ProgramPath() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  // /proc/self/exe names the running binary on Linux. When it cannot be read, the fallback is the
  // executable folder plus "vornel-cli".
  return error ? base::ExecutableFolder() + "/vornel-cli" : self.string();
}

void AddSubmitOptions(CLI::App& ACommand) {
  AddBatchFile(ACommand);
  ACommand.add_option("--partition", args.Partition, "the Slurm partition (default: the cluster's)");
  // Left at 0 when the option is absent, which TSubmitRequest reads as Slurm's own limit.
  ACommand.add_option("--max-running", args.MaxRunning, "array tasks running at once (default: no limit)")
      ->check(CLI::Range(1, 100000))
      ->type_name("M");
  ACommand
      .add_option("--jobs-per-task", args.JobsPerTask,
                  "jobs each array task converts in turn (default 1; array tasks start slowly)")
      ->check(CLI::Range(1, 100000))
      ->type_name("K");
  ACommand
      .add_option("--threads", args.Request.Threads,
                  "codec threads per conversion (default 0: the node's cores)")
      ->check(CLI::Range(0, 16))
      ->type_name("N");
  // Kept in args.Request and copied into TSubmitRequest, so each array task's batch run gets the
  // same setting.
  DefineHardwareOption(ACommand, args.Request.Hardware);  // passed on to every node's batch run
  DefineStallLimitOption(ACommand, args.Request.StallLimit);
  ACommand
      .add_option("--sbatch-arg", args.SbatchArgs, "an argument for sbatch, e.g. --sbatch-arg=--time=1:00:00")
      ->allow_extra_args(false)
      ->type_name("ARG");
}

void DefineBatch(CLI::App& ACommand) {
  // Exactly one subcommand must be given; RunBatchCommand's final fallback to resume depends on
  // that.
  ACommand.require_subcommand(1);
  makeCommand =
      ACommand.add_subcommand("make", "writes a batch file: one job per FILE with a preset and its choices");
  // make binds its job options to the same args.Request that run uses.
  DefineJobOptions(*makeCommand, args.Request);
  makeCommand->add_option("--batch", args.BatchFile, "the batch file to write (default jobs.json)")
      ->type_name("FILE");
  makeCommand->add_flag("--replace", args.Replace, "replace an existing batch file");
  DefineFiles(*makeCommand, args.Request);

  runCommand = ACommand.add_subcommand(
      "run", "converts the batch's jobs here, writing their status records; a job done before is skipped");
  AddBatchFile(*runCommand);
  DefineRunOptions(*runCommand, args.Request);
  runCommand->add_option("--slice", args.Slice, "only every M-th job from the K-th (K from 0)")
      ->type_name("K/M");
  runCommand
      ->add_option("--only", args.Only,
                   "only these jobs (indexes from 0: \"0-3,7\"); --slice takes its share")
      ->type_name("LIST");

  submitCommand =
      ACommand.add_subcommand("submit", "submits the batch to Slurm as one job array; prints its job id");
  AddSubmitOptions(*submitCommand);

  statusCommand = ACommand.add_subcommand("status", "each job's state and the whole batch's percentage");
  AddBatchFile(*statusCommand);
  statusCommand->add_flag("--json", args.Json, "one JSON document, for scripts");

  resumeCommand = ACommand.add_subcommand(
      "resume", "submits again the jobs that failed or never finished (Slurm holding none of the batch)");
  // resume takes the same options as submit, because it also submits an array.
  AddSubmitOptions(*resumeCommand);
}

bool ReadBatch(std::vector<app::TBatchJob>& AJobs) {
  std::string error;
  if (app::ReadBatchFile(args.BatchFile, AJobs, error)) return true;
  std::fprintf(stderr, "vornel-cli: %s\n", error.c_str());
  return false;
}

int RunMake() {
  std::string error;
  if (!FinishConvertRequest(*makeCommand, args.Request, error)) return UsageError(error);
  // An existing batch file is kept unless --replace is given.
  if (base::FileExists(args.BatchFile) && !args.Replace)
    return UsageError(args.BatchFile + " exists (--replace replaces it)");
  std::vector<app::TBatchJob> jobs;
  const TConvertRequest& r = args.Request;
  for (const std::string& file : r.Files) {
    // Input and output paths are made absolute so the batch works from any folder and on any node.
    auto job = app::MakeBatchJob(Absolute(file), r.PresetKey, r.Positions, Absolute(r.OutputFolder),
                                 r.Overwrite, error);
    // The first file that cannot become a job stops everything before the batch file is written.
    if (!job) return UsageError(error);
    jobs.push_back(std::move(*job));
  }
  if (!app::WriteBatchFile(args.BatchFile, jobs)) {
    std::fprintf(stderr, "vornel-cli: cannot write %s\n", args.BatchFile.c_str());
    return 1;
  }
  std::printf("%s: %zu jobs\n", args.BatchFile.c_str(), jobs.size());
  return 0;
}

// The jobs of --only (all without it), or a usage complaint in AError.
std::optional<std::vector<size_t>> ChosenJobs(size_t ACount, std::string& AError) {
  std::vector<size_t> jobs;
  if (args.Only.empty()) {
    for (size_t i = 0; i < ACount; ++i) jobs.push_back(i);
    return jobs;
  }
  const auto list = ParseJobList(args.Only);
  if (!list) {
    AError = "--only wants job indexes like 0-3,7, not '" + args.Only + "'";
    return std::nullopt;
  }
  // Every index is checked against the batch size: with 5 jobs, any index of 5 or more is refused.
  for (const size_t job : *list)
    if (job >= ACount) {
      AError =
          "--only: the batch has no job " + std::to_string(job) + " (it has " + std::to_string(ACount) + ")";
      return std::nullopt;
    }
  return list;
}

std::string SlurmTaskName() {
  const char* job = std::getenv("SLURM_ARRAY_JOB_ID");
  const char* task = std::getenv("SLURM_ARRAY_TASK_ID");
  // An array task is named like "57_3". A plain Slurm job gives its id alone, and outside Slurm
  // the name is "".
  if (job && task) return std::string(job) + "_" + task;
  const char* plain = std::getenv("SLURM_JOB_ID");
  return plain ? plain : "";
}

// Who this runner is, as "batch status" names a claim's holder.
std::string RunnerName() {
  std::string name = HostName() + " pid " + std::to_string(::getpid());
  if (const std::string task = SlurmTaskName(); !task.empty()) name += " (Slurm " + task + ")";
  // The start time makes two runners with the same host and pid at different times carry different
  // names.
  return name + " since " + UtcNow();
}

// The jobs of this run (their batch indexes): the chosen ones of the slice that this runner could claim,
// less those done before. The claims are kept in AClaims for the run's length.
std::vector<size_t> JobsToRun(const std::vector<size_t>& AChosen, const TSlice& ASlice,
                              const std::string& AFolder,
                              std::vector<std::unique_ptr<base::TFileLock>>& AClaims) {
  std::vector<size_t> mine;
  const std::string runner = RunnerName();
  // SliceOf takes this runner's share of the chosen jobs.
  for (const size_t job : SliceOf(AChosen, ASlice)) {
    // Claimed first, then judged: a record read before the claim could be one a runner is about to end.
    std::unique_ptr<base::TFileLock> claim = ClaimJob(AFolder, job, runner);
    // A job claimed elsewhere is skipped without writing any record; its holder's name is shown
    // when it can be read.
    if (!claim) {
      const std::string holder = ClaimHolder(AFolder, job);
      std::printf("job %zu: passed over, held by %s\n", job,
                  holder.empty() ? "another runner" : holder.c_str());
      continue;
    }
    const auto last = LastStatus(AFolder, job);
    // Skipped only if the output still exists; a done job whose output is gone is converted again.
    if (last && last->State == "done" && base::FileExists(last->Output)) {
      std::printf("job %zu: done before -> %s\n", job, last->Output.c_str());
      continue;
    }
    mine.push_back(job);
    // mine and AClaims grow together, so each kept claim belongs to the job at the same position.
    AClaims.push_back(std::move(claim));
  }
  return mine;
}

// Each job's status records as the run goes: "running" at its first progress, then how it ended.
class TStatusWriter {
 public:
  // AMine maps each position in the run's job list to the job's batch index.
  TStatusWriter(std::string AFolder, std::vector<size_t> AMine)
      : FFolder(std::move(AFolder)), FMine(std::move(AMine)) {}

  // The callbacks capture this, so the writer must outlive RunJobs.
  TRunEvents Events() {
    TRunEvents events;
    events.Started = [this](size_t AJob, const TJobView& AView) {
      // The start time is kept for the final record. If a job ends without starting, FStarted's
      // operator[] inserts "", so Started stays empty.
      FStarted[AJob] = UtcNow();
      Record(AJob, "running", AView);
    };
    events.Ended = [this](size_t AJob, const TJobView& AView) {
      Record(AJob, TConvertDisplay::StateText(AView.State), AView);
    };
    return events;
  }
  bool Unwritten() const { return FUnwritten; }

 private:
  void Record(size_t AJob, const std::string& AState, const TJobView& AView) {
    TStatusRecord status = FBase;
    // AJob is a position in the run's job list; FMine turns it into the batch index, so the record
    // lands in the right job's file.
    status.Job = static_cast<int>(FMine[AJob]);
    status.State = AState;
    status.Input = AView.Input;
    status.Output = AView.Output;
    status.Message = AView.Message;
    status.Started = FStarted[AJob];
    // Only an ended state carries an end time.
    if (AState != "running") status.Ended = UtcNow();
    // A failed append is remembered and the run goes on; RunBatch reports it when all jobs have
    // ended.
    if (!AppendStatus(FFolder, status)) FUnwritten = true;
  }

  const std::string FFolder;
  const std::vector<size_t> FMine;  // the batch index of each job of the run
  // Built once per writer, since host, pid and Slurm task stay the same for the whole run.
  const TStatusRecord FBase{
      .Host = HostName(), .Pid = static_cast<long>(::getpid()), .SlurmJob = SlurmTaskName()};
  std::map<size_t, std::string> FStarted;
  bool FUnwritten = false;
};

int RunBatch() {
  std::string error;
  FinishRunOptions(*runCommand, args.Request);
  // Starts as a default TSlice when no --slice is given. Otherwise ParseSlice replaces it, and a
  // failed parse becomes a usage error.
  std::optional<TSlice> slice = TSlice{};
  if (!args.Slice.empty() && !(slice = ParseSlice(args.Slice)))
    return UsageError("--slice wants K/M with 0 <= K < M, not '" + args.Slice + "'");
  std::vector<app::TBatchJob> batch;
  if (!ReadBatch(batch)) return 1;
  const auto chosen = ChosenJobs(batch.size(), error);
  if (!chosen) return UsageError(error);
  const std::string folder = StatusFolder(Absolute(args.BatchFile));
  // Created before any job is claimed, so a folder that cannot be made stops the run before any
  // job is claimed.
  if (!base::ForceDirectories(folder)) {
    std::fprintf(stderr, "vornel-cli: cannot create %s\n", folder.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<base::TFileLock>> claims;
  const std::vector<size_t> mine = JobsToRun(*chosen, *slice, folder, claims);
  // Nothing to do, for instance when every chosen job is done or held by others, is still success.
  if (mine.empty()) return 0;
  std::vector<app::TBatchJob> jobs;
  // Jobs are copied in the order of mine, so position i in RunJobs is batch job mine[i].
  for (const size_t job : mine) jobs.push_back(batch[job]);
  TStatusWriter writer(folder, mine);
  // claims lives until this function returns, so every claim is held throughout RunJobs.
  const int status = RunJobs(jobs, RunSettingsOf(args.Request), writer.Events());
  if (writer.Unwritten()) {
    std::fprintf(stderr, "vornel-cli: status records could not all be written into %s\n", folder.c_str());
    // Missing records make the exit code nonzero even when every conversion succeeded; a failure
    // code from the conversions is kept as it is.
    return status == 0 ? 1 : status;
  }
  return status;
}

// ANote: said (on stderr) once the submission went through.
int Submit(const std::vector<size_t>& AJobs, bool AAllJobs, const std::string& ANote = {}) {
  const std::string batchFile = Absolute(args.BatchFile);
  const std::string folder = StatusFolder(batchFile);
  TSubmitRequest request{.BatchFile = batchFile,
                         .Program = ProgramPath(),
                         .Jobs = AJobs,
                         .AllJobs = AAllJobs,
                         .Partition = args.Partition,
                         .MaxRunning = args.MaxRunning,
                         .JobsPerTask = args.JobsPerTask,
                         .Threads = args.Request.Threads,
                         .Hardware = args.Request.Hardware,
                         .StallLimit = args.Request.StallLimit,
                         .SbatchArgs = args.SbatchArgs};
  std::string error;
  // When sbatch fails, nothing is noted in the status folder.
  const std::optional<std::string> id = SubmitArray(request, folder, error);
  if (!id) {
    std::fprintf(stderr, "vornel-cli: %s\n", error.c_str());
    return 1;
  }
  // Tasks comes from TaskCount over the submitted jobs and --jobs-per-task, matching how the array
  // was sized.
  const TSubmission submission{*id, AJobs, TaskCount(AJobs.size(), args.JobsPerTask), UtcNow()};
  if (!AppendSubmission(folder, submission))
    std::fprintf(stderr, "vornel-cli: Slurm job %s could not be noted in %s\n", id->c_str(), folder.c_str());
  if (!ANote.empty()) std::fprintf(stderr, "%s\n", ANote.c_str());
  // Only the job id goes to stdout, for scripts; notes and errors go to stderr.
  std::printf("%s\n", id->c_str());
  return 0;
}

int RunSubmit() {
  std::vector<app::TBatchJob> batch;
  if (!ReadBatch(batch)) return 1;
  // An empty batch is refused instead of submitting an array with no tasks.
  if (batch.empty()) return UsageError(args.BatchFile + " has no jobs");
  std::vector<size_t> all;
  for (size_t i = 0; i < batch.size(); ++i) all.push_back(i);
  // AllJobs is true, so no --only list is passed to the tasks.
  return Submit(all, true);
}

int RunResume() {
  std::vector<app::TBatchJob> batch;
  if (!ReadBatch(batch)) return 1;
  const TBatchView view = ViewBatch(Absolute(args.BatchFile), batch, true);
  // Without Slurm's answer, a running task cannot be told from a lost one, so nothing is
  // resubmitted.
  if (!view.SlurmError.empty()) {
    std::fprintf(stderr, "vornel-cli: %s; not resuming\n", view.SlurmError.c_str());
    return 1;
  }
  // Any live task anywhere in the batch blocks resume, even if the jobs to resume are others.
  if (view.SlurmLive) {
    std::fprintf(stderr,
                 "vornel-cli: Slurm still holds tasks of this batch; wait for them or scancel them\n");
    return 1;
  }
  std::vector<size_t> again;
  for (const TJobStateView& job : view.Jobs)
    if (NeedsResume(job)) again.push_back(job.Job);
  if (again.empty()) {
    std::printf("nothing to resume: %zu of %zu jobs done\n", view.Done, view.Jobs.size());
    return 0;
  }
  // AllJobs is false, so the tasks are limited to these jobs through --only.
  return Submit(again, false, "resuming jobs " + FormatJobList(again));
}

void PrintStatus(const TBatchView& AView) {
  std::printf("job\tstate\tslurm\tinput\toutput or reason\theld by\n");
  for (const TJobStateView& job : AView.Jobs) {
    std::string slurm = job.SlurmTask.empty() ? "-" : job.SlurmTask;
    if (!job.SlurmState.empty()) slurm += " " + job.SlurmState;
    // A done job shows its output; any other job shows its message, or its output when there is no
    // message.
    const std::string detail = job.State == "done"   ? job.Output
                               : job.Message.empty() ? job.Output
                                                     : job.Message;
    std::printf("%zu\t%s\t%s\t%s\t%s\t%s\n", job.Job, job.State.c_str(), slurm.c_str(), job.Input.c_str(),
                detail.c_str(), job.Holder.empty() ? "-" : job.Holder.c_str());
  }
  // The percentage is rounded to whole numbers: 37.5 prints as 38.
  std::printf("%zu of %zu jobs done (%.0f%%)\n", AView.Done, AView.Jobs.size(), AView.Percent);
  if (!AView.SlurmError.empty()) std::printf("Slurm's view is missing: %s\n", AView.SlurmError.c_str());
}

void PrintStatusJson(const TBatchView& AView) {
  using json = nlohmann::ordered_json;
  json jobs = json::array();
  for (const TJobStateView& job : AView.Jobs) {
    json entry{{"job", job.Job}, {"state", job.State}, {"input", job.Input}};
    // Empty fields become JSON null rather than "", so scripts can test for absence.
    entry["output"] = job.Output.empty() ? json(nullptr) : json(job.Output);
    entry["message"] = job.Message.empty() ? json(nullptr) : json(job.Message);
    entry["started"] = job.Started.empty() ? json(nullptr) : json(job.Started);
    entry["ended"] = job.Ended.empty() ? json(nullptr) : json(job.Ended);
    entry["slurm_task"] = job.SlurmTask.empty() ? json(nullptr) : json(job.SlurmTask);
    entry["slurm_state"] = job.SlurmState.empty() ? json(nullptr) : json(job.SlurmState);
    entry["held_by"] = job.Holder.empty() ? json(nullptr) : json(job.Holder);
    jobs.push_back(entry);
  }
  json submissions = json::array();
  for (const TSubmission& s : AView.Submissions)
    submissions.push_back({{"slurm_job", s.SlurmJob},
                           {"jobs", FormatJobList(s.Jobs)},
                           {"tasks", s.Tasks},
                           {"submitted", s.Submitted}});
  const json document{{"batch", Absolute(args.BatchFile)},
                      {"total", AView.Jobs.size()},
                      {"done", AView.Done},
                      {"percent", AView.Percent},
                      {"slurm_live", AView.SlurmLive},
                      {"slurm_error", AView.SlurmError.empty() ? json(nullptr) : json(AView.SlurmError)},
                      {"submissions", submissions},
                      {"jobs", jobs}};
  std::printf("%s\n", document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

int RunStatus() {
  std::vector<app::TBatchJob> batch;
  if (!ReadBatch(batch)) return 1;
  // status always asks Slurm; when that fails, the reason is printed and the table is still shown.
  const TBatchView view = ViewBatch(Absolute(args.BatchFile), batch, true);
  if (args.Json)
    PrintStatusJson(view);
  else
    PrintStatus(view);
  return 0;
}

int RunBatchCommand() {
  if (makeCommand->parsed()) return RunMake();
  if (runCommand->parsed()) return RunBatch();
  if (submitCommand->parsed()) return RunSubmit();
  if (statusCommand->parsed()) return RunStatus();
  // Reached only for resume, because exactly one subcommand is required.
  return RunResume();
}

// Registered while static objects are initialized, before main parses the command line.
const CommandRegistration kRegistration({
    "batch",
    "a batch file of jobs: make it, run it here, submit it to Slurm, see its status, resume it",
    DefineBatch,
    RunBatchCommand,
});

}  // namespace
}  // namespace cli
