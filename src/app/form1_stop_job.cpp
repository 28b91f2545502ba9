// The job list's row menu during a run: one job stops as a stopped run stops it (its output stays a
// valid file), the others go on and the run ends as usual.
#include "app/form1.h"
#include "engine/converter/media_converter.h"

namespace app {

void TForm1::StopSelectedJob() {
  const int row = jobList.Selected();
  if (!stopJobItem.Enabled() || row < 0 || row >= static_cast<int>(jobEnded_.size())) return;
  // A second stop of the same job would change nothing: the item goes off at once.
  JobEnded(row);
  converter_->StopTask(row);
}

void TForm1::BeginJobStops() {
  jobEnded_.assign(static_cast<size_t>(jobList.Count()), false);
  UpdateStopJobItem();
}

void TForm1::JobEnded(int ARow) {
  if (ARow >= 0 && ARow < static_cast<int>(jobEnded_.size())) jobEnded_[static_cast<size_t>(ARow)] = true;
  UpdateStopJobItem();
}

void TForm1::UpdateStopJobItem() {
  const int row = jobList.Selected();
  const bool running = runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused;
  stopJobItem.SetEnabled(running && row >= 0 && row < static_cast<int>(jobEnded_.size()) &&
                         !jobEnded_[static_cast<size_t>(row)]);
}

}  // namespace app
