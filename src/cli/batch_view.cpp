/*
 * Combines for each job of a batch the last status record, the batch file's own problem, the Slurm
 * array task holding it and that task's state, and the current claim holder into one displayed
 * state. It also counts done jobs and the percentage. Slurm is asked once per view, and only when
 * the batch has submissions. When that query fails, Slurm-based judgements ("lost" from an ended
 * task) are not made, and jobs keep their record-based states. NeedsResume reads the result to
 * choose jobs for resubmission.
 */
#include "cli/batch_view.h"

#include <signal.h>

#include <cerrno>

#include "base/paths.h"
#include "cli/batch_claim.h"

namespace cli {

namespace {

// A local run's process is gone when its host is this one and no process has its id.
bool ProcessGone(const TStatusRecord& ARecord) {
  // A record from another host or without a pid cannot be checked here, so it is not judged gone.
  if (ARecord.Host != HostName() || ARecord.Pid <= 0) return false;
  // Signal 0 only probes. Only ESRCH counts as gone; EPERM means a process with that id still
  // exists.
  return ::kill(static_cast<pid_t>(ARecord.Pid), 0) != 0 && errno == ESRCH;
}

void JudgeRecord(TJobStateView& AView, const TStatusRecord& ARecord, bool ASlurmKnown) {
  AView.State = ARecord.State;
  AView.Output = ARecord.Output;
  AView.Message = ARecord.Message;
  AView.Started = ARecord.Started;
  AView.Ended = ARecord.Ended;
  // A done job whose output file has vanished shows as "missing", which NeedsResume then picks up.
  if (ARecord.State == "done" && !base::FileExists(ARecord.Output)) {
    AView.State = "missing";
    AView.Message = "the output is gone";
  } else if (ARecord.State == "running") {
    const bool underSlurm = !ARecord.SlurmJob.empty();
    // A non-live Slurm state is trusted to mean the run is over only when Slurm answered without
    // error.
    const bool taskEnded = underSlurm && ASlurmKnown && !IsLiveSlurmState(AView.SlurmState);
    if (taskEnded || (!underSlurm && ProcessGone(ARecord))) {
      AView.State = "lost";
      AView.Message = "its conversion ended without a result" +
                      (AView.SlurmState.empty() ? std::string() : " (Slurm: " + AView.SlurmState + ")");
    }
  }
}

}  // namespace

TBatchView ViewBatch(const std::string& ABatchFile, const std::vector<app::TBatchJob>& AJobs,
                     bool AAskSlurm) {
  TBatchView view;
  const std::string folder = StatusFolder(ABatchFile);
  view.Submissions = ReadSubmissions(folder);
  std::map<std::string, std::string> slurm;
  // Without submissions squeue is never called, SlurmError stays empty and no Slurm judgement is
  // made.
  const bool askSlurm = AAskSlurm && !view.Submissions.empty();
  if (askSlurm) slurm = SlurmTaskStates(view.Submissions, view.SlurmError);
  const bool slurmKnown = askSlurm && view.SlurmError.empty();
  // Any live task of any submission sets SlurmLive, even one holding other jobs; resume refuses
  // while it is set.
  for (const auto& [task, state] : slurm)
    if (IsLiveSlurmState(state)) view.SlurmLive = true;

  for (size_t i = 0; i < AJobs.size(); ++i) {
    TJobStateView job{.Job = i, .Input = AJobs[i].Input};
    job.SlurmTask = TaskOfJob(view.Submissions, i);
    if (const auto found = slurm.find(job.SlurmTask); found != slurm.end()) job.SlurmState = found->second;
    const std::optional<TStatusRecord> record = LastStatus(folder, i);
    // Checked in order: a bad batch record wins over any status record, a record wins over Slurm,
    // and "waiting" is left for jobs nothing knows of.
    if (!AJobs[i].Problem.empty()) {
      job.State = "bad record";
      job.Message = AJobs[i].Problem;
    } else if (record) {
      JudgeRecord(job, *record, slurmKnown);
    } else if (IsLiveSlurmState(job.SlurmState)) {
      job.State = "queued";
    } else if (slurmKnown && !job.SlurmTask.empty()) {
      // Slurm no longer waits with the task, yet the job never started: cancelled, or its node failed.
      job.State = "lost";
      job.Message = "its array task ended before it" +
                    (job.SlurmState.empty() ? std::string() : " (Slurm: " + job.SlurmState + ")");
    } else {
      job.State = "waiting";
    }
    // Read for every job whatever its state, since NeedsResume skips any job still claimed.
    job.Holder = ClaimHolder(folder, i);
    if (job.State == "done") ++view.Done;
    view.Jobs.push_back(std::move(job));
  }
  view.Percent =
      AJobs.empty() ? 100.0 : 100.0 * static_cast<double>(view.Done) / static_cast<double>(AJobs.size());
  return view;
}

bool NeedsResume(const TJobStateView& AJob) {
  // Passes "waiting", "failed", "stopped", "not started", "lost" and "missing", and each only when
  // no runner holds the job's claim.
  return AJob.State != "done" && AJob.State != "queued" && AJob.State != "running" &&
         AJob.State != "bad record" && AJob.Holder.empty();
}

}  // namespace cli
