/*
 * Compares jobs by their shown fields and builds a new job with engine-reset records.
 */
#include "app/job.h"

namespace app {

// Records, Paused, Stopping, Reason, UnfinishedName and Warning are not compared.
bool TJob::SameShown(const TJob& AOther) const {
  return InputFile == AOther.InputFile && Duration == AOther.Duration && FileSize == AOther.FileSize &&
         Task == AOther.Task && OutputName == AOther.OutputName && PresetNumber == AOther.PresetNumber &&
         OptionIndexes == AOther.OptionIndexes && Settings == AOther.Settings &&
         Progress == AOther.Progress && State == AOther.State;
}

TJob EmptyJob() {
  TJob job;
  engine::ResetInputOptions(job.InputRecord);
  engine::ResetOutputOptions(job.OutputRecord);
  return job;
}

}  // namespace app
