#pragma once
// The whole run's progress and time left, from each job's media duration and the pace of the run: the
// media time converted per second over the last stretch of the run, shared among the jobs that converted
// in it. A pace measured over a recent stretch follows changes of the machine's load and is not thrown by
// the encoders' constant delay in reporting. The jobs take the parallel slots in order, each as soon as
// one comes free; each goes at that pace per job. The window's
// caption and vornel-cli's live line show it. Times are seconds on any steady clock, passed in, so the
// estimate is testable without waiting.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace app {

class TRunEstimate {
 public:
  struct TFigures {
    int Percent = 0;          // 0..100, of the run's media time
    double SecondsLeft = -1;  // -1 while there is no pace to go by yet
  };

  // A new run over jobs in the order they start: each job's media duration in µs (0 or less: unknown,
  // counted as long as the known ones on average), and how many convert at once.
  void Start(const std::vector<int64_t>& ADurations, int ASlots, double ANow);
  // A job's progress: media time reached and, when known (above 0), the expected duration, both in µs.
  void Progress(int AJob, int64_t ADone, int64_t ATotal, double ANow);
  // A job ended and its slot is free. A finished job's share counts as done; of a stopped or failed one
  // only what it converted stays, the rest leaves the run's total, so the percentage never jumps by a
  // share that was never converted and never goes back.
  void Ended(int AJob, bool AFinished, double ANow);
  TFigures Estimate(double ANow) const;
  // The figures as a person is shown them: the percentage as it is; the time left taken at most once a
  // second, and moving by no more than the time passed plus a tenth from the last one shown, except
  // after a job ended (the run's shape changed) or when none was shown yet.
  TFigures Shown(double ANow);
  // A pause of the whole run: the time it lasts is not counted as slow progress.
  void Pause(double ANow);
  void Resume(double ANow);
  bool Paused() const { return pausedAt_ >= 0; }
  bool Running() const { return !jobs_.empty(); }
  void Clear();

  // Seconds on the steady clock, as the calls above take them.
  static double Now();
  // Whole seconds as "HH:MM:SS", hours not wrapped ("--:--:--" when unknown).
  static std::string TimeText(double ASeconds);
  // "Vornel - 43% - 剩余 00:03:12"; without the time part while it is unknown.
  static std::string Caption(const std::string& AProduct, const TFigures& AFigures);
  // "Vornel - 已暂停 - 43%".
  static std::string PausedCaption(const std::string& AProduct, const TFigures& AFigures);

 private:
  struct TJob {
    int64_t Duration = 0;  // µs, 0: unknown
    int64_t Done = 0;      // µs of media converted
    bool Ended = false;
    bool Finished = false;
  };
  // The run after each event: media converted so far and the jobs converting from then on.
  struct TPoint {
    double At = 0;
    double Converted = 0;  // µs
    int Converting = 0;
  };
  int64_t UnknownWeight() const;
  static int64_t Weight(const TJob& AJob, int64_t AUnknown) {
    return AJob.Duration > 0 ? AJob.Duration : AUnknown;
  }
  void Record(double ANow);
  double PerJobRate(double ANow) const;  // media µs per second of one job, 0: not known yet

  std::vector<TJob> jobs_;
  std::deque<TPoint> points_;
  int slots_ = 1;
  double startedAt_ = 0;
  double pausedAt_ = -1;  // when the pause began; -1: not paused
  TFigures shown_;        // the figures last shown, and when
  double shownAt_ = -1;   // -1: none shown yet
  bool freeJump_ = true;  // the next time shown may differ freely (a job ended)
};

}  // namespace app
