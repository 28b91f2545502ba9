// The run controller with the real conversion component on small generated clips: how each job of a run
// ends, which task is which job, stops of the run and of one job, and the estimate.
#include "app/run/run_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/output_naming.h"
#include "engine/converter/converter_clips.h"
#include "engine/converter/media_converter.h"
#include "support/media_libraries.h"

namespace {

using app::run::TJobEnd;
using app::run::TJobState;
using app::run::TRunController;
using app::run::TRunJob;
using TAdded = TRunController::TAdded;
using TOutputFault = TRunController::TOutputFault;

// The kinds of job a test run holds.
enum class TKind {
  kShort,      // converts in a moment
  kLong,       // still converting when the test acts on its first progress
  kDamaged,    // opens, but holds nothing to convert: its task fails
  kNotMedia,   // cannot be opened: no task
  kBadOutput,  // its output cannot be set up (no muxer for the name)
  kUnusable,   // its record says it cannot be used
};

// An MPEG program stream cut after its first packet header: it opens, and then there is nothing in it.
std::string DamagedClip() {
  const std::string source = fixtures::MakeClip({.name = "run_damaged.mpg",
                                                 .format = "mpeg",
                                                 .seconds = 1.0,
                                                 .video_codec = "mpeg1video",
                                                 .audio_codec = "mp2"});
  const std::string path = fixtures::RunDir() + "/cut61.mpg";  // written in place: the process's own
  std::ifstream in(source, std::ios::binary);
  std::string head(61, '\0');
  in.read(head.data(), 61);
  std::ofstream(path, std::ios::binary).write(head.data(), 61);
  return path;
}

TRunJob Job(TKind AKind, int AId, const std::string& AFolder) {
  TRunJob job{.Id = AId};
  job.Output = convtest::Mp4Record();
  job.Output.FileName =
      AFolder + "/job" + std::to_string(AId) + (AKind == TKind::kBadOutput ? ".zzz" : ".mp4");
  switch (AKind) {
    case TKind::kLong:
      job.Input.FileName = convtest::LongClip();
      job.Duration = 12000000;
      break;
    case TKind::kDamaged:
      job.Input.FileName = DamagedClip();
      break;
    case TKind::kNotMedia:
      job.Input.FileName = convtest::NotMediaFile();
      break;
    case TKind::kUnusable:
      job.Problem = "the record is damaged";
      [[fallthrough]];
    default:
      job.Input.FileName = convtest::ShortClip();
      job.Duration = 1000000;
  }
  return job;
}

// What a run reported, by job id.
struct TReport {
  std::map<int, TJobEnd> Ends;
  std::map<int, int> Firsts;  // first-progress reports per job
  std::vector<int> EndOrder;
  bool RunEnded = false;
};

// How the test acts on the first progress of job 0.
enum class TAct { kNothing, kStopRun, kStopJob0, kStopLastWaiting };

class RunControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries)); }

  // Adds the jobs (ids 0, 1, ...), runs them and returns what was reported.
  TReport Run(TRunController& ARun, const std::vector<TKind>& AKinds, int ASlots, TAct AAct,
              const std::string& AFolder) {
    TReport report;
    for (size_t i = 0; i < AKinds.size(); ++i) ARun.Add(Job(AKinds[i], static_cast<int>(i), AFolder));
    bool acted = false;
    ARun.Events.Progress = [&](int AId, const engine::TProgressInfo&, bool AFirst) {
      EXPECT_TRUE(report.Ends.find(AId) == report.Ends.end()) << "progress after the end of job " << AId;
      if (AFirst) ++report.Firsts[AId];
      if (AId != 0 || acted) return;
      acted = true;
      if (AAct == TAct::kStopJob0) {
        EXPECT_TRUE(ARun.StopJob(0));
        EXPECT_FALSE(ARun.StopJob(0)) << "a second stop of the same job";
        EXPECT_FALSE(ARun.JobOpen(0));
      }
    };
    ARun.Events.Ended = [&](const TJobEnd& AEnd) {
      EXPECT_TRUE(report.Ends.emplace(AEnd.Id, AEnd).second) << "job " << AEnd.Id << " ended twice";
      report.EndOrder.push_back(AEnd.Id);
    };
    ARun.Events.RunEnded = [&] { report.RunEnded = true; };
    ARun.Start(ASlots);
    if (AAct == TAct::kStopLastWaiting) {
      EXPECT_TRUE(ARun.StopJob(static_cast<int>(AKinds.size()) - 1));
    }
    if (AAct == TAct::kStopRun) {
      EXPECT_TRUE(convtest::WaitFor([&] { return acted || !ARun.Running(); }));
      ARun.Stop(true);
    }
    EXPECT_TRUE(convtest::WaitFor([&] { return !ARun.Running(); }));
    EXPECT_TRUE(report.RunEnded);
    return report;
  }
};

TEST_F(RunControllerTest, EachJobOfARunEndsInItsState) {
  using enum TKind;
  using S = TJobState;
  struct Case {
    const char* name;
    std::vector<TKind> kinds;
    int slots;
    TAct act;
    std::vector<TJobState> ends;
  } cases[] = {
      {"all finish",
       {kShort, kShort, kShort},
       2,
       TAct::kNothing,
       {S::jsFinished, S::jsFinished, S::jsFinished}},
      {"one after another", {kShort, kShort}, 0, TAct::kNothing, {S::jsFinished, S::jsFinished}},
      {"a damaged input fails alone",
       {kShort, kDamaged, kShort},
       1,
       TAct::kNothing,
       {S::jsFinished, S::jsFailed, S::jsFinished}},
      {"an unusable record fails before the run",
       {kUnusable, kShort},
       2,
       TAct::kNothing,
       {S::jsFailed, S::jsFinished}},
      {"a stopped run",
       {kLong, kShort, kShort},
       1,
       TAct::kStopRun,
       {S::jsStopped, S::jsNotStarted, S::jsNotStarted}},
      {"one job stopped, the others go on",
       {kLong, kShort, kShort},
       2,
       TAct::kStopJob0,
       {S::jsStopped, S::jsFinished, S::jsFinished}},
      {"a waiting job stopped",
       {kShort, kShort, kShort},
       1,
       TAct::kStopLastWaiting,
       {S::jsFinished, S::jsFinished, S::jsNotStarted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir =
        convtest::OutputFolder(std::string("run_controller_") + std::to_string(&c - cases));
    engine::TMediaConverter converter;
    TRunController run(converter, TOutputFault::ofEndBeforeRun);
    const TReport report = Run(run, c.kinds, c.slots, c.act, dir);
    ASSERT_EQ(report.Ends.size(), c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      SCOPED_TRACE("job " + std::to_string(i));
      const TJobEnd& end = report.Ends.at(static_cast<int>(i));
      EXPECT_EQ(end.State, c.ends[i]);
      EXPECT_EQ(end.BeforeRun, c.kinds[i] == kUnusable);
      const std::string output = dir + "/job" + std::to_string(i) + ".mp4";
      // Finished jobs leave a playable file under its name, stopped ones under their unfinished name;
      // the others none at all.
      const bool stopped = end.State == S::jsStopped;
      EXPECT_EQ(convtest::ProbeOutput(output).Readable, end.State == S::jsFinished) << output;
      EXPECT_EQ(convtest::ProbeOutput(app::UnfinishedName(output)).Readable, stopped) << output;
      EXPECT_EQ(end.SavedAs, stopped ? app::UnfinishedName(output) : "");
      EXPECT_FALSE(std::filesystem::exists(output + ".part"));
      EXPECT_EQ(end.State == S::jsFailed, !end.Message.empty()) << end.Message;
      // A job converts from its task's start, once: whether it then finished, was stopped or failed.
      const bool converted =
          end.State == S::jsFinished || end.State == S::jsStopped || c.kinds[i] == kDamaged;
      EXPECT_EQ(report.Firsts.count(static_cast<int>(i)) ? report.Firsts.at(static_cast<int>(i)) : 0,
                converted ? 1 : 0);
    }
    if (c.kinds[0] == kUnusable) {
      EXPECT_EQ(report.Ends.at(0).Message, "the record is damaged");
      EXPECT_EQ(report.EndOrder.front(), 0) << "ends before any task";
    }
    EXPECT_EQ(run.Shown().Percent, 100);
    EXPECT_FALSE(run.JobOpen(0));
  }
}

TEST_F(RunControllerTest, TasksStayWithTheirJobsWhenASetUpFails) {
  using enum TKind;
  const std::vector<TKind> kinds = {kShort, kNotMedia, kBadOutput, kShort};
  struct Case {
    TOutputFault fault;
    std::vector<int> tasks;  // each job's task
  } cases[] = {
      {TOutputFault::ofEndBeforeRun, {0, -1, -1, 1}},
      {TOutputFault::ofFailInRun, {0, -1, 1, 2}},  // the bad output's task stays and fails in the run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault == TOutputFault::ofFailInRun ? "fail in the run" : "end before the run");
    const std::string dir = convtest::OutputFolder("run_controller_mapping");
    engine::TMediaConverter converter;
    TRunController run(converter, c.fault);
    const TAdded added[] = {TAdded::adAdded, TAdded::adInputFailed, TAdded::adOutputFailed, TAdded::adAdded};
    std::string outputError;
    for (size_t i = 0; i < kinds.size(); ++i) {
      EXPECT_EQ(run.Add(Job(kinds[i], static_cast<int>(i), dir)), added[i]) << i;
      if (kinds[i] == kBadOutput) outputError = run.LastError();
    }
    ASSERT_FALSE(outputError.empty());
    for (size_t i = 0; i < kinds.size(); ++i) {
      EXPECT_EQ(run.TaskOf(static_cast<int>(i)), c.tasks[i]) << i;
      if (c.tasks[i] >= 0) {
        EXPECT_EQ(run.JobOfTask(c.tasks[i]), static_cast<int>(i));
      }
    }
    EXPECT_EQ(converter.TasksCount(), c.tasks.back() + 1);

    std::map<int, TJobEnd> ends;
    run.Events.Ended = [&](const TJobEnd& AEnd) { ends.emplace(AEnd.Id, AEnd); };
    run.Start(2);
    ASSERT_TRUE(convtest::WaitFor([&] { return !run.Running(); }));
    ASSERT_EQ(ends.size(), kinds.size());
    EXPECT_EQ(ends.at(0).State, TJobState::jsFinished);
    EXPECT_EQ(ends.at(3).State, TJobState::jsFinished);
    EXPECT_TRUE(convtest::ProbeOutput(dir + "/job3.mp4").Readable) << "the last job wrote its own output";
    EXPECT_EQ(ends.at(1).State, TJobState::jsFailed);
    EXPECT_TRUE(ends.at(1).BeforeRun);
    EXPECT_EQ(ends.at(2).State, TJobState::jsFailed);
    EXPECT_EQ(ends.at(2).BeforeRun, c.fault == TOutputFault::ofEndBeforeRun);
    EXPECT_EQ(ends.at(2).Message, outputError) << "the set-up's reason, not the failed start's";
    EXPECT_EQ(run.Shown().Percent, 100);
  }
}

TEST_F(RunControllerTest, APausedRunHoldsItsJobsAndGoesOnWhenResumed) {
  const std::string dir = convtest::OutputFolder("run_controller_pause");
  engine::TMediaConverter converter;
  TRunController run(converter, TOutputFault::ofEndBeforeRun);
  run.Add(Job(TKind::kShort, 7, dir));
  std::vector<TJobState> ends;
  run.Events.Ended = [&](const TJobEnd& AEnd) { ends.push_back(AEnd.State); };
  run.Start(1);
  run.Pause();
  EXPECT_TRUE(run.Paused());
  EXPECT_FALSE(convtest::WaitFor([&] { return !run.Running(); }, std::chrono::seconds(2)))
      << "a paused run ended";
  EXPECT_TRUE(run.JobOpen(7));
  run.Resume();
  EXPECT_FALSE(run.Paused());
  ASSERT_TRUE(convtest::WaitFor([&] { return !run.Running(); }));
  EXPECT_EQ(ends, std::vector<TJobState>{TJobState::jsFinished});
  EXPECT_EQ(run.Shown().Percent, 100);
}

}  // namespace
