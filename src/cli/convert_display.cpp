/*
 * Keeps one TJobView per job and turns progress and end events into text lines. Progress and Ended
 * update a job's view; in plain mode each update prints one numbered line at once, while in live
 * mode nothing appears until Redraw rewrites the whole block of job lines, plus the run line, in
 * place with ANSI cursor moves. FDrawn counts the lines on screen so the next Redraw or Clear
 * knows how far to move up. Message and Summary first Clear the block so their text does not
 * interleave with it.
 */
#include "cli/convert_display.h"

#include <algorithm>

#include "app/job_row.h"
#include "base/paths.h"
#include "base/text.h"

namespace cli {

std::string TConvertDisplay::StateText(TJobState AState) {
  switch (AState) {
    case TJobState::jsWaiting:
      return "waiting";
    case TJobState::jsConverting:
      return "converting";
    case TJobState::jsFinished:
      return "done";
    case TJobState::jsStopped:
      return "stopped";
    case TJobState::jsFailed:
      return "failed";
    case TJobState::jsNotStarted:
      return "not started";
  }
  // Reached only for a value outside the enumerators; prints an empty state.
  return "";
}

std::string TConvertDisplay::FormatLine(const TJobView& AJob) {
  std::string name = base::ExtractFileName(AJob.Input);
  if (base::Utf8Length(name) > 32) name = name.substr(0, 29) + "...";  // byte cut is fine for display
  const std::string fps = AJob.Fps.empty() ? std::string() : AJob.Fps + "fps";
  // Fixed column widths keep the live lines aligned; the name column is 32 wide, matching the cut
  // above.
  std::string line =
      base::Format("%-32s %6s %7s %9s %10s  %s", name.c_str(), AJob.Percent.c_str(), fps.c_str(),
                   AJob.Time.c_str(), AJob.Size.c_str(), StateText(AJob.State).c_str());
  if (AJob.State == TJobState::jsFailed && !AJob.Message.empty()) line += ": " + AJob.Message;
  return line;
}

std::string TConvertDisplay::FormatRunLine(const app::TRunEstimate::TFigures& AFigures) {
  return base::Format("%-32s %5d%%  time left %s", "all jobs", AFigures.Percent,
                      app::TRunEstimate::TimeText(AFigures.SecondsLeft).c_str());
}

void TConvertDisplay::RunFigures(const app::TRunEstimate::TFigures& AFigures) {
  FRunLine = FormatRunLine(AFigures);
}

void TConvertDisplay::Progress(int AJob, const engine::TProgressInfo& AInfo) {
  // An index outside the job list is ignored, so a stray event cannot index past FJobs.
  if (AJob < 0 || AJob >= static_cast<int>(FJobs.size())) return;
  TJobView& job = FJobs[static_cast<size_t>(AJob)];
  job.State = TJobState::jsConverting;
  job.Reached = std::max(job.Reached, AInfo.CurrentDuration);
  // Integer division truncates: 45,600,000 µs reached of 100,000,000 µs shows "45%"; an unknown
  // total (0 or less) shows "N/A".
  job.Percent = AInfo.TotalDuration > 0 ? std::to_string(job.Reached * 100 / AInfo.TotalDuration) + "%"
                                        : std::string("N/A");
  // A report with FPS 0 keeps the last speed shown instead of clearing it.
  if (AInfo.FPS > 0) job.Fps = std::to_string(AInfo.FPS);
  // Microseconds to whole seconds, truncated, so 90,900,000 µs is shown as 90 s.
  job.Time = app::SecToDate(static_cast<int32_t>(job.Reached / 1000000));
  job.Size = app::MegabyteText(AInfo.CurrentSize);
  if (!FLive) PlainLine(AJob);
}

void TConvertDisplay::Ended(int AJob, TJobState AState, const std::string& AMessage,
                            const std::string& ASavedAs) {
  if (AJob < 0 || AJob >= static_cast<int>(FJobs.size())) return;
  TJobView& job = FJobs[static_cast<size_t>(AJob)];
  job.State = AState;
  job.Message = AMessage;
  // The name asked for is kept only when the output really went elsewhere, which is what Summary's
  // note depends on.
  if (!ASavedAs.empty() && ASavedAs != job.Output) {
    job.AskedOutput = job.Output;
    job.Output = ASavedAs;
  }
  // Forced to 100% because the last progress report may arrive short of the total duration.
  if (AState == TJobState::jsFinished) job.Percent = "100%";
  if (!FLive) PlainLine(AJob);
}

void TConvertDisplay::PlainLine(int AJob) {
  std::fprintf(FOut, "[%d] %s\n", AJob + 1, FormatLine(FJobs[static_cast<size_t>(AJob)]).c_str());
  std::fflush(FOut);
}

void TConvertDisplay::Clear() {
  if (!FLive || FDrawn == 0) return;
  // Moves up to the first live line, erases each line while stepping down, then moves up again, so
  // the next text starts where the block began; with FDrawn 3 that is up 3, three erased lines, up
  // 3.
  std::fprintf(FOut, "\x1b[%dA", FDrawn);  // back to the first live line
  for (int i = 0; i < FDrawn; ++i) std::fprintf(FOut, "\r\x1b[2K\n");
  std::fprintf(FOut, "\x1b[%dA", FDrawn);
  FDrawn = 0;
}

void TConvertDisplay::Message(const std::string& AText) {
  Clear();
  std::fprintf(FOut, "%s\n", AText.c_str());
  Redraw();
}

void TConvertDisplay::Redraw() {
  if (!FLive) return;
  // Moves up over the previous block; each line is then erased before printing, so a shorter line
  // leaves no tail of the longer one it replaces.
  if (FDrawn > 0) std::fprintf(FOut, "\x1b[%dA", FDrawn);
  for (size_t i = 0; i < FJobs.size(); ++i)
    std::fprintf(FOut, "\r\x1b[2K[%zu] %s\n", i + 1, FormatLine(FJobs[i]).c_str());
  FDrawn = static_cast<int>(FJobs.size());
  if (!FRunLine.empty()) {
    std::fprintf(FOut, "\r\x1b[2K    %s\n", FRunLine.c_str());
    // The run line counts in FDrawn so Clear and the next Redraw move over it too.
    ++FDrawn;
  }
  std::fflush(FOut);
}

int TConvertDisplay::Summary() {
  Clear();
  int failed = 0;
  for (size_t i = 0; i < FJobs.size(); ++i) {
    const TJobView& job = FJobs[i];
    std::string line = base::Format("[%zu] %s: %s", i + 1, job.Input.c_str(), StateText(job.State).c_str());
    // The output path is printed only when that file exists and the job started; its note explains
    // AskedOutput: a stopped job did not write the asked name, otherwise that name was taken
    // meanwhile.
    if (!job.Output.empty() && job.State != TJobState::jsNotStarted && base::FileExists(job.Output)) {
      line += " -> " + job.Output;
      if (!job.AskedOutput.empty())
        line += job.State == TJobState::jsStopped ? " (unfinished; " + job.AskedOutput + " is not written)"
                                                  : " (" + job.AskedOutput + " was taken meanwhile)";
    }
    if (job.State == TJobState::jsFailed) {
      // Only failed jobs are counted; stopped and not-started jobs do not add to the returned
      // number.
      ++failed;
      if (!job.Message.empty()) line += " (" + job.Message + ")";
    }
    std::fprintf(FOut, "%s\n", line.c_str());
  }
  std::fflush(FOut);
  return failed;
}

}  // namespace cli
