#pragma once
// The arguments of "vornel-cli convert": the preset, its six chooser positions and the run's settings.
// "batch make" takes the same job options.
#include <string>
#include <vector>

#include "app/job_records.h"

namespace CLI {
class App;
}

namespace cli {

// Seconds a conversion may show no progress before it fails as stuck: the window's default too.
inline constexpr int kDefaultStallLimit = 60;

struct TConvertRequest {
  int PresetKey = -1;
  app::TChooserPositions Positions = app::kDefaultPositions;  // -1: the preset's default
  std::string OutputFolder = ".";
  int Jobs = 1;                   // simultaneous conversions; 0 runs them in turn on the calling thread
  int Threads = 0;                // codec threads per conversion; 0: the cores shared among the running ones
  bool Overwrite = false;         // the conflict rule: overwrite, or rename with "_1", "_2", ...
  std::string ExtOptions;         // "--option NAME=VALUE" lines for the output record
  std::string Hardware = "auto";  // --hardware auto|off, like the options dialog's 硬件编码 (自动/关闭)
  int Verbosity = 1;              // --quiet 0, default 1, --verbose 2: the last one given counts
  int StallLimit = kDefaultStallLimit;  // --stall-limit: seconds without progress before a job fails
  std::vector<std::string> Files;
  std::vector<std::string> OptionLines;  // the --option values as given
};

inline constexpr int kMaxJobs = 19;

// The job's options: --preset (required), the six chooser positions, --out and --overwrite/--rename.
void DefineJobOptions(CLI::App& ACommand, TConvertRequest& ARequest);
// The run's options: --jobs, --threads, --option, --hardware, --stall-limit, --verbose/--quiet.
void DefineRunOptions(CLI::App& ACommand, TConvertRequest& ARequest);
// --hardware auto|off alone, for a command that passes it on to the runs it starts.
void DefineHardwareOption(CLI::App& ACommand, std::string& AHardware);
// --stall-limit SECONDS alone, likewise.
void DefineStallLimitOption(CLI::App& ACommand, int& AStallLimit);
// FILE...: the files before a "--" and, added when the request is finished, those after it.
void DefineFiles(CLI::App& ACommand, TConvertRequest& ARequest);

// After parsing: the verbosity (the last of --verbose and --quiet) and the option lines.
void FinishRunOptions(const CLI::App& ACommand, TConvertRequest& ARequest);
// After parsing: adds the files after "--", then the run's options; the reason in AError (false) when
// there are no files.
bool FinishConvertRequest(const CLI::App& ACommand, TConvertRequest& ARequest, std::string& AError);

}  // namespace cli
