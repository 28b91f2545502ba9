// vornel-cli convert: converts each file as one job, built the way the main window builds it.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/job_batch.h"
#include "base/paths.h"
#include "cli/command.h"
#include "cli/convert_args.h"
#include "cli/job_run.h"

namespace cli {
namespace {

// File-scope state shared by the two callbacks: DefineConvert binds the options to request and
// stores the sub-command, and RunConvert, called after parsing, reads both; RunConvert must not
// run before DefineConvert, since command starts null.
TConvertRequest request;
CLI::App* command = nullptr;

void DefineConvert(CLI::App& ACommand) {
  command = &ACommand;
  DefineJobOptions(ACommand, request);
  DefineRunOptions(ACommand, request);
  DefineFiles(ACommand, request);
}

int RunConvert() {
  std::string error;
  // Fails only when no input file was given, ending with the usage-error status.
  if (!FinishConvertRequest(*command, request, error)) return UsageError(error);
  std::vector<app::TBatchJob> jobs;
  // Every job is built before any runs, so one file that cannot become a job stops the command
  // with nothing converted.
  for (const std::string& file : request.Files) {
    auto job = app::MakeBatchJob(file, request.PresetKey, request.Positions, request.OutputFolder,
                                 request.Overwrite, error);
    if (!job) return UsageError(error);
    jobs.push_back(std::move(*job));
  }
  // The output folder is created only once every job is built, so a usage error leaves no new
  // folder behind.
  if (!base::ForceDirectories(request.OutputFolder))
    return UsageError("cannot create " + request.OutputFolder);
  return RunJobs(jobs, RunSettingsOf(request));
}

const CommandRegistration kRegistration({
    "convert",
    "converts each file with a preset (chooser positions default to the preset's; output folder default .;\n"
    "--jobs: files converted at once, default 1; --threads: codec threads per file, default 0 = the\n"
    "cores shared among the files converting)",
    DefineConvert,
    RunConvert,
});

}  // namespace
}  // namespace cli
