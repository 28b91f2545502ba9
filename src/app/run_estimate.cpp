#include "app/run_estimate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <queue>

#include "base/text.h"

namespace app {

namespace {
// Below this much wall time or media time a job's own pace is mostly its start-up.
constexpr double kOwnPaceSeconds = 2.0;
constexpr int64_t kUnknownDuration = 1000000;  // a job's weight when no duration at all is known
}  // namespace

void TRunEstimate::Start(const std::vector<int64_t>& ADurations, int ASlots, double ANow) {
  jobs_.assign(ADurations.size(), TJob{});
  for (size_t i = 0; i < ADurations.size(); ++i) jobs_[i].Duration = std::max<int64_t>(ADurations[i], 0);
  slots_ = std::max(ASlots, 1);
  startedAt_ = ANow;
  lastEnd_ = -1;
}

void TRunEstimate::Progress(int AJob, int64_t ADone, int64_t ATotal, double ANow) {
  if (AJob < 0 || AJob >= static_cast<int>(jobs_.size())) return;
  TJob& job = jobs_[static_cast<size_t>(AJob)];
  if (job.EndedAt >= 0) return;
  // It began when its slot came free: at the start of the run or when another job last ended.
  if (job.StartedAt < 0) job.StartedAt = std::min(ANow, std::max(startedAt_, lastEnd_));
  if (ATotal > 0) job.Duration = ATotal;
  job.Done = std::max<int64_t>(ADone, 0);
}

void TRunEstimate::Ended(int AJob, bool AFinished, double ANow) {
  if (AJob < 0 || AJob >= static_cast<int>(jobs_.size())) return;
  TJob& job = jobs_[static_cast<size_t>(AJob)];
  if (job.EndedAt >= 0) return;
  // A job that never reported progress did no work worth timing (never started, or failed to open).
  if (AFinished && job.StartedAt >= 0) job.Done = Weight(job, UnknownWeight());
  job.EndedAt = ANow;
  lastEnd_ = ANow;
}

int64_t TRunEstimate::UnknownWeight() const {
  int64_t known = 0;
  int count = 0;
  for (const TJob& job : jobs_)
    if (job.Duration > 0) known += job.Duration, ++count;
  return count > 0 ? known / count : kUnknownDuration;
}

double TRunEstimate::PerJobRate(double ANow, int64_t AUnknown) const {
  double busy = 0;
  double done = 0;
  for (const TJob& job : jobs_) {
    if (job.StartedAt < 0) continue;
    busy += (job.EndedAt >= 0 ? job.EndedAt : ANow) - job.StartedAt;
    done += static_cast<double>(std::min(job.Done, Weight(job, AUnknown)));
  }
  return busy > 0 && done > 0 ? done / busy : 0;
}

TRunEstimate::TFigures TRunEstimate::Estimate(double ANow) const {
  TFigures figures;
  if (jobs_.empty()) return figures;
  const int64_t unknown = UnknownWeight();
  double total = 0;
  double done = 0;
  for (const TJob& job : jobs_) {
    const int64_t weight = Weight(job, unknown);
    total += static_cast<double>(weight);
    done += static_cast<double>(job.EndedAt >= 0 ? weight : std::min(job.Done, weight));
  }
  figures.Percent = total > 0 ? std::clamp(static_cast<int>(done * 100 / total), 0, 100) : 0;

  const double rate = PerJobRate(ANow, unknown);
  if (rate <= 0) return figures;
  // Each slot's time until it is free, then the waiting jobs in order, each on the first free slot.
  std::priority_queue<double, std::vector<double>, std::greater<>> slots;
  int running = 0;
  for (const TJob& job : jobs_) {
    if (job.StartedAt < 0 || job.EndedAt >= 0) continue;
    ++running;
    const double elapsed = ANow - job.StartedAt;
    const double own = elapsed >= kOwnPaceSeconds && job.Done >= static_cast<int64_t>(kOwnPaceSeconds * 1e6)
                           ? static_cast<double>(job.Done) / elapsed
                           : rate;
    slots.push(static_cast<double>(std::max<int64_t>(Weight(job, unknown) - job.Done, 0)) / own);
  }
  for (int i = running; i < slots_; ++i) slots.push(0);
  double last = 0;
  for (const TJob& job : jobs_) {
    if (job.StartedAt >= 0 || job.EndedAt >= 0) continue;
    const double free = slots.top();
    slots.pop();
    slots.push(free + static_cast<double>(Weight(job, unknown)) / rate);
  }
  while (!slots.empty()) last = std::max(last, slots.top()), slots.pop();
  figures.SecondsLeft = last;
  return figures;
}

std::string TRunEstimate::TimeText(double ASeconds) {
  if (ASeconds < 0 || !std::isfinite(ASeconds)) return "--:--:--";
  const long long seconds = std::llround(ASeconds);
  return base::Format("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string TRunEstimate::Caption(const std::string& AProduct, const TFigures& AFigures) {
  std::string caption = AProduct + " - " + std::to_string(AFigures.Percent) + "%";
  if (AFigures.SecondsLeft >= 0) caption += " - 剩余 " + TimeText(AFigures.SecondsLeft);
  return caption;
}

}  // namespace app
