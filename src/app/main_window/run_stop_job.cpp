// The job list's row menu: during a run one job stops as a stopped run stops it (its output stays a
// valid file under an unfinished name), the others go on and the run ends as usual; between runs the
// selected rows convert again.
#include "app/main_window/main_window.h"

namespace app {

void TMainWindowModel::StopSelectedJob() {
  if (!stopJobItem.Enabled()) return;
  // A second stop of the same job would change nothing: the item goes off at once.
  const int row = jobList.Selected();
  if (run_.StopJob(row) && Jobs[static_cast<size_t>(row)].State == TJobState::jsConverting) {
    Jobs[static_cast<size_t>(row)].Stopping = true;
    RefreshJobRow(row);
  }
  UpdateStopJobItem();
}

void TMainWindowModel::UpdateStopJobItem() {
  const bool running = runState_ == TRunState::rsRunning || runState_ == TRunState::rsPaused;
  stopJobItem.SetEnabled(running && run_.JobOpen(jobList.Selected()));
  // Between runs the selected rows may be converted again, finished ones too.
  retryItem.SetEnabled(!running && !run_.Running() && !jobList.SelectedRows().empty());
}

}  // namespace app
