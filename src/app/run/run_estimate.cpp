#include "app/run/run_estimate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <queue>

#include "base/text.h"

namespace app {

namespace {
constexpr int64_t kUnknownDuration = 1000000;  // a job's weight when no duration at all is known
// The pace is taken over the last third of the run so far, within these bounds.
constexpr double kShortestStretch = 2.0;
constexpr double kLongestStretch = 30.0;
constexpr double kLeastStretch = 0.5;  // below this the pace is mostly chance
constexpr double kShowEvery = 1.0;     // seconds between two new times left shown
constexpr double kShownSlack = 0.1;    // a shown time left moves by at most this part of itself (plus time)
}  // namespace

void TRunEstimate::Start(const std::vector<int64_t>& ADurations, int ASlots, double ANow) {
  jobs_.assign(ADurations.size(), TJob{});
  for (size_t i = 0; i < ADurations.size(); ++i) jobs_[i].Duration = std::max<int64_t>(ADurations[i], 0);
  slots_ = std::max(ASlots, 1);
  startedAt_ = ANow;
  points_.clear();
  pausedAt_ = -1;
  shownAt_ = -1;
  freeJump_ = true;
  Record(ANow);
}

void TRunEstimate::Clear() {
  jobs_.clear();
  points_.clear();
  pausedAt_ = -1;
  shownAt_ = -1;
}

void TRunEstimate::Pause(double ANow) {
  if (pausedAt_ < 0) pausedAt_ = ANow;
}

void TRunEstimate::Resume(double ANow) {
  if (pausedAt_ < 0) return;
  // The run goes on as if the pause had not been: every time taken before it moves on by its length.
  const double paused = std::max(ANow - pausedAt_, 0.0);
  pausedAt_ = -1;
  startedAt_ += paused;
  for (TPoint& point : points_) point.At += paused;
  if (shownAt_ >= 0) shownAt_ += paused;
}

TRunEstimate::TFigures TRunEstimate::Shown(double ANow) {
  TFigures figures = Estimate(pausedAt_ >= 0 ? pausedAt_ : ANow);
  if (shownAt_ < 0 || freeJump_) {
    shown_ = figures, shownAt_ = ANow, freeJump_ = false;
    return figures;
  }
  const double elapsed = std::max(ANow - shownAt_, 0.0);
  if (elapsed < kShowEvery || pausedAt_ >= 0) {
    figures.SecondsLeft = shown_.SecondsLeft;
    return figures;
  }
  if (shown_.SecondsLeft >= 0) {
    const double slack = kShownSlack * shown_.SecondsLeft;
    const double lowest = std::max(shown_.SecondsLeft - elapsed - slack, 0.0);
    // No pace for a moment (a job just started): the last time shown goes on counting down.
    const double wanted = figures.SecondsLeft >= 0 ? figures.SecondsLeft : shown_.SecondsLeft - elapsed;
    figures.SecondsLeft = std::clamp(wanted, lowest, shown_.SecondsLeft + slack);
  }
  shown_ = figures, shownAt_ = ANow;
  return figures;
}

void TRunEstimate::Progress(int AJob, int64_t ADone, int64_t ATotal, double ANow) {
  if (AJob < 0 || AJob >= static_cast<int>(jobs_.size())) return;
  TJob& job = jobs_[static_cast<size_t>(AJob)];
  if (job.Ended) return;
  if (ATotal > 0) job.Duration = ATotal;
  job.Done = std::max<int64_t>(ADone, 0);
  Record(ANow);
}

void TRunEstimate::Ended(int AJob, bool AFinished, double ANow) {
  if (AJob < 0 || AJob >= static_cast<int>(jobs_.size())) return;
  TJob& job = jobs_[static_cast<size_t>(AJob)];
  if (job.Ended) return;
  if (AFinished) job.Done = Weight(job, UnknownWeight());
  job.Ended = true;
  job.Finished = AFinished;
  freeJump_ = true;
  Record(ANow);
}

int64_t TRunEstimate::UnknownWeight() const {
  int64_t known = 0;
  int count = 0;
  for (const TJob& job : jobs_)
    if (job.Duration > 0) known += job.Duration, ++count;
  return count > 0 ? known / count : kUnknownDuration;
}

void TRunEstimate::Record(double ANow) {
  const int64_t unknown = UnknownWeight();
  TPoint point{pausedAt_ >= 0 ? pausedAt_ : ANow, 0, 0};  // reports during a pause count at its start
  int left = 0;
  for (const TJob& job : jobs_) {
    point.Converted += static_cast<double>(std::min(job.Done, Weight(job, unknown)));
    if (!job.Ended) ++left;
  }
  // A free slot takes the next job at once, long before that job's first report.
  point.Converting = std::min(left, slots_);
  points_.push_back(point);
  // Only the newest point before the longest stretch is ever needed again.
  while (points_.size() > 2 && points_[1].At <= ANow - kLongestStretch) points_.pop_front();
}

double TRunEstimate::PerJobRate(double ANow) const {
  if (points_.empty()) return 0;
  const double stretch = std::clamp((ANow - startedAt_) / 3, kShortestStretch, kLongestStretch);
  // The newest point at or before the stretch's start, else the run's first.
  size_t from = 0;
  for (size_t i = 0; i < points_.size() && points_[i].At <= ANow - stretch; ++i) from = i;
  const TPoint& first = points_[from];
  const double span = ANow - first.At;
  if (span < kLeastStretch) return 0;
  // How many jobs converted on average over the stretch.
  double jobTime = 0;
  for (size_t i = from; i < points_.size(); ++i) {
    const double until = i + 1 < points_.size() ? points_[i + 1].At : ANow;
    jobTime += points_[i].Converting * (until - points_[i].At);
  }
  const double converted = points_.back().Converted - first.Converted;
  return jobTime > 0 && converted > 0 ? converted / jobTime : 0;
}

TRunEstimate::TFigures TRunEstimate::Estimate(double ANow) const {
  TFigures figures;
  if (jobs_.empty()) return figures;
  const int64_t unknown = UnknownWeight();
  double total = 0;
  double done = 0;
  for (const TJob& job : jobs_) {
    // A stopped or failed job counts for what it converted: the rest leaves the run.
    const int64_t weight =
        job.Ended && !job.Finished ? std::min(job.Done, Weight(job, unknown)) : Weight(job, unknown);
    total += static_cast<double>(weight);
    done += static_cast<double>(job.Ended ? weight : std::min(job.Done, weight));
  }
  const bool allEnded = std::all_of(jobs_.begin(), jobs_.end(), [](const TJob& AJob) { return AJob.Ended; });
  figures.Percent = allEnded ? 100 : total > 0 ? std::clamp(static_cast<int>(done * 100 / total), 0, 100) : 0;

  const double rate = PerJobRate(ANow);
  if (rate <= 0) return figures;
  // Each slot's time until it is free, then the waiting jobs in order, each on the first free slot.
  // The jobs take the slots in order: the first ones not ended are converting now.
  std::priority_queue<double, std::vector<double>, std::greater<>> slots;
  for (const TJob& job : jobs_) {
    if (job.Ended) continue;
    const double rest = static_cast<double>(std::max<int64_t>(Weight(job, unknown) - job.Done, 0)) / rate;
    if (static_cast<int>(slots.size()) < slots_) {
      slots.push(rest);
      continue;
    }
    const double free = slots.top();
    slots.pop();
    slots.push(free + rest);
  }
  double last = 0;
  while (!slots.empty()) last = std::max(last, slots.top()), slots.pop();
  figures.SecondsLeft = last;
  return figures;
}

double TRunEstimate::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string TRunEstimate::TimeText(double ASeconds) {
  if (ASeconds < 0 || !std::isfinite(ASeconds)) return "--:--:--";
  const long long seconds = std::llround(ASeconds);
  return base::Format("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string TRunEstimate::PausedCaption(const std::string& AProduct, const TFigures& AFigures) {
  return AProduct + " - 已暂停 - " + std::to_string(AFigures.Percent) + "%";
}

std::string TRunEstimate::Caption(const std::string& AProduct, const TFigures& AFigures) {
  std::string caption = AProduct + " - " + std::to_string(AFigures.Percent) + "%";
  if (AFigures.SecondsLeft >= 0) caption += " - 剩余 " + TimeText(AFigures.SecondsLeft);
  return caption;
}

}  // namespace app
