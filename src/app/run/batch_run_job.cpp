/*
 * Builds one run job from a batch job: checks it, makes its output folder, probes its input for
 * the duration, names its output and takes its record.
 */
#include "app/run/batch_run_job.h"

#include <optional>

#include "app/output_naming.h"
#include "base/paths.h"
#include "media/av_probe.h"

namespace app::run {

TRunJob BatchRunJob(const TBatchJob& AJob, int AId, const std::vector<std::string>& AHeld,
                    bool AHardwareEncoding, const std::string& AExtOptions, media::TCustomAVProbe& AProbe) {
  TRunJob job{.Id = AId};
  job.Input.FileName = AJob.Input;
  // Each failure returns at once, with only Id, the input name and Problem set.
  if (!AJob.Problem.empty()) {
    job.Problem = AJob.Problem;
    return job;
  }
  if (!base::ForceDirectories(AJob.OutputFolder)) {
    job.Problem = "cannot create " + AJob.OutputFolder;
    return job;
  }
  if (!AProbe.LoadFile(AJob.Input)) {
    job.Problem = AProbe.LastErrMsg();
    return job;
  }
  job.Duration = AProbe.FileStreamInfo().Duration;
  AProbe.CloseFile();
  // A given OutputName is used in the output folder but still made unique; otherwise the name
  // comes from the input and the preset.
  const std::string output =
      AJob.OutputName.empty()
          ? JobOutputPath(AJob.OutputFolder, AJob.Input, AJob.PresetKey, AJob.Overwrite, AHeld)
          : UniqueOutputName(AJob.OutputFolder + "/" + AJob.OutputName, AJob.Overwrite, AHeld);
  std::optional<engine::TOutputOptions> record =
      BatchJobOutputRecord(AJob, output, AHardwareEncoding, job.Problem);
  if (!record) {
    if (job.Problem.empty()) job.Problem = "no output record for " + output;  // never silently usable
    return job;
  }
  job.Output = std::move(*record);  // named output already
  // The extra lines come after the preset's own.
  job.Output.ExtOptions += AExtOptions;
  return job;
}

}  // namespace app::run
