// vornel-cli convert: converts each file as one job, built the way the main window builds it.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/job_records.h"
#include "app/output_naming.h"
#include "app/preset_settings.h"
#include "app/run_estimate.h"
#include "base/final_step.h"
#include "base/main_thread.h"
#include "base/paths.h"
#include "cli/command.h"
#include "cli/convert_args.h"
#include "cli/convert_display.h"
#include "cli/log_lines.h"
#include "cli/stop_signals.h"
#include "engine/converter/media_converter.h"
#include "media/av_probe.h"
#include "media/ff_logger.h"

namespace cli {
namespace {

// One job: the file, its task (or -1 when it never got one) and what the display shows of it.
struct TJob {
  int Task = -1;
  int64_t Duration = 0;  // µs, from the probe; 0: unknown
};

// Builds the run's tasks in file order; a file that cannot be used becomes a failed job.
void BuildTasks(engine::TMediaConverter& AConverter, const TConvertRequest& ARequest,
                const app::TWorkingFields& AFields, TConvertDisplay& ADisplay, std::vector<TJob>& AJobs) {
  std::vector<std::string> held;
  for (size_t i = 0; i < ARequest.Files.size(); ++i) {
    const std::string& file = ARequest.Files[i];
    TJobView& view = ADisplay.Jobs()[i];
    auto fail = [&](const std::string& AMessage) {
      view.State = TJobState::jsFailed;
      view.Message = AMessage;
    };
    if (!AConverter.AVProbe().LoadFile(file)) {
      fail(AConverter.AVProbe().LastErrMsg());
      continue;
    }
    AJobs[i].Duration = AConverter.AVProbe().FileStreamInfo().Duration;
    AConverter.AVProbe().CloseFile();
    engine::TInputOptions input;
    const int task = AConverter.AddTask(file, &input);
    if (task < 0) {
      fail(AConverter.LastErrMsg());
      continue;
    }
    // Named like the window names a new job; the outputs of the jobs before count as taken.
    const std::string output =
        app::JobOutputPath(ARequest.OutputFolder, file, ARequest.PresetKey, ARequest.Overwrite, held);
    engine::TOutputOptions record;
    app::FillOutputOptions(AFields, output, record);
    app::ApplyPresetSettings(ARequest.PresetKey, ARequest.HardwareEncoding, record);
    record.ExtOptions += ARequest.ExtOptions;
    record.Overwrite = ARequest.Overwrite;
    if (!AConverter.SetOutputFile(task, output, &record)) {
      fail(AConverter.LastErrMsg());
      AConverter.RemoveTask(task);
      continue;
    }
    view.Output = output;
    held.push_back(output);
    AJobs[i].Task = task;
  }
}

int RunConvert(const CommandArgs& AAllArgs) {
  CommandArgs AArgs = AAllArgs;
  const int verbosity = TLogLines::TakeVerbosity(AArgs);
  std::string error;
  const auto request = ParseConvertArgs(AArgs, error);
  if (!request) return UsageError(error);
  const auto fields = app::WorkingFieldsForPreset(request->PresetKey, request->Positions, &error);
  if (!fields) return UsageError(error);
  if (!base::ForceDirectories(request->OutputFolder))
    return UsageError("cannot create " + request->OutputFolder);

  engine::TMediaConverter converter;
  // Like the window: the LibAV folder beside the executable first.
  if (!converter.LoadAVLib(base::ExecutableFolder() + "/LibAV")) {
    std::fprintf(stderr, "vornel-cli: %s\n", converter.LastErrMsg().c_str());
    return 1;
  }

  converter.SetCodecThreads(request->Threads);

  TConvertDisplay display(stdout, ::isatty(STDOUT_FILENO) == 1);
  const media::TLogLevel shown = verbosity == 0   ? media::TLogLevel::llFatal
                                 : verbosity == 1 ? media::TLogLevel::llWarning
                                                  : media::TLogLevel::llInfo;
  media::FFLogger().SetLogLevel(shown);
  for (const std::string& file : request->Files) display.Jobs().push_back(TJobView{.Input = file});
  // The libraries' lines go to standard error; standard output carries the jobs and their results.
  TLogLines logLines(stderr);
  media::FFLogger().SetOnLog(
      [&logLines, shown](const void*, uint32_t, media::TLogLevel ALevel, const std::string& AMsg) {
        if (ALevel <= shown) logLines.Line(AMsg);
      });

  std::vector<TJob> jobs(request->Files.size());
  BuildTasks(converter, *request, *fields, display, jobs);
  std::vector<int> jobOfTask(static_cast<size_t>(converter.TasksCount()), -1);
  std::vector<int64_t> taskDurations(jobOfTask.size(), 0);
  for (size_t i = 0; i < jobs.size(); ++i)
    if (jobs[i].Task >= 0) {
      jobOfTask[static_cast<size_t>(jobs[i].Task)] = static_cast<int>(i);
      taskDurations[static_cast<size_t>(jobs[i].Task)] = jobs[i].Duration;
    }
  // The whole run, by task: the jobs that could not be set up take no part in it.
  app::TRunEstimate estimate;
  estimate.Start(taskDurations, std::max(request->Jobs, 1), app::TRunEstimate::Now());

  bool runEnded = false;  // main thread
  bool stopped = false;   // main thread
  // From the stop on, what is left is finishing the outputs off: a second signal waits for that.
  std::optional<base::TFinalStep> finishing;
  converter.OnProgress = [&](void*, engine::TProgressInfo* AInfo) {
    if (request->Jobs == 0 && StopSignal() && !stopped) {
      // The run is inside Start on this thread; a waiting stop would wait for itself.
      stopped = true;
      converter.Stop(false);
    }
    if (AInfo->TaskIndex >= 0 && AInfo->TaskIndex < static_cast<int>(jobOfTask.size())) {
      display.Progress(jobOfTask[static_cast<size_t>(AInfo->TaskIndex)], *AInfo);
      estimate.Progress(AInfo->TaskIndex, AInfo->CurrentDuration, AInfo->TotalDuration,
                        app::TRunEstimate::Now());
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
      if (info.TaskIndex < static_cast<int>(jobOfTask.size()))
        display.Ended(jobOfTask[static_cast<size_t>(info.TaskIndex)], state, info.ExceptionMsg,
                      info.OutputFileName);
      estimate.Ended(info.TaskIndex, state == TJobState::jsFinished, app::TRunEstimate::Now());
    });
  };

  InstallStopSignals();
  display.RunFigures(estimate.Shown(app::TRunEstimate::Now()));
  display.Redraw();
  converter.Start(request->Jobs);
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

const CommandRegistration kRegistration({
    "convert",
    "convert --preset KEY [--size N --vbitrate N --fps N --abitrate N --rate N --aspect N] [--out DIR] "
    "[--jobs N] [--threads N] [--overwrite|--rename] [--hardware auto|off] [--verbose|--quiet] "
    "[--option NAME=VALUE ...] FILE...",
    "converts each file with a preset (chooser positions default to the preset's; output folder default .;\n"
    "      --jobs: files converted at once, default 1; --threads: codec threads per file, default 0 = the\n"
    "      cores shared among the files converting; --hardware: the graphics card's H.264/H.265 encoder\n"
    "      when there is one, default auto)",
    RunConvert,
});

}  // namespace
}  // namespace cli
