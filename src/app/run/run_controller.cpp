#include "app/run/run_controller.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/output_naming.h"
#include "base/main_thread.h"
#include "base/numbered_name.h"
#include "base/paths.h"
#include "engine/converter/media_converter.h"

namespace app::run {

namespace {

// Moves a stopped job's output AWritten to the unfinished name of AFinal, or the next free numbered one;
// never over another file. The name taken, or "" when it could not be moved (it keeps its name).
std::string KeepAsUnfinished(const std::string& AWritten, const std::string& AFinal) {
  const std::string wanted = UnfinishedName(AFinal);
  for (unsigned long n = 0; n < 100000; ++n) {
    const std::string name = n == 0 ? wanted : base::NumberedFileName(wanted, n);
    if (::renameat2(AT_FDCWD, AWritten.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {  // a file system without that rename
      if (base::FileExists(name)) continue;
      if (std::rename(AWritten.c_str(), name.c_str()) == 0) return name;
      error = errno;
    }
    if (error != EEXIST) return {};
  }
  return {};
}

}  // namespace

struct TRunController::TLink {
  TRunController* Controller = nullptr;  // main thread; nullptr once the controller is gone
  // Set by Start: a run on the calling thread reports its ends from inside Start, under the
  // component's lock; they are posted and handled, in order, once Start has returned. A threaded run's
  // delivery thread waits until the main thread has handled each end.
  std::atomic<bool> Inline{false};
};

TRunController::TRunController(engine::TCustomMediaConverter& AConverter, TOutputFault AOutputFault)
    : FConverter(AConverter), FOutputFault(AOutputFault), FLink(std::make_shared<TLink>()) {
  FLink->Controller = this;
  FConverter.OnProgress = [link = FLink](void*, engine::TProgressInfo* AInfo) {
    if (link->Controller && AInfo) link->Controller->TaskProgress(*AInfo);
  };
  FConverter.OnTerminate = [link = FLink](void*, const engine::TTerminateInfo& AInfo) {
    // The payload is overwritten by the next event: the main thread gets a copy.
    auto handle = [link, info = AInfo] {
      if (link->Controller) link->Controller->TaskEnded(info);
    };
    if (link->Inline)
      base::MainThread::post(std::move(handle));
    else
      base::MainThread::invokeAndWait(handle);
  };
}

TRunController::~TRunController() { FLink->Controller = nullptr; }

void TRunController::Clear() {
  FConverter.ClearTasks();
  FJobs.clear();
  FJobOfTask.clear();
  FLastError.clear();
}

TRunController::TAdded TRunController::Add(TRunJob AJob) {
  FJobs.push_back(TEntry{.Job = std::move(AJob)});
  TEntry& entry = FJobs.back();
  FLastError.clear();
  if (!entry.Job.Problem.empty()) {
    entry.SetUpError = FLastError = entry.Job.Problem;
    return TAdded::adUnusable;
  }
  const std::string input = entry.Job.Input.FileName;
  const int task = FConverter.AddTask(input, &entry.Job.Input);
  if (task < 0) {
    entry.SetUpError = FLastError = FConverter.LastErrMsg();
    return TAdded::adInputFailed;
  }
  const std::string output = entry.Job.Output.FileName;
  entry.FinalExisted = base::FileExists(output);
  const bool outputSet = FConverter.SetOutputFile(task, output, &entry.Job.Output);
  if (!outputSet) {
    entry.SetUpError = FLastError = FConverter.LastErrMsg();
    if (FOutputFault == TOutputFault::ofEndBeforeRun) {
      FConverter.RemoveTask(task);  // the newest task: the tasks before keep their indexes
      return TAdded::adOutputFailed;
    }
  }
  entry.Task = task;
  FJobOfTask.resize(std::max(FJobOfTask.size(), static_cast<size_t>(task) + 1));
  FJobOfTask[static_cast<size_t>(task)] = FJobs.size() - 1;
  return outputSet ? TAdded::adAdded : TAdded::adOutputFailed;
}

void TRunController::EndBeforeRun() {
  for (TEntry& entry : FJobs) {
    if (entry.Task >= 0) continue;
    entry.State = TJobState::jsFailed;
    if (Events.Ended)
      Events.Ended(
          TJobEnd{.Id = entry.Job.Id, .State = entry.State, .Message = entry.SetUpError, .BeforeRun = true});
  }
}

void TRunController::Start(int ASlots) {
  for (TEntry& entry : FJobs) entry.State = TJobState::jsWaiting, entry.StopAsked = false;
  FRunning = true;
  FLink->Inline = ASlots <= 0;
  EndBeforeRun();
  // The whole run, by task: the jobs without one take no part in it.
  std::vector<int64_t> durations(FJobOfTask.size(), 0);
  for (size_t task = 0; task < FJobOfTask.size(); ++task)
    durations[task] = FJobs[FJobOfTask[task]].Job.Duration;
  FEstimate.Start(durations, std::max(ASlots, 1), TRunEstimate::Now());
  if (Events.RunStarting) Events.RunStarting();
  try {
    FConverter.Start(ASlots);
  } catch (...) {
    FRunning = false;  // refused (a run still going on): no end will be reported
    throw;
  }
}

void TRunController::Pause() {
  FConverter.Pause();
  if (FRunning) FEstimate.Pause(TRunEstimate::Now());
}

void TRunController::Resume() {
  FConverter.Resume();
  if (FRunning) FEstimate.Resume(TRunEstimate::Now());
}

void TRunController::Stop(bool AWaitFor) { FConverter.Stop(AWaitFor); }

bool TRunController::StopJob(int AId) {
  TEntry* entry = Find(AId);
  if (!entry || !JobOpen(AId)) return false;
  // Asked before the component hears of it: a waiting job's end may be reported at once.
  entry->StopAsked = true;
  return FConverter.StopTask(entry->Task);
}

bool TRunController::JobOpen(int AId) const {
  const TEntry* entry = Find(AId);
  return entry && entry->Task >= 0 && !entry->StopAsked &&
         (entry->State == TJobState::jsWaiting || entry->State == TJobState::jsConverting);
}

int TRunController::TaskOf(int AId) const {
  const TEntry* entry = Find(AId);
  return entry ? entry->Task : -1;
}

int TRunController::JobOfTask(int ATask) const {
  if (ATask < 0 || ATask >= static_cast<int>(FJobOfTask.size())) return -1;
  return FJobs[FJobOfTask[static_cast<size_t>(ATask)]].Job.Id;
}

TRunEstimate::TFigures TRunController::Shown() { return FEstimate.Shown(TRunEstimate::Now()); }

TRunController::TEntry* TRunController::Find(int AId) {
  const auto found =
      std::find_if(FJobs.begin(), FJobs.end(), [AId](const TEntry& e) { return e.Job.Id == AId; });
  return found == FJobs.end() ? nullptr : &*found;
}

const TRunController::TEntry* TRunController::Find(int AId) const {
  return const_cast<TRunController*>(this)->Find(AId);
}

TRunController::TEntry* TRunController::OfTask(int ATask) {
  if (ATask < 0 || ATask >= static_cast<int>(FJobOfTask.size())) return nullptr;
  return &FJobs[FJobOfTask[static_cast<size_t>(ATask)]];
}

void TRunController::TaskProgress(const engine::TProgressInfo& AInfo) {
  TEntry* entry = OfTask(AInfo.TaskIndex);
  if (!entry) return;
  const bool first = entry->State == TJobState::jsWaiting;
  if (first) entry->State = TJobState::jsConverting;
  FEstimate.Progress(AInfo.TaskIndex, AInfo.CurrentDuration, AInfo.TotalDuration, TRunEstimate::Now());
  if (Events.Progress) Events.Progress(entry->Job.Id, AInfo, first);
}

void TRunController::TaskEnded(const engine::TTerminateInfo& AInfo) {
  if (AInfo.TaskIndex < 0) {
    FRunning = false;
    if (Events.RunEnded) Events.RunEnded();
    return;
  }
  TEntry* entry = OfTask(AInfo.TaskIndex);
  if (!entry) return;
  entry->State = EndState(AInfo);
  FEstimate.Ended(AInfo.TaskIndex, entry->State == TJobState::jsFinished, TRunEstimate::Now());
  std::string savedAs = AInfo.OutputFileName;
  if (entry->State == TJobState::jsStopped) {
    // What the stop kept sits under the name it was saved as, or under the finished name when that was
    // free (an empty output is removed instead): it moves aside.
    const std::string& finalName = entry->Job.Output.FileName;
    const std::string written = !savedAs.empty()                                      ? savedAs
                                : !entry->FinalExisted && base::FileExists(finalName) ? finalName
                                                                                      : std::string();
    if (!written.empty())
      if (std::string kept = KeepAsUnfinished(written, finalName); !kept.empty()) savedAs = std::move(kept);
  }
  if (!Events.Ended) return;
  // A task whose output could not be set up fails at once; the set-up's reason says more than its error.
  const bool setUpFault = AInfo.Exception && !entry->SetUpError.empty();
  Events.Ended(TJobEnd{.Id = entry->Job.Id,
                       .State = entry->State,
                       .Message = setUpFault ? entry->SetUpError : AInfo.ExceptionMsg,
                       .SavedAs = savedAs,
                       .Info = AInfo});
}

}  // namespace app::run
