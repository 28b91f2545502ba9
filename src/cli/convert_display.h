#pragma once
// What "vornel-cli convert" shows while it runs: on a terminal one live line per job, rewritten in place
// (progress, fps, media time, size, like the job list's columns); otherwise plain lines, one per event.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run/job_state.h"
#include "app/run/run_estimate.h"
#include "engine/records/options_records.h"

namespace cli {

// The run controller's job states; StateText gives the words printed for them.
using app::run::TJobState;

struct TJobView {
  std::string Input;
  std::string Output;   // full output path; empty when the job never got one
  std::string Percent;  // "45%", "N/A"
  std::string Fps;      // only set while the encoder reports a speed
  std::string Time;     // media time reached, "00:01:30"
  std::string Size;     // output size, "11.77MB"
  // The furthest media time reported (µs): the streams of an output report their own times, which
  // need not rise together, and the line never goes back.
  int64_t Reached = 0;
  TJobState State = TJobState::jsWaiting;
  std::string Message;  // the error of a failed job
  // The name asked for when the output had to be saved under another (Output): a stopped job over an
  // existing file, or a name another process took meanwhile.
  std::string AskedOutput;
};

class TConvertDisplay {
 public:
  TConvertDisplay(std::FILE* AOut, bool ALive) : FOut(AOut), FLive(ALive) {}

  std::vector<TJobView>& Jobs() { return FJobs; }
  // The job list's progress rules: percentage of the expected duration (N/A when unknown), fps when
  // above 0, media time and size. The percentage and time shown never go back.
  void Progress(int AJob, const engine::TProgressInfo& AInfo);
  // ASavedAs: where the output was saved when not under the name asked for ("": that name).
  void Ended(int AJob, TJobState AState, const std::string& AMessage, const std::string& ASavedAs = "");
  // Live mode: the whole run's progress and time left, drawn below the jobs from now on.
  void RunFigures(const app::TRunEstimate::TFigures& AFigures);
  // A line of its own (a log line), printed above the live lines.
  void Message(const std::string& AText);
  // Live mode: draws the lines again (the caller throttles). Plain mode: nothing.
  void Redraw();
  // Each job's result, one line each; returns the number of failed jobs.
  int Summary();

  static std::string StateText(TJobState AState);
  static std::string FormatLine(const TJobView& AJob);
  static std::string FormatRunLine(const app::TRunEstimate::TFigures& AFigures);

 private:
  void Clear();  // live mode: removes the drawn lines
  void PlainLine(int AJob);

  std::FILE* FOut;
  const bool FLive;
  std::vector<TJobView> FJobs;
  std::string FRunLine;  // the whole run's line; empty until the run's figures come
  int FDrawn = 0;        // live lines on screen
};

}  // namespace cli
