#pragma once
// The conversion run of vornel-cli: "convert" and "batch run" both hand their jobs here. Each job is
// built as the window builds a new job (its output named by the one naming rule, its record from its
// preset and chooser positions), written as NAME.part and renamed when done; SIGINT, SIGTERM and SIGHUP
// stop the run like the stop button, leaving valid outputs.
#include <functional>
#include <string>
#include <vector>

#include "app/job_batch.h"
#include "cli/convert_args.h"
#include "cli/convert_display.h"

namespace cli {

struct TRunSettings {
  int Jobs = 1;                  // simultaneous conversions; 0 runs them in turn on the calling thread
  int Threads = 0;               // codec threads per conversion; 0: the cores shared among the running ones
  std::string ExtOptions;        // "NAME=VALUE" lines added to every output record
  bool HardwareEncoding = true;  // --hardware auto|off, like the options dialog's 硬件编码
  int Verbosity = 1;             // 0 quiet: fatal lines only, 1: warnings and errors, 2: information too
  int StallLimit = kDefaultStallLimit;  // seconds without progress before a job fails as stuck; 0: never
};

// The run's settings as "convert" and "batch run" were given them.
TRunSettings RunSettingsOf(const TConvertRequest& ARequest);

// What the run tells about a job as it goes, on the main thread: its first progress (it is converting)
// and its end (the view's State, Message and Output say how).
struct TRunEvents {
  std::function<void(size_t AJob, const TJobView& AView)> Started;
  std::function<void(size_t AJob, const TJobView& AView)> Ended;
};

// Converts the jobs through the run controller (app/run/run_controller.h) and prints their results; the exit
// status: 0 when all finished, 1 when one failed, 128 + the signal when stopped. A job whose record cannot be
// used, or whose output folder cannot be made, fails with the reason.
int RunJobs(const std::vector<app::TBatchJob>& AJobs, const TRunSettings& ASettings,
            const TRunEvents& AEvents = {});

}  // namespace cli
