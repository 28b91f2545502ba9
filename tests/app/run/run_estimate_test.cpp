// The whole run's estimate: percentage of the media time and the time left, with parallel jobs, jobs
// not started yet, jobs of unknown or zero duration, and before any pace is known.
#include "app/run/run_estimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace app {
namespace {

constexpr int64_t kSec = 1000000;

struct TEvent {
  enum { Progress, Ended } kind;
  int job;
  double at;         // seconds after the start
  int64_t done = 0;  // media µs reached
  bool finished = true;
};

TEST(RunEstimate, CasesAtOneMoment) {
  const struct {
    const char* what;
    std::vector<int64_t> durations;
    int slots;
    std::vector<TEvent> events;
    double now;
    int percent;
    double left;  // -1: unknown
  } cases[] = {
      {"nothing known yet", {10 * kSec, 10 * kSec}, 1, {}, 5, 0, -1},
      // One job at 2x real time: 10 s done in 5 s, 10 s of it and 20 s of the next to go.
      {"one slot, one waiting",
       {20 * kSec, 20 * kSec},
       1,
       {{TEvent::Progress, 0, 0, 0}, {TEvent::Progress, 0, 5, 10 * kSec}},
       5,
       25,
       15},
      // Two at once, each at 2x: both halfway at 5 s; the third starts at 10 s and takes 10 s.
      {"two slots, one waiting",
       {20 * kSec, 20 * kSec, 20 * kSec},
       2,
       {{TEvent::Progress, 0, 0, 0},
        {TEvent::Progress, 1, 0, 0},
        {TEvent::Progress, 0, 5, 10 * kSec},
        {TEvent::Progress, 1, 5, 10 * kSec}},
       5,
       33,
       15},
      // The short job ended at 2 s; the long one (2x) is at 10 of 40 s, the third at 6 of 10 s since.
      {"a slot came free",
       {4 * kSec, 40 * kSec, 10 * kSec},
       2,
       {{TEvent::Progress, 0, 0, 0},
        {TEvent::Progress, 1, 0, 0},
        {TEvent::Progress, 0, 2, 4 * kSec},
        {TEvent::Progress, 1, 2, 4 * kSec},
        {TEvent::Ended, 0, 2},
        {TEvent::Progress, 1, 5, 10 * kSec},
        {TEvent::Progress, 2, 5, 6 * kSec}},
       5,
       37,
       15},
      // Short jobs that end before their first report still kept their slot busy: two of 1 s each ended
      // by 1 s (2x), the third (10 s) has not reported yet.
      {"ended before reporting",
       {1 * kSec, 1 * kSec, 10 * kSec},
       1,
       {{TEvent::Ended, 0, 0.5}, {TEvent::Ended, 1, 1}},
       1,
       16,
       5},
      // The last stretch's pace counts: 1x for 10 s, then 3x.
      {"the pace changed",
       {60 * kSec},
       1,
       {{TEvent::Progress, 0, 0, 0},
        {TEvent::Progress, 0, 10, 10 * kSec},
        {TEvent::Progress, 0, 20, 40 * kSec}},
       20,
       66,
       20.0 / 3},
      // The unknown duration counts as the known average (10 s): 5 s of 30 s done.
      {"unknown and zero durations",
       {10 * kSec, 0, -1},
       1,
       {{TEvent::Progress, 0, 0, 0}, {TEvent::Progress, 0, 5, 5 * kSec}},
       5,
       16,
       25},
      {"only unknown durations, one ended",
       {0, 0},
       1,
       {{TEvent::Progress, 0, 0, 0}, {TEvent::Ended, 0, 4}, {TEvent::Progress, 1, 4, 0}},
       4,
       50,
       4},
      // A failed job's share leaves the run: the other job's half is half the run.
      {"a job failed at once",
       {10 * kSec, 10 * kSec},
       1,
       {{TEvent::Ended, 0, 0.5, 0, false},
        {TEvent::Progress, 1, 0.5, 0},
        {TEvent::Progress, 1, 5.5, 5 * kSec}},
       5.5,
       50,
       5},
      // Stopped halfway: its 10 s converted stay, its other 10 s leave: 15 of 30 s (37% before the stop,
      // never the 62% of counting its whole share). The other job's 15 s go at the 1.5x of the run.
      {"a job stopped halfway",
       {20 * kSec, 20 * kSec},
       2,
       {{TEvent::Progress, 0, 0, 0},
        {TEvent::Progress, 1, 0, 0},
        {TEvent::Progress, 0, 5, 10 * kSec},
        {TEvent::Progress, 1, 5, 5 * kSec},
        {TEvent::Ended, 0, 5, 0, false}},
       5,
       50,
       10},
      {"everything ended", {10 * kSec}, 1, {{TEvent::Progress, 0, 0, 0}, {TEvent::Ended, 0, 6}}, 6, 100, 0},
  };
  for (const auto& c : cases) {
    TRunEstimate estimate;
    const double t0 = 1000;
    estimate.Start(c.durations, c.slots, t0);
    for (const TEvent& e : c.events)
      if (e.kind == TEvent::Progress)
        estimate.Progress(e.job, e.done, 0, t0 + e.at);
      else
        estimate.Ended(e.job, e.finished, t0 + e.at);
    const TRunEstimate::TFigures figures = estimate.Estimate(t0 + c.now);
    EXPECT_EQ(figures.Percent, c.percent) << c.what;
    if (c.left < 0)
      EXPECT_LT(figures.SecondsLeft, 0) << c.what;
    else
      EXPECT_NEAR(figures.SecondsLeft, c.left, 0.5) << c.what;
  }
}

// One job of 100 s at real-time pace, paused for 60 s at 20 s: after the resume the time left goes on
// from where it stood (about 80 s), instead of taking the pause for slow progress.
TEST(RunEstimate, APauseIsNotCountedAsSlowProgress) {
  TRunEstimate estimate;
  estimate.Start({100 * kSec}, 1, 0);
  for (int t = 1; t <= 20; ++t) estimate.Progress(0, t * kSec, 0, t), estimate.Shown(t);
  EXPECT_NEAR(estimate.Shown(20.5).SecondsLeft, 80, 2);
  estimate.Pause(20.5);
  EXPECT_TRUE(estimate.Paused());
  EXPECT_EQ(TRunEstimate::PausedCaption("Vornel", estimate.Shown(50)), "Vornel - 已暂停 - 20%");
  estimate.Resume(80.5);
  for (int t = 81; t <= 90; ++t) {
    estimate.Progress(0, (t - 60) * kSec, 0, t);
    EXPECT_NEAR(estimate.Estimate(t).SecondsLeft, 100 - (t - 60), 2) << t;
  }
}

// A pace that swings wildly (a hard scene, another program's load) moves the shown time left by no more
// than the time passed plus a tenth of itself between two updates; a job's end may move it freely.
TEST(RunEstimate, TheShownTimeLeftMovesSmoothly) {
  TRunEstimate estimate;
  estimate.Start({100 * kSec, 100 * kSec}, 1, 0);
  estimate.Progress(0, 0, 0, 0);
  double lastShown = -1, lastAt = 0;
  int64_t done = 0;
  for (int tick = 1; tick <= 60; ++tick) {
    const double now = tick * 0.5;
    done += (tick % 10 < 5 ? 4 : 0) * kSec / 10;  // bursts and stalls
    estimate.Progress(0, done, 0, now);
    const double shown = estimate.Shown(now).SecondsLeft;
    if (lastShown >= 0 && shown != lastShown) {
      const double elapsed = now - lastAt;
      EXPECT_GE(elapsed, 1.0) << now;  // at most one new figure a second
      EXPECT_LE(std::abs(shown - lastShown), elapsed + 0.1 * lastShown + 1e-9) << now;
    }
    if (shown != lastShown) lastShown = shown, lastAt = now;
  }
  ASSERT_GT(lastShown, 0);
  estimate.Ended(0, false, 31);  // stopped: only the second job is left, and the figure may jump
  estimate.Progress(1, 90 * kSec, 0, 31);
  EXPECT_LT(estimate.Shown(31).SecondsLeft, 0.5 * lastShown);
}

TEST(RunEstimate, CaptionAndTimeText) {
  EXPECT_EQ(TRunEstimate::Caption("Vornel", {43, 192}), "Vornel - 43% - 剩余 00:03:12");
  EXPECT_EQ(TRunEstimate::Caption("Vornel", {0, -1}), "Vornel - 0%");
  EXPECT_EQ(TRunEstimate::TimeText(90061), "25:01:01");  // hours are not wrapped
  EXPECT_EQ(TRunEstimate::TimeText(-1), "--:--:--");
}

}  // namespace
}  // namespace app
