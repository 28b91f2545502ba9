#pragma once
// A batch job (app/job_batch.h) as a run takes it: built the way the window builds a new job.
#include <string>
#include <vector>

#include "app/job_batch.h"
#include "app/run/run_job.h"

namespace media {
class TCustomAVProbe;
}

namespace app::run {

// The job's input probed for its duration, its output named by the one naming rule (AHeld: the outputs
// of the jobs before it, taken), its record from its preset and chooser positions with the 硬件编码
// choice, and AExtOptions ("NAME=VALUE" lines) added. A job that cannot be used, whose output folder
// cannot be made or whose input cannot be probed comes back with the reason in Problem.
TRunJob BatchRunJob(const TBatchJob& AJob, int AId, const std::vector<std::string>& AHeld,
                    bool AHardwareEncoding, const std::string& AExtOptions, media::TCustomAVProbe& AProbe);

}  // namespace app::run
