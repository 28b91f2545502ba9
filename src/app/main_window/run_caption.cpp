// The whole run's progress and time left in the window's caption, while a run goes on.
#include <charconv>
#include <chrono>

#include "app/job_row.h"
#include "app/main_window/main_window.h"

namespace app {

namespace {

// A job's duration as shown ("HH:MM:SS") in µs; 0 for "N/A" or anything else.
int64_t RowDuration(const std::string& AText) {
  int parts[3] = {0, 0, 0};
  if (AText.size() < 8) return 0;
  const char* p = AText.data();
  const char* end = p + AText.size();
  for (int i = 0; i < 3; ++i) {
    const auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc() || (i < 2 && (next == end || *next != ':'))) return 0;
    p = next + (i < 2 ? 1 : 0);
  }
  return p == end ? (int64_t{parts[0]} * 3600 + parts[1] * 60 + parts[2]) * 1000000 : 0;
}

}  // namespace

void TMainWindowModel::SetWindowCaption(const std::string& ACaption) {
  if (ACaption == windowCaption_) return;
  windowCaption_ = ACaption;
  CaptionChanged(windowCaption_);
}

void TMainWindowModel::EstimateRunStart() {
  std::vector<int64_t> durations;
  // Whole seconds, as the list shows them.
  for (const TJob& job : Jobs) durations.push_back(RowDuration(DurationText(job.Duration)));
  estimate_.Start(durations, Options.ThreadCount(), TRunEstimate::Now());
  ShowEstimate();
}

void TMainWindowModel::EstimateProgress(const engine::TProgressInfo& AInfo) {
  if (!estimate_.Running()) return;
  const double now = TRunEstimate::Now();
  estimate_.Progress(AInfo.TaskIndex, AInfo.CurrentDuration, AInfo.TotalDuration, now);
  ShowEstimate();
}

void TMainWindowModel::EstimateTaskEnd(const engine::TTerminateInfo& AInfo) {
  if (!estimate_.Running()) return;
  const double now = TRunEstimate::Now();
  estimate_.Ended(AInfo.TaskIndex, AInfo.Finished && !AInfo.Exception, now);
  ShowEstimate();
}

void TMainWindowModel::EstimatePause(bool APaused) {
  if (!estimate_.Running()) return;
  if (APaused)
    estimate_.Pause(TRunEstimate::Now());
  else
    estimate_.Resume(TRunEstimate::Now());
  ShowEstimate();
}

void TMainWindowModel::ShowEstimate() {
  const TRunEstimate::TFigures figures = estimate_.Shown(TRunEstimate::Now());
  SetWindowCaption(estimate_.Paused() ? TRunEstimate::PausedCaption(Caption, figures)
                                      : TRunEstimate::Caption(Caption, figures));
}

void TMainWindowModel::EstimateRunEnd() {
  estimate_.Clear();
  SetWindowCaption(Caption);
}

}  // namespace app
