#include "cli/job_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "app/run/batch_run_job.h"
#include "app/run/run_controller.h"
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

using app::run::TJobEnd;
using app::run::TRunController;

// What the front end keeps of a run, on the main thread.
struct TFrontEnd {
  TConvertDisplay Display{stdout, ::isatty(STDOUT_FILENO) == 1};
  bool Stopped = false;  // a stop signal was acted on
  // From the stop on, what is left is finishing the outputs off: a second signal waits for that.
  std::optional<base::TFinalStep> Finishing;
};

media::TLogLevel ShownLevel(int AVerbosity) {
  return AVerbosity == 0   ? media::TLogLevel::llFatal
         : AVerbosity == 1 ? media::TLogLevel::llWarning
                           : media::TLogLevel::llInfo;
}

// The jobs in batch order, each named around the outputs of the jobs set up before it.
void AddJobs(TRunController& ARun, engine::TMediaConverter& AConverter,
             const std::vector<app::TBatchJob>& ABatch, const TRunSettings& ASettings,
             TConvertDisplay& ADisplay) {
  std::vector<std::string> held;
  for (size_t i = 0; i < ABatch.size(); ++i) {
    app::run::TRunJob job =
        app::run::BatchRunJob(ABatch[i], static_cast<int>(i), held, ASettings.HardwareEncoding,
                              ASettings.ExtOptions, AConverter.AVProbe());
    const std::string output = job.Output.FileName;
    if (ARun.Add(std::move(job)) != TRunController::TAdded::adAdded) continue;
    ADisplay.Jobs()[i].Output = output;
    held.push_back(output);
  }
}

void Bind(TRunController& ARun, TFrontEnd& AFront, const TRunSettings& ASettings, const TRunEvents& AEvents) {
  TConvertDisplay& display = AFront.Display;
  ARun.Events.RunStarting = [&ARun, &display] {
    display.RunFigures(ARun.Shown());
    display.Redraw();
  };
  ARun.Events.Progress = [&, ASettings](int AId, const engine::TProgressInfo& AInfo, bool AFirst) {
    if (ASettings.Jobs == 0 && StopSignal() && !AFront.Stopped) {
      // The run is inside Start on this thread; a waiting stop would wait for itself.
      AFront.Stopped = true;
      ARun.Stop(false);
    }
    display.Progress(AId, AInfo);
    if (AFirst && AEvents.Started)
      AEvents.Started(static_cast<size_t>(AId), display.Jobs()[static_cast<size_t>(AId)]);
  };
  ARun.Events.Ended = [&display, &AEvents](const TJobEnd& AEnd) {
    TJobView& view = display.Jobs()[static_cast<size_t>(AEnd.Id)];
    if (AEnd.BeforeRun) {  // failed while the run was built: shown with the others, not as an event
      view.State = AEnd.State;
      view.Message = AEnd.Message;
    } else {
      display.Ended(AEnd.Id, AEnd.State, AEnd.Message, AEnd.SavedAs);
    }
    if (AEvents.Ended) AEvents.Ended(static_cast<size_t>(AEnd.Id), view);
  };
}

// Serves the run until it ends; a stop signal stops it like the stop button.
void WaitForTheEnd(TRunController& ARun, TFrontEnd& AFront) {
  while (ARun.Running()) {
    base::MainThread::waitUntil([&] { return !ARun.Running() || (StopSignal() && !AFront.Stopped); },
                                std::chrono::milliseconds(250));
    if (StopSignal() && !AFront.Stopped) {
      AFront.Stopped = true;
      AFront.Finishing.emplace();
      AFront.Display.Message("Stopping...");
      ARun.Stop(true);  // running outputs are finished off as valid files
    }
    AFront.Display.RunFigures(ARun.Shown());
    AFront.Display.Redraw();
  }
}

}  // namespace

TRunSettings RunSettingsOf(const TConvertRequest& ARequest) {
  return TRunSettings{.Jobs = ARequest.Jobs,
                      .Threads = ARequest.Threads,
                      .ExtOptions = ARequest.ExtOptions,
                      .HardwareEncoding = ARequest.Hardware == "auto",
                      .Verbosity = ARequest.Verbosity,
                      .StallLimit = ARequest.StallLimit};
}

int RunJobs(const std::vector<app::TBatchJob>& ABatch, const TRunSettings& ASettings,
            const TRunEvents& AEvents) {
  engine::TMediaConverter converter;
  // Like the window: the LibAV folder beside the executable first.
  if (!converter.LoadAVLib(base::ExecutableFolder() + "/LibAV")) {
    std::fprintf(stderr, "vornel-cli: %s\n", converter.LastErrMsg().c_str());
    return 1;
  }
  converter.SetCodecThreads(ASettings.Threads);
  converter.SetStallLimit(ASettings.StallLimit);
  TFrontEnd front;
  const media::TLogLevel shown = ShownLevel(ASettings.Verbosity);
  media::FFLogger().SetLogLevel(shown);
  for (const app::TBatchJob& job : ABatch) front.Display.Jobs().push_back(TJobView{.Input = job.Input});
  // The libraries' lines go to standard error; standard output carries the jobs and their results.
  TLogLines logLines(stderr);
  media::FFLogger().SetOnLog(
      [&logLines, shown](const void*, uint32_t, media::TLogLevel ALevel, const std::string& AMsg) {
        if (ALevel <= shown) logLines.Line(AMsg);
      });

  TRunController run(converter, TRunController::TOutputFault::ofEndBeforeRun);
  AddJobs(run, converter, ABatch, ASettings, front.Display);
  Bind(run, front, ASettings, AEvents);
  InstallStopSignals();
  run.Start(ASettings.Jobs);
  WaitForTheEnd(run, front);
  media::FFLogger().SetOnLog(nullptr);
  logLines.Flush();
  const int failed = front.Display.Summary();
  RemoveStopSignals();
  if (failed > 0) return 1;
  return front.Stopped ? StoppedExitStatus() : 0;
}

}  // namespace cli
