// The job list's row menu during a run: one job stops as a stopped run stops it (its output stays a
// valid file), the others go on and the run ends as usual.
#include "app/main_window/main_window.h"
#include "engine/converter/media_converter.h"

namespace app {

void TMainWindowModel::StopSelectedJob() {
  const int row = jobList.Selected();
  if (!stopJobItem.Enabled() || row < 0 || row >= static_cast<int>(jobEnded_.size())) return;
  // A second stop of the same job would change nothing: the item goes off at once.
  JobEnded(row);
  converter_->StopTask(row);
}

void TMainWindowModel::BeginJobStops() {
  jobEnded_.assign(static_cast<size_t>(jobList.Count()), false);
  UpdateStopJobItem();
}

void TMainWindowModel::JobEnded(int ARow) {
  if (ARow >= 0 && ARow < static_cast<int>(jobEnded_.size())) jobEnded_[static_cast<size_t>(ARow)] = true;
  UpdateStopJobItem();
}

void TMainWindowModel::UpdateStopJobItem() {
  const int row = jobList.Selected();
  const bool running = runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused;
  stopJobItem.SetEnabled(running && row >= 0 && row < static_cast<int>(jobEnded_.size()) &&
                         !jobEnded_[static_cast<size_t>(row)]);
}

}  // namespace app
