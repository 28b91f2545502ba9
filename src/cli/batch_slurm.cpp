/*
 * Runs a batch on Slurm as one job array and follows it afterwards. SbatchCommand builds an sbatch
 * call in which each task runs "batch run" on one slice of the job list, and SubmitArray submits
 * it and returns the array's job id. Submissions are appended as JSON lines in the status folder
 * and read back by ReadSubmissions. TaskOfJob maps a job to its task by the same slicing, and
 * SlurmTaskStates asks sacct and squeue for each task's state.
 */
#include "cli/batch_slurm.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "base/paths.h"
#include "base/text.h"
#include "cli/batch_slice.h"
#include "cli/batch_status.h"
#include "cli/programs.h"

namespace cli {

namespace {

using json = nlohmann::ordered_json;

// The --wrap line is run by a shell, so each value goes in single quotes, and each quote inside
// becomes '\'': it's gives 'it'\''s'.
std::string ShellQuote(const std::string& AText) {
  std::string quoted = "'";
  for (const char c : AText) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string SubmissionsFile(const std::string& AStatusFolder) {
  return AStatusFolder + "/slurm-submissions.jsonl";
}

// Each task's share: "<job>_<task>" for every task of every submission.
std::vector<std::string> JobIds(const std::vector<TSubmission>& ASubmissions) {
  // Collects only each submission's array job id. This is what sacct -j takes and what
  // ReadStateLines matches before the underscore.
  std::vector<std::string> ids;
  for (const TSubmission& submission : ASubmissions) ids.push_back(submission.SlurmJob);
  return ids;
}

// "57_3|RUNNING" lines; the first field may be "57_[4-9%2]" for tasks squeue has not split.
void ReadStateLines(const std::string& AText, const std::set<std::string>& AJobs,
                    std::map<std::string, std::string>& AStates) {
  for (const std::string& line : base::Split(AText, '\n')) {
    const std::vector<std::string> fields = base::Split(line, '|');
    if (fields.size() < 2) continue;
    const std::string& id = fields[0];
    const size_t underscore = id.find('_');
    // Ids without an underscore, and jobs this batch did not submit, are skipped.
    if (underscore == std::string::npos || !AJobs.count(id.substr(0, underscore))) continue;
    // "CANCELLED by 0" → "CANCELLED".
    const std::string state = base::Split(fields[1], ' ').front();
    const std::string tasks = id.substr(underscore + 1);
    if (tasks.empty() || tasks.front() != '[') {
      AStates[id] = state;
      continue;
    }
    // Takes the text between '[' and the first '%' or ']'. "57_[4-9%2]" thus gives 57_4 through
    // 57_9, each with the line's state.
    const std::string inner = tasks.substr(1, tasks.find_first_of("%]") - 1);
    if (const auto list = ParseJobList(inner))
      for (const size_t task : *list) AStates[id.substr(0, underscore) + "_" + std::to_string(task)] = state;
  }
}

}  // namespace

// Rounds up, with a JobsPerTask below 1 taken as 1: 10 jobs at 3 per task make 4 tasks.
int TaskCount(size_t AJobs, int AJobsPerTask) {
  const size_t per = static_cast<size_t>(std::max(AJobsPerTask, 1));
  return static_cast<int>((AJobs + per - 1) / per);
}

std::vector<std::string> SbatchCommand(const TSubmitRequest& ARequest, const std::string& AStatusFolder) {
  const int tasks = TaskCount(ARequest.Jobs.size(), ARequest.JobsPerTask);
  std::string array = "--array=0-" + std::to_string(tasks - 1);
  if (ARequest.MaxRunning > 0) array += "%" + std::to_string(ARequest.MaxRunning);
  // The task id stays in double quotes for the task's shell to expand. Slice K/tasks takes
  // positions K, K+tasks and so on of the list, so 10 jobs in 4 tasks give task 1 positions 1, 5
  // and 9.
  std::string run = "exec " + ShellQuote(ARequest.Program) + " batch run " + ShellQuote(ARequest.BatchFile) +
                    " --slice \"${SLURM_ARRAY_TASK_ID}/" + std::to_string(tasks) + "\" --jobs 1";
  if (!ARequest.AllJobs) run += " --only " + FormatJobList(ARequest.Jobs);
  if (ARequest.Threads > 0) run += " --threads " + std::to_string(ARequest.Threads);
  if (ARequest.Hardware != "auto") run += " --hardware " + ShellQuote(ARequest.Hardware);
  // A stall limit is passed on only when it differs from a default request's.
  if (ARequest.StallLimit != TSubmitRequest{}.StallLimit)
    run += " --stall-limit " + std::to_string(ARequest.StallLimit);
  // %A_%a is the array job id and task index, giving one output file per task in the status
  // folder.
  std::vector<std::string> command = {"sbatch", "--parsable", array,
                                      "--job-name=vornel-" + base::ExtractFileName(ARequest.BatchFile),
                                      "--output=" + AStatusFolder + "/slurm-%A_%a.out"};
  if (!ARequest.Partition.empty()) command.push_back("--partition=" + ARequest.Partition);
  command.insert(command.end(), ARequest.SbatchArgs.begin(), ARequest.SbatchArgs.end());
  command.push_back("--wrap=" + run);
  return command;
}

namespace {

// The reason a Slurm program failed, in one line. Slurm's clients say in many words, over several lines,
// that the controller does not answer; that reads as one plain line.
std::string SlurmFailure(const std::string& AProgram, const TProgramResult& AResult) {
  // Stdout is read only when stderr is empty.
  const std::string text = AResult.Err.empty() ? AResult.Out : AResult.Err;
  static constexpr const char* kUnreachable[] = {"Unable to contact slurm controller", "Connection refused",
                                                 "Socket timed out", "Zero Bytes were transmitted"};
  for (const char* sign : kUnreachable)
    if (text.find(sign) != std::string::npos)
      return "Slurm cannot be reached: its controller does not answer (" + AProgram + ")";
  std::string first;
  for (const std::string& line : base::Split(text, '\n'))
    if (!line.empty()) {
      first = line;
      break;
    }
  return AProgram + " failed: " + (first.empty() ? "exit status " + std::to_string(AResult.Status) : first);
}

}  // namespace

std::optional<std::string> SubmitArray(const TSubmitRequest& ARequest, const std::string& AStatusFolder,
                                       std::string& AError) {
  if (FindOnPath("sbatch").empty()) {
    AError = "sbatch is not on PATH: submitting needs Slurm's client programs (a login node of the cluster)";
    return std::nullopt;
  }
  if (!base::ForceDirectories(AStatusFolder)) {
    AError = "cannot create " + AStatusFolder;
    return std::nullopt;
  }
  const TProgramResult result = RunProgram(SbatchCommand(ARequest, AStatusFolder));
  // --parsable: "<job id>" or "<job id>;<cluster>".
  const std::string id = base::Split(base::Split(result.Out, '\n').front(), ';').front();
  // Anything but an all-digit id counts as failure, even with exit status 0.
  if (result.Status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    AError = SlurmFailure("sbatch", result);
    return std::nullopt;
  }
  return id;
}

bool AppendSubmission(const std::string& AStatusFolder, const TSubmission& ASubmission) {
  // Appending keeps earlier submissions. Jobs are stored compacted, e.g. "0-3,7".
  std::ofstream out(SubmissionsFile(AStatusFolder), std::ios::app | std::ios::binary);
  out << json{{"slurm_job", ASubmission.SlurmJob},
              {"jobs", FormatJobList(ASubmission.Jobs)},
              {"tasks", ASubmission.Tasks},
              {"submitted", ASubmission.Submitted}}
             .dump()
      << "\n";
  out.flush();
  return static_cast<bool>(out);
}

std::vector<TSubmission> ReadSubmissions(const std::string& AStatusFolder) {
  std::vector<TSubmission> submissions;
  std::ifstream in(SubmissionsFile(AStatusFolder), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Malformed JSON comes back as a discarded value instead of an exception. Such lines are
    // skipped, as are lines lacking a string slurm_job, a string jobs or an integer tasks. A
    // missing file gives an empty result.
    const json record = json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object() || !record.value("slurm_job", json()).is_string() ||
        !record.value("jobs", json()).is_string() || !record.value("tasks", json()).is_number_integer())
      continue;
    const auto jobs = ParseJobList(record["jobs"].get<std::string>());
    // A task count below 1 is dropped too, since TaskOfJob divides by it.
    if (!jobs || record["tasks"].get<int>() < 1) continue;
    submissions.push_back(TSubmission{record["slurm_job"].get<std::string>(), *jobs,
                                      record["tasks"].get<int>(), record.value("submitted", "")});
  }
  return submissions;
}

std::string TaskOfJob(const std::vector<TSubmission>& ASubmissions, size_t AJob) {
  // Searches the newest submission first, so a resubmitted job maps to its latest task. Position i
  // goes to task i % Tasks, as SbatchCommand's slices do: position 5 of 4 tasks is task 1.
  for (auto s = ASubmissions.rbegin(); s != ASubmissions.rend(); ++s)
    for (size_t i = 0; i < s->Jobs.size(); ++i)
      if (s->Jobs[i] == AJob) return s->SlurmJob + "_" + std::to_string(i % static_cast<size_t>(s->Tasks));
  return "";
}

std::map<std::string, std::string> SlurmTaskStates(const std::vector<TSubmission>& ASubmissions,
                                                   std::string& AError) {
  std::map<std::string, std::string> states;
  if (ASubmissions.empty()) return states;
  const std::vector<std::string> ids = JobIds(ASubmissions);
  const std::set<std::string> known(ids.begin(), ids.end());
  std::string list;
  for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
  // Ended jobs first, so that squeue's view of the live ones wins.
  if (!FindOnPath("sacct").empty()) {
    const TProgramResult sacct = RunProgram({"sacct", "-n", "-P", "-X", "-j", list, "-o", "JobID,State"});
    // A missing or failing sacct leaves only squeue's view, with no error.
    if (sacct.Status == 0) ReadStateLines(sacct.Out, known, states);
  }
  if (FindOnPath("squeue").empty()) {
    AError = "squeue is not on PATH";
    return states;
  }
  // All of this user's jobs: squeue -j fails outright once one of the ids has left its memory.
  const TProgramResult squeue = RunProgram({"squeue", "-h", "-r", "--me", "-o", "%i|%T"});
  // AError is set, but sacct's states are still returned.
  if (squeue.Status != 0) {
    AError = SlurmFailure("squeue", squeue);
    return states;
  }
  ReadStateLines(squeue.Out, known, states);
  return states;
}

bool IsLiveSlurmState(const std::string& AState) {
  // A task in any other state, listed here or not, counts as ended.
  static const std::set<std::string> live = {"PENDING",      "RUNNING",     "CONFIGURING", "COMPLETING",
                                             "REQUEUED",     "RESIZING",    "SUSPENDED",   "STOPPED",
                                             "REQUEUE_HOLD", "REQUEUE_FED", "SIGNALING",   "STAGE_OUT"};
  return live.count(AState) != 0;
}

}  // namespace cli
