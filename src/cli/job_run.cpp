#include "cli/job_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "app/output_naming.h"
#include "app/run_estimate.h"
#include "base/final_step.h"
#include "base/main_thread.h"
#include "base/paths.h"
#include "cli/log_lines.h"
#include "cli/stop_signals.h"
#include "engine/converter/media_converter.h"
#include "media/av_probe.h"
#include "media/ff_logger.h"

namespace cli {
namespace {

// One job of the run: its task (or -1 when it never got one) and its media duration.
struct TJob {
  int Task = -1;
  int64_t Duration = 0;  // µs, from the probe; 0: unknown
};

// Builds the run's tasks in job order; a job that cannot be set up becomes a failed job.
void BuildTasks(engine::TMediaConverter& AConverter, const std::vector<app::TBatchJob>& ABatch,
                const TRunSettings& ASettings, TConvertDisplay& ADisplay, std::vector<TJob>& AJobs) {
  std::vector<std::string> held;
  for (size_t i = 0; i < ABatch.size(); ++i) {
    const app::TBatchJob& job = ABatch[i];
    TJobView& view = ADisplay.Jobs()[i];
    auto fail = [&](const std::string& AMessage) {
      view.State = TJobState::jsFailed;
      view.Message = AMessage;
    };
    if (!job.Problem.empty()) {
      fail(job.Problem);
      continue;
    }
    if (!base::ForceDirectories(job.OutputFolder)) {
      fail("cannot create " + job.OutputFolder);
      continue;
    }
    if (!AConverter.AVProbe().LoadFile(job.Input)) {
      fail(AConverter.AVProbe().LastErrMsg());
      continue;
    }
    AJobs[i].Duration = AConverter.AVProbe().FileStreamInfo().Duration;
    AConverter.AVProbe().CloseFile();
    // Named like the window names a new job; the outputs of the jobs before count as taken.
    const std::string output =
        app::JobOutputPath(job.OutputFolder, job.Input, job.PresetKey, job.Overwrite, held);
    std::string error;
    std::optional<engine::TOutputOptions> record =
        app::BatchJobOutputRecord(job, output, ASettings.HardwareEncoding, error);
    if (!record) {
      fail(error);
      continue;
    }
    record->ExtOptions += ASettings.ExtOptions;
    engine::TInputOptions input;
    const int task = AConverter.AddTask(job.Input, &input);
    if (task < 0) {
      fail(AConverter.LastErrMsg());
      continue;
    }
    if (!AConverter.SetOutputFile(task, output, &*record)) {
      fail(AConverter.LastErrMsg());
      AConverter.RemoveTask(task);
      continue;
    }
    view.Output = output;
    held.push_back(output);
    AJobs[i].Task = task;
  }
}

}  // namespace

int RunJobs(const std::vector<app::TBatchJob>& ABatch, const TRunSettings& ASettings,
            const TRunEvents& AEvents) {
  engine::TMediaConverter converter;
  // Like the window: the LibAV folder beside the executable first.
  if (!converter.LoadAVLib(base::ExecutableFolder() + "/LibAV")) {
    std::fprintf(stderr, "vornel-cli: %s\n", converter.LastErrMsg().c_str());
    return 1;
  }

  converter.SetCodecThreads(ASettings.Threads);

  TConvertDisplay display(stdout, ::isatty(STDOUT_FILENO) == 1);
  const media::TLogLevel shown = ASettings.Verbosity == 0   ? media::TLogLevel::llFatal
                                 : ASettings.Verbosity == 1 ? media::TLogLevel::llWarning
                                                            : media::TLogLevel::llInfo;
  media::FFLogger().SetLogLevel(shown);
  for (const app::TBatchJob& job : ABatch) display.Jobs().push_back(TJobView{.Input = job.Input});
  // The libraries' lines go to standard error; standard output carries the jobs and their results.
  TLogLines logLines(stderr);
  media::FFLogger().SetOnLog(
      [&logLines, shown](const void*, uint32_t, media::TLogLevel ALevel, const std::string& AMsg) {
        if (ALevel <= shown) logLines.Line(AMsg);
      });

  std::vector<TJob> jobs(ABatch.size());
  BuildTasks(converter, ABatch, ASettings, display, jobs);
  std::vector<int> jobOfTask(static_cast<size_t>(converter.TasksCount()), -1);
  std::vector<int64_t> taskDurations(jobOfTask.size(), 0);
  for (size_t i = 0; i < jobs.size(); ++i)
    if (jobs[i].Task >= 0) {
      jobOfTask[static_cast<size_t>(jobs[i].Task)] = static_cast<int>(i);
      taskDurations[static_cast<size_t>(jobs[i].Task)] = jobs[i].Duration;
    }
  // The jobs that could not be set up end before the run starts.
  if (AEvents.Ended)
    for (size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].Task < 0) AEvents.Ended(i, display.Jobs()[i]);
  // The whole run, by task: the jobs that could not be set up take no part in it.
  app::TRunEstimate estimate;
  estimate.Start(taskDurations, std::max(ASettings.Jobs, 1), app::TRunEstimate::Now());

  bool runEnded = false;                          // main thread
  bool stopped = false;                           // main thread
  std::vector<bool> started(jobs.size(), false);  // main thread: the job's first progress came
  // From the stop on, what is left is finishing the outputs off: a second signal waits for that.
  std::optional<base::TFinalStep> finishing;
  converter.OnProgress = [&](void*, engine::TProgressInfo* AInfo) {
    if (ASettings.Jobs == 0 && StopSignal() && !stopped) {
      // The run is inside Start on this thread; a waiting stop would wait for itself.
      stopped = true;
      converter.Stop(false);
    }
    if (AInfo->TaskIndex >= 0 && AInfo->TaskIndex < static_cast<int>(jobOfTask.size())) {
      const int job = jobOfTask[static_cast<size_t>(AInfo->TaskIndex)];
      display.Progress(job, *AInfo);
      estimate.Progress(AInfo->TaskIndex, AInfo->CurrentDuration, AInfo->TotalDuration,
                        app::TRunEstimate::Now());
      if (job >= 0 && !started[static_cast<size_t>(job)]) {
        started[static_cast<size_t>(job)] = true;
        if (AEvents.Started)
          AEvents.Started(static_cast<size_t>(job), display.Jobs()[static_cast<size_t>(job)]);
      }
    }
  };
  // Terminations arrive on a delivery thread; the display belongs to the main thread.
  converter.OnTerminate = [&](void*, const engine::TTerminateInfo& AInfo) {
    const engine::TTerminateInfo info = AInfo;
    base::MainThread::post([&, info] {
      if (info.TaskIndex < 0) {
        runEnded = true;
        return;
      }
      // A stop also ends the jobs still waiting: they wrote nothing and were never "stopped".
      const TJobState state = info.Exception  ? TJobState::jsFailed
                              : info.Finished ? TJobState::jsFinished
                              : info.Started  ? TJobState::jsStopped
                                              : TJobState::jsNotStarted;
      if (info.TaskIndex < static_cast<int>(jobOfTask.size())) {
        const int job = jobOfTask[static_cast<size_t>(info.TaskIndex)];
        display.Ended(job, state, info.ExceptionMsg, info.OutputFileName);
        if (AEvents.Ended && job >= 0)
          AEvents.Ended(static_cast<size_t>(job), display.Jobs()[static_cast<size_t>(job)]);
      }
      estimate.Ended(info.TaskIndex, state == TJobState::jsFinished, app::TRunEstimate::Now());
    });
  };

  InstallStopSignals();
  display.RunFigures(estimate.Shown(app::TRunEstimate::Now()));
  display.Redraw();
  converter.Start(ASettings.Jobs);
  while (!runEnded) {
    base::MainThread::waitUntil([&] { return runEnded || (StopSignal() && !stopped); },
                                std::chrono::milliseconds(250));
    if (StopSignal() && !stopped) {
      stopped = true;
      finishing.emplace();
      display.Message("Stopping...");
      converter.Stop(true);  // like the stop button: running outputs are finished off as valid files
    }
    display.RunFigures(estimate.Shown(app::TRunEstimate::Now()));
    display.Redraw();
  }
  media::FFLogger().SetOnLog(nullptr);
  logLines.Flush();
  const int failed = display.Summary();
  RemoveStopSignals();
  if (failed > 0) return 1;
  return stopped ? StoppedExitStatus() : 0;
}

}  // namespace cli
