// The job list's row menu during a run: one job stops as a stopped run stops it (its output stays a
// valid file), the others go on and the run ends as usual.
#include "app/main_window/main_window.h"

namespace app {

void TMainWindowModel::StopSelectedJob() {
  if (!stopJobItem.Enabled()) return;
  // A second stop of the same job would change nothing: the item goes off at once.
  run_.StopJob(jobList.Selected());
  UpdateStopJobItem();
}

void TMainWindowModel::UpdateStopJobItem() {
  const bool running = runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused;
  stopJobItem.SetEnabled(running && run_.JobOpen(jobList.Selected()));
}

}  // namespace app
