#pragma once
// One run of conversions, for the window and vornel-cli alike. The caller hands in its jobs as plain
// records (run_job.h); the controller makes a task of each on the conversion component, keeps which task
// is which job, starts, pauses, resumes and stops the run or a single job, decides how each job ended
// (job_state.h) and keeps the whole run's estimate. It reports each job's progress and end, and the
// run's end, on the main thread, always by the caller's job id. A stopped job's output is kept under a
// name that says it is unfinished (output_naming.h), so that a finished name only ever holds a whole file.
//
// Everything here belongs to the main thread. The component's progress reaches it there already (the
// component's default); task ends come from the component's delivery thread and are handed over.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/run/job_state.h"
#include "app/run/run_estimate.h"
#include "app/run/run_job.h"

namespace engine {
class TCustomMediaConverter;
}

namespace app::run {

class TRunController {
 public:
  // How a job whose output cannot be set up (SetOutputFile refused it) ends.
  enum class TOutputFault {
    ofEndBeforeRun,  // its task is dropped; the job ends failed when the run starts
    ofFailInRun,  // its task stays and fails at once when its turn comes; its end names the set-up's reason
  };
  // What became of a job handed to Add.
  enum class TAdded {
    adAdded,         // it has its task
    adUnusable,      // its record said so (TRunJob::Problem)
    adInputFailed,   // its input could not be opened: no task
    adOutputFailed,  // its output could not be set up (TOutputFault says what follows)
  };

  struct TEvents {
    // The run starts now: the jobs that could not be set up have ended, the estimate begins.
    std::function<void()> RunStarting;
    // A job's progress; AFirst on its first report (it converts from now on).
    std::function<void(int AId, const engine::TProgressInfo& AInfo, bool AFirst)> Progress;
    std::function<void(const TJobEnd& AEnd)> Ended;
    std::function<void()> RunEnded;
  };

  // Takes over the component's progress and terminate events until it is destroyed.
  TRunController(engine::TCustomMediaConverter& AConverter, TOutputFault AOutputFault);
  ~TRunController();
  TRunController(const TRunController&) = delete;
  TRunController& operator=(const TRunController&) = delete;

  TEvents Events;  // assign before Start

  // -- Building a run (between runs only).
  // Forgets the jobs and the component's tasks.
  void Clear();
  // Adds a job to the run; LastError() says why when it is not adAdded.
  TAdded Add(TRunJob AJob);
  const std::string& LastError() const { return FLastError; }

  // -- The run.
  // ASlots: jobs converted at once; 0 converts them in turn inside this call.
  void Start(int ASlots);
  void Pause();
  void Resume();
  // Ends the run like the stop button: running outputs are finished off as valid files.
  void Stop(bool AWaitFor);
  // Stops one job; the others go on. False for an unknown job, one without a task, and one that ended
  // or was asked to stop already.
  bool StopJob(int AId);

  // From Start until the run's end has been reported.
  bool Running() const { return FRunning; }
  bool Paused() const { return FEstimate.Paused(); }
  // A job of the run with a task that has not ended and was not asked to stop.
  bool JobOpen(int AId) const;
  size_t JobCount() const { return FJobs.size(); }
  // The task of a job (-1: none), and the job id of a task (-1: none).
  int TaskOf(int AId) const;
  int JobOfTask(int ATask) const;
  // The run's figures as a person is shown them (TRunEstimate::Shown), now.
  TRunEstimate::TFigures Shown();

 private:
  struct TEntry {
    TRunJob Job;
    int Task = -1;
    TJobState State = TJobState::jsWaiting;
    std::string SetUpError;  // why it got no task, or why its task's output could not be set up
    bool StopAsked = false;
    bool FinalExisted = false;  // a file had its output's name before the run: never taken for its output
  };
  TEntry* Find(int AId);
  const TEntry* Find(int AId) const;
  TEntry* OfTask(int ATask);
  void EndBeforeRun();
  void TaskProgress(const engine::TProgressInfo& AInfo);
  void TaskEnded(const engine::TTerminateInfo& AInfo);

  engine::TCustomMediaConverter& FConverter;
  const TOutputFault FOutputFault;
  std::vector<TEntry> FJobs;
  std::vector<size_t> FJobOfTask;  // task index -> place in FJobs
  TRunEstimate FEstimate;          // by task index
  std::string FLastError;
  bool FRunning = false;
  // What the component's handlers reach; they outlive the controller and then do nothing.
  struct TLink;
  std::shared_ptr<TLink> FLink;
};

}  // namespace app::run
