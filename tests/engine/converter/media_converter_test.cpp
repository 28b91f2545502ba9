// The conversion component with the real engine on small generated clips.
#include "engine/converter/media_converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "converter_clips.h"
#include "converter_run_log.h"
#include "engine/converter/ffmpeg_task.h"
#include "media/av_probe.h"
#include "support/media_libraries.h"

namespace {

using convtest::TRunLog;
using convtest::WaitFor;
using engine::TMediaConverter;

// AddJob returns the new task's index, or a negative one when AddTask failed, in which case no
// output is set. Failures are reported as non-fatal expectations, so the test continues.
class MediaConverterTest : public testsupport::ConverterLibrariesTest {
 protected:
  // A task converting AInput into AFolder/name.mp4; the task's index.
  int AddJob(TMediaConverter& AConverter, const std::string& AInput, const std::string& AOutput) {
    engine::TInputOptions input;
    const int task = AConverter.AddTask(AInput, &input);
    EXPECT_GE(task, 0) << AConverter.LastErrMsg();
    if (task < 0) return task;
    engine::TOutputOptions output = convtest::Mp4Record();
    EXPECT_TRUE(AConverter.SetOutputFile(task, AOutput, &output)) << AConverter.LastErrMsg();
    return task;
  }
  // Builds paths like dir/out3.mp4. Tests use the same call to set an output and to probe it
  // afterwards.
  std::string Out(const std::string& AFolder, int AIndex) {
    return AFolder + "/out" + std::to_string(AIndex) + ".mp4";
  }
};

// The setter raises anything below 100 to 100, so 50 and -5 store 100, while 101 and 500 are kept.
// 500 is the default before any call.
TEST_F(MediaConverterTest, ProgressIntervalNeverGoesBelowATenthOfASecond) {
  struct Case {
    int set, stored;
  } cases[] = {{50, 100}, {100, 100}, {101, 101}, {-5, 100}, {500, 500}};
  TMediaConverter converter;
  EXPECT_EQ(converter.ProgressInterval(), 500);
  for (const Case& c : cases) {
    converter.SetProgressInterval(c.set);
    EXPECT_EQ(converter.ProgressInterval(), c.stored) << c.set;
  }
}

// The first task gets index 0, the clip's name is written back into the caller's input record, and
// probe (0, 0), the probe for task 0's input 0, reports one video and one audio stream.
TEST_F(MediaConverterTest, AddTaskKeepsTheNameAndAttachesTheProbe) {
  const std::string clip = convtest::ShortClip();
  TMediaConverter converter;
  engine::TInputOptions input;
  ASSERT_TRUE(input.FileName.empty());
  EXPECT_EQ(converter.AddTask(clip, &input), 0) << converter.LastErrMsg();
  EXPECT_EQ(input.FileName, clip);  // written back into the caller's record
  EXPECT_EQ(converter.TasksCount(), 1);
  media::TAVProbe* probe = converter.AVProbes(0, 0);
  ASSERT_NE(probe, nullptr);
  EXPECT_NE(probe->FileHandle(), nullptr);  // the engine's open input, not a second open
  EXPECT_EQ(probe->VideoStreamCount(), 1);
  EXPECT_EQ(probe->AudioStreamCount(), 1);
  ASSERT_NE(converter.Tasks(0)->InputOptions(0), nullptr);
  EXPECT_EQ(converter.Tasks(0)->InputOptions(0)->FileName, clip);
}

// Each case uses a fresh converter, so a count of 0 shows that this failure added nothing.
TEST_F(MediaConverterTest, AFileThatCannotBeOpenedAddsNoTask) {
  const std::string missing = fixtures::FixtureDir() + "/converter_no_such_file.avi";
  struct Case {
    std::string file;
    const char* reason;  // part of the message
  } cases[] = {{convtest::NotMediaFile(), "Invalid data"}, {missing, "No such file"}};
  for (const Case& c : cases) {
    TMediaConverter converter;
    engine::TInputOptions input;
    EXPECT_EQ(converter.AddTask(c.file, &input), -1) << c.file;
    EXPECT_EQ(converter.TasksCount(), 0);
    EXPECT_NE(converter.LastErrMsg().find(c.reason), std::string::npos) << converter.LastErrMsg();
  }
}

// A limit of 1 allows one input and one output per task, and a second one is refused with the
// exact message. Limits 0 and 513 make AddTask throw and add no task.
TEST_F(MediaConverterTest, CapacityLimitsInputsAndOutputs) {
  const std::string clip = convtest::ShortClip();
  const std::string dir = convtest::OutputFolder("capacity");
  TMediaConverter converter;
  converter.SetCustomMaxFiles(1);
  // This overload takes option text, and an empty string gives default options.
  ASSERT_EQ(converter.AddTask(clip, std::string()), 0) << converter.LastErrMsg();
  EXPECT_FALSE(converter.AddInputFile(0, clip, std::string()));
  EXPECT_EQ(converter.LastErrMsg(), "max input files 1 reached");
  ASSERT_TRUE(converter.SetOutputFile(0, dir + "/a.mp4", std::string())) << converter.LastErrMsg();
  EXPECT_FALSE(converter.SetOutputFile(0, dir + "/b.mp4", std::string()));
  EXPECT_EQ(converter.LastErrMsg(), "max output files 1 reached");

  for (int capacity : {0, 513}) {
    TMediaConverter bad;
    bad.SetCustomMaxFiles(capacity);
    EXPECT_ANY_THROW(bad.AddTask(clip, std::string())) << capacity;
    EXPECT_EQ(bad.TasksCount(), 0);
  }
}

TEST_F(MediaConverterTest, ListChangesAreRefusedUntilTheListIsCleared) {
  const std::string clip = convtest::ShortClip();
  const std::string dir = convtest::OutputFolder("guards");
  TMediaConverter converter;
  AddJob(converter, clip, Out(dir, 0));
  AddJob(converter, clip, Out(dir, 1));
  // Start(0) runs every task before returning. The run is then terminated, but the component stays
  // Working until ClearTasks.
  converter.Start(0);
  ASSERT_TRUE(converter.Terminated());
  ASSERT_TRUE(converter.Working());

  struct Case {
    const char* message;
    std::function<void()> call;
  } cases[] = {
      {"Cannot AddTask while working.", [&] { converter.AddTask(clip, std::string()); }},
      {"Cannot AddInputFile while working.", [&] { converter.AddInputFile(0, clip, std::string()); }},
      {"Cannot SetOutputFile while working.",
       [&] { converter.SetOutputFile(0, Out(dir, 2), std::string()); }},
      {"Cannot Exchange while working.", [&] { converter.Exchange(0, 1); }},
      {"Cannot RemoveTask while working.", [&] { converter.RemoveTask(0); }},
      {"Cannot StartTask while working.", [&] { converter.Start(1); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The refused calls left the list as it was.
  EXPECT_EQ(converter.TasksCount(), 2);
  converter.ClearTasks();
  EXPECT_FALSE(converter.Working());
  EXPECT_EQ(converter.TasksCount(), 0);
  // After ClearTasks the list accepts tasks again, and numbering restarts at 0.
  EXPECT_EQ(converter.AddTask(clip, std::string()), 0) << converter.LastErrMsg();
}

// During a threaded run ClearTasks throws. It succeeds once Stop has ended the run, the end report
// has arrived, and the component reports Terminated.
TEST_F(MediaConverterTest, ClearTasksWaitsForTheEndOfTheRun) {
  const std::string dir = convtest::OutputFolder("clear_during_run");
  TMediaConverter converter;
  TRunLog log;
  log.Attach(converter);
  AddJob(converter, convtest::LongClip(), Out(dir, 0));
  converter.Start(1);
  try {
    converter.ClearTasks();
    ADD_FAILURE() << "ClearTasks during a run";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot ClearTasks while working.");
  }
  converter.Stop(true);
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  ASSERT_TRUE(WaitFor([&] { return converter.Terminated(); }));
  EXPECT_NO_THROW(converter.ClearTasks());
}

// Five tasks on two workers all finish and no report ever sees more than two tasks converting.
// Progress reports reach the test's thread, while terminations come on other threads. Every output
// is readable, has two streams, and is about as long as the one-second clip.
TEST_F(MediaConverterTest, TwoWorkersRunFiveTasksInTurn) {
  const std::string clip = convtest::ShortClip();
  const std::string dir = convtest::OutputFolder("two_workers");
  TMediaConverter converter;
  converter.SetProgressInterval(100);
  TRunLog log;
  log.Attach(converter);
  for (int i = 0; i < 5; ++i) AddJob(converter, clip, Out(dir, i));
  converter.Start(2);
  // WaitFor serves the main thread's hand-overs, which is how the progress reports get to run on
  // this thread.
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  log.ExpectEachTaskOnceThenTheEnd(5);
  for (const auto& info : log.Terminations()) {
    EXPECT_TRUE(info.Finished) << info.TaskIndex;
    EXPECT_FALSE(info.Exception) << info.ExceptionMsg;
  }
  EXPECT_LE(log.MaxConverting(), 2);
  EXPECT_TRUE(log.SenderWasComponent());
  ASSERT_GT(log.ProgressCount(), 0u);
  for (std::thread::id id : log.ProgressThreads()) EXPECT_EQ(id, std::this_thread::get_id());
  for (std::thread::id id : log.TerminateThreads()) EXPECT_NE(id, std::this_thread::get_id());
  for (int i = 0; i < 5; ++i) {
    const auto facts = convtest::ProbeOutput(Out(dir, i));
    EXPECT_TRUE(facts.Readable) << i;
    EXPECT_EQ(facts.Streams, 2) << i;
    EXPECT_NEAR(facts.Seconds, 1.0, 0.3) << i;
  }
}

// With Start(0) no WaitFor is needed. Every report has already arrived when Start returns, and
// terminations come in task order.
TEST_F(MediaConverterTest, WithoutThreadsEveryTaskRunsInsideStart) {
  const std::string clip = convtest::ShortClip();
  const std::string dir = convtest::OutputFolder("no_threads");
  TMediaConverter converter;
  TRunLog log;
  log.Attach(converter);
  for (int i = 0; i < 3; ++i) AddJob(converter, clip, Out(dir, i));
  converter.Start(0);
  // Everything happened before Start returned, on this thread, in task order.
  EXPECT_TRUE(converter.Terminated());
  log.ExpectEachTaskOnceThenTheEnd(3);
  const auto all = log.Terminations();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(all[static_cast<size_t>(i)].TaskIndex, i);
  for (std::thread::id id : log.TerminateThreads()) EXPECT_EQ(id, std::this_thread::get_id());
  for (std::thread::id id : log.ProgressThreads()) EXPECT_EQ(id, std::this_thread::get_id());
}

// Task 1 never gets an output, so its termination has Exception set, Finished cleared, and the
// fixed message. Tasks 0 and 2 around it still finish, both inline (0) and on one worker (1).
TEST_F(MediaConverterTest, ATaskWithoutOutputFailsAndTheNextStillRuns) {
  const std::string clip = convtest::ShortClip();
  const std::string dir = convtest::OutputFolder("no_output");
  for (int threads : {0, 1}) {
    TMediaConverter converter;
    TRunLog log;
    log.Attach(converter);
    AddJob(converter, clip, Out(dir, 0));
    // One task was added before this one, so it gets index 1.
    ASSERT_EQ(converter.AddTask(clip, std::string()), 1);  // never given an output
    AddJob(converter, clip, Out(dir, 2));
    converter.Start(threads);
    ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
    log.ExpectEachTaskOnceThenTheEnd(3);
    const auto all = log.Terminations();
    const auto* failed = log.Of(1, all);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->Exception);
    EXPECT_FALSE(failed->Finished);
    EXPECT_EQ(failed->ExceptionMsg, "At least one output file must be specified");
    EXPECT_TRUE(log.Of(0, all)->Finished) << threads;
    EXPECT_TRUE(log.Of(2, all)->Finished) << threads;
  }
}

// With no tasks, only the end report comes, for inline and threaded runs alike, and ClearTasks
// then succeeds.
TEST_F(MediaConverterTest, ARunWithoutTasksEndsAtOnce) {
  for (int threads : {0, 2}) {
    TMediaConverter converter;
    TRunLog log;
    log.Attach(converter);
    converter.Start(threads);
    ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); })) << threads;
    log.ExpectEachTaskOnceThenTheEnd(0);
    EXPECT_TRUE(WaitFor([&] { return converter.Terminated(); }));
    EXPECT_NO_THROW(converter.ClearTasks());
  }
}

// Stop and Pause called before any run have no effect on the next Start: the task finishes
// normally.
TEST_F(MediaConverterTest, StopOutsideARunLeavesTheTasksReadyToRun) {
  const std::string dir = convtest::OutputFolder("stop_idle");
  TMediaConverter converter;
  TRunLog log;
  log.Attach(converter);
  AddJob(converter, convtest::ShortClip(), Out(dir, 0));
  converter.Stop(true);
  converter.Pause();
  converter.Start(1);
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  log.ExpectEachTaskOnceThenTheEnd(1);
  EXPECT_TRUE(log.Terminations().front().Finished);
}

// With one worker, task 0 is paused inside its first per-file report while tasks 1 and 2 wait.
// Stop(true) must then end task 0 before returning, leaving a readable file shorter than the
// 12-second clip. The waiting tasks end without starting and leave no files.
TEST_F(MediaConverterTest, StopEndsTheRunningTaskAsAValidFileAndTheWaitingOnesAtOnce) {
  const std::string dir = convtest::OutputFolder("stop");
  TMediaConverter converter;
  converter.SetProgressInterval(100);
  TRunLog log;
  bool paused = false;
  // Pausing inside the first report holds the task mid-run, so the stop surely comes before its end.
  log.Attach(converter, [&](const engine::TProgressInfo& AInfo) {
    // A FileIndex of 0 or more marks a report made during a file's conversion. paused ensures
    // Pause is called only once.
    if (!paused && AInfo.FileIndex >= 0) {
      paused = true;
      converter.Pause();
    }
  });
  for (int i = 0; i < 3; ++i) AddJob(converter, convtest::LongClip(), Out(dir, i));
  converter.Start(1);
  // The test waits for Halted, not just the paused flag, because the pause only takes hold on the
  // worker.
  ASSERT_TRUE(WaitFor([&] { return converter.Tasks(0)->Halted(); }));
  // The tasks waiting their turn have made no file yet, not even a part file.
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(std::filesystem::exists(Out(dir, i) + ".part")) << i;
    EXPECT_FALSE(std::filesystem::exists(Out(dir, i))) << i;
  }
  // While converting, the running task writes to a .part file next to its output.
  EXPECT_TRUE(std::filesystem::exists(Out(dir, 0) + ".part"));
  converter.Stop(true);
  // The running task has ended when Stop returns; the others report on their own threads.
  EXPECT_FALSE(converter.Tasks(0)->Converting());
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  log.ExpectEachTaskOnceThenTheEnd(3);
  const auto all = log.Terminations();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(log.Of(i, all)->Finished) << i;
    EXPECT_FALSE(log.Of(i, all)->Exception) << log.Of(i, all)->ExceptionMsg;
    EXPECT_EQ(log.Of(i, all)->Started, i == 0) << "only the first was started: " << i;
  }
  const auto facts = convtest::ProbeOutput(Out(dir, 0));
  EXPECT_TRUE(facts.Readable);
  EXPECT_EQ(facts.Streams, 2);
  EXPECT_GT(facts.Seconds, 0.0);
  // Being shorter than 11 seconds of a 12-second clip shows the conversion was cut short.
  EXPECT_LT(facts.Seconds, 11.0);
  // Tasks that never started leave nothing behind.
  converter.ClearTasks();
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(std::filesystem::exists(Out(dir, i))) << i;
    EXPECT_FALSE(std::filesystem::exists(Out(dir, i) + ".part")) << i;
  }
}

// Task 0 is stopped from inside its own report once task 1 has reported, so both are converting
// side by side. The first StopTask(0) returns true and a repeat returns false. StopTask also
// returns false before Start, for an index that does not exist, and after the run. Task 0 ends as
// started, unfinished and readable, while task 1 runs its full 12 seconds.
TEST_F(MediaConverterTest, StopTaskEndsOneOfTwoParallelTasksAsAValidFileAndTheOtherFinishes) {
  const std::string dir = convtest::OutputFolder("stop_task_running");
  TMediaConverter converter;
  converter.SetProgressInterval(100);
  TRunLog log;
  // secondStop starts true, so the later check passes only if the second StopTask really ran and
  // returned false.
  bool firstStop = false, secondStop = true, otherReported = false;
  // Task 0 is stopped in one of its own reports (so it is surely converting), once task 1 has
  // reported too (so both run side by side).
  log.Attach(converter, [&](const engine::TProgressInfo& AInfo) {
    if (AInfo.FileIndex < 0) return;
    otherReported = otherReported || AInfo.TaskIndex == 1;
    if (AInfo.TaskIndex == 0 && otherReported && !firstStop) {
      firstStop = converter.StopTask(0);
      secondStop = converter.StopTask(0);
    }
  });
  for (int i = 0; i < 2; ++i) AddJob(converter, convtest::LongClip(), Out(dir, i));
  EXPECT_FALSE(converter.StopTask(0));  // no run yet
  converter.Start(2);
  // Only tasks 0 and 1 exist.
  EXPECT_FALSE(converter.StopTask(2));
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  EXPECT_TRUE(firstStop);
  EXPECT_FALSE(secondStop);
  EXPECT_FALSE(converter.StopTask(1));  // the run is over
  log.ExpectEachTaskOnceThenTheEnd(2);
  const auto all = log.Terminations();
  EXPECT_FALSE(log.Of(0, all)->Finished);
  EXPECT_FALSE(log.Of(0, all)->Exception) << log.Of(0, all)->ExceptionMsg;
  EXPECT_TRUE(log.Of(0, all)->Started);
  EXPECT_TRUE(log.Of(1, all)->Finished);
  const auto stopped = convtest::ProbeOutput(Out(dir, 0));
  EXPECT_TRUE(stopped.Readable);
  EXPECT_EQ(stopped.Streams, 2);
  EXPECT_LT(stopped.Seconds, 11.0);
  EXPECT_NEAR(convtest::ProbeOutput(Out(dir, 1)).Seconds, 12.0, 0.3);
}

// With at most one task converting, task 1 is stopped while it waits, from inside task 0's report.
// The callback then waits up to 10 s (1000 × 10 ms) for any termination. It therefore shows that
// task 1's end is reported while task 0 is still held in its report, with no worker thread as well
// as with one. Task 1 never starts, never reports progress and leaves no files, and task 2 still
// runs.
TEST_F(MediaConverterTest, StopTaskOfAWaitingTaskMeansItNeverStarts) {
  for (const int threads : {0, 1}) {
    SCOPED_TRACE(threads);
    const std::string dir = convtest::OutputFolder("stop_task_waiting");
    TMediaConverter converter;
    converter.SetProgressInterval(100);
    TRunLog log;
    bool stopped = false;
    // While task 0 reports, one worker (or the caller's thread) is busy with it: task 1 is waiting.
    log.Attach(converter, [&](const engine::TProgressInfo& AInfo) {
      if (AInfo.TaskIndex != 0 || AInfo.FileIndex < 0 || stopped) return;
      stopped = converter.StopTask(1);
      // Task 0 waits in its report meanwhile: the stopped task reports its end without waiting for it.
      for (int i = 0; i < 1000 && log.Terminations().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    AddJob(converter, convtest::LongClip(), Out(dir, 0));
    AddJob(converter, convtest::ShortClip(), Out(dir, 1));
    AddJob(converter, convtest::ShortClip(), Out(dir, 2));
    converter.Start(threads);
    ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
    EXPECT_TRUE(stopped);
    log.ExpectEachTaskOnceThenTheEnd(3);
    const auto all = log.Terminations();
    EXPECT_FALSE(log.Of(1, all)->Finished);
    EXPECT_FALSE(log.Of(1, all)->Exception) << log.Of(1, all)->ExceptionMsg;
    EXPECT_FALSE(log.Of(1, all)->Started);
    EXPECT_TRUE(log.Of(2, all)->Started);
    // Task 1's termination comes first, before that of task 0, which was still converting.
    EXPECT_EQ(all.front().TaskIndex, 1);  // reported while the running task still converted
    EXPECT_TRUE(log.Of(0, all)->Finished);
    EXPECT_TRUE(log.Of(2, all)->Finished);
    for (const auto& info : log.Progress()) EXPECT_NE(info.TaskIndex, 1);
    EXPECT_LE(log.MaxConverting(), 1);
    EXPECT_TRUE(convtest::ProbeOutput(Out(dir, 2)).Readable);
    // Its unfinished file went with its end, not only with the task.
    EXPECT_FALSE(std::filesystem::exists(Out(dir, 1)));
    EXPECT_FALSE(std::filesystem::exists(Out(dir, 1) + ".part"));
  }
}

// One Pause from the first per-file report must halt both workers. The test waits until every
// converting task is halted, and until no further progress reports come. After Resume, both tasks
// finish.
TEST_F(MediaConverterTest, PauseHoldsEveryWorkerAndResumeLetsThemFinish) {
  const std::string dir = convtest::OutputFolder("pause_resume");
  TMediaConverter converter;
  converter.SetProgressInterval(100);
  TRunLog log;
  bool paused = false;
  log.Attach(converter, [&](const engine::TProgressInfo& AInfo) {
    if (!paused && AInfo.FileIndex >= 0) {
      paused = true;
      converter.Pause();
    }
  });
  for (int i = 0; i < 2; ++i) AddJob(converter, convtest::LongClip(), Out(dir, i));
  converter.Start(2);
  // A task that is not converting does not block the wait, so only converting tasks need to be
  // halted.
  ASSERT_TRUE(WaitFor([&] {
    for (int i = 0; i < 2; ++i)
      if (converter.Tasks(i)->Converting() && !converter.Tasks(i)->Halted()) return false;
    return paused;
  }));
  const size_t reports = log.ProgressCount();
  EXPECT_FALSE(log.RunEnded());
  EXPECT_EQ(log.ProgressCount(), reports);  // halted workers report nothing
  converter.Resume();
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  log.ExpectEachTaskOnceThenTheEnd(2);
  for (const auto& info : log.Terminations()) EXPECT_TRUE(info.Finished) << info.TaskIndex;
}

// Pausing in task 0's final report (FileIndex -1) lets task 0 end while the run is paused. Task 1
// then starts halted, the run does not end until Resume, and both tasks finish.
TEST_F(MediaConverterTest, ATaskStartingInAPausedRunBeginsHalted) {
  const std::string dir = convtest::OutputFolder("paused_start");
  TMediaConverter converter;
  TRunLog log;
  // The first task's last report comes after its loop: pausing there lets it end while the run is paused.
  log.Attach(converter, [&](const engine::TProgressInfo& AInfo) {
    if (AInfo.TaskIndex == 0 && AInfo.FileIndex == -1) converter.Pause();
  });
  AddJob(converter, convtest::ShortClip(), Out(dir, 0));
  AddJob(converter, convtest::LongClip(), Out(dir, 1));
  converter.Start(1);
  ASSERT_TRUE(WaitFor([&] { return converter.Tasks(1)->Halted(); }));
  EXPECT_FALSE(log.RunEnded());
  converter.Resume();
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); }));
  log.ExpectEachTaskOnceThenTheEnd(2);
  for (const auto& info : log.Terminations()) EXPECT_TRUE(info.Finished) << info.TaskIndex;
}

// Task 0 has TimeLength=500000, and every one of its reports has a TotalDuration of exactly that
// value. Its output probes at about 0.5 s, matching that value read as microseconds. Task 1 has no
// limit, and its TotalDuration matches the input's duration to within 0.05 s.
TEST_F(MediaConverterTest, ExpectedDurationFollowsTheLengthLimit) {
  const std::string clip = convtest::ShortClip();
  const std::string dir = convtest::OutputFolder("duration");
  TMediaConverter converter;
  converter.SetProgressInterval(100);
  TRunLog log;
  log.Attach(converter);
  ASSERT_EQ(converter.AddTask(clip, std::string()), 0);
  ASSERT_TRUE(converter.SetOutputFile(0, Out(dir, 0), "vcodec=mpeg4\nacodec=aac\nTimeLength=500000"))
      << converter.LastErrMsg();
  ASSERT_EQ(converter.AddTask(clip, std::string()), 1);
  ASSERT_TRUE(converter.SetOutputFile(1, Out(dir, 1), "vcodec=mpeg4\nacodec=aac")) << converter.LastErrMsg();
  const double inputSeconds = convtest::ProbeOutput(clip).Seconds;
  // Inline, so every report has been recorded when Start returns.
  converter.Start(0);
  log.ExpectEachTaskOnceThenTheEnd(2);
  int reports[2] = {0, 0};
  for (const auto& info : log.Progress()) {
    // ASSERT rather than EXPECT, because TaskIndex is used as the array index just below.
    ASSERT_TRUE(info.TaskIndex == 0 || info.TaskIndex == 1);
    ++reports[info.TaskIndex];
    if (info.TaskIndex == 0) {
      EXPECT_EQ(info.TotalDuration, 500000);
    } else {
      EXPECT_NEAR(info.TotalDuration / 1e6, inputSeconds, 0.05);
    }
  }
  EXPECT_GT(reports[0], 0);
  EXPECT_GT(reports[1], 0);
  EXPECT_NEAR(convtest::ProbeOutput(Out(dir, 0)).Seconds, 0.5, 0.15);
}

// Three long tasks run on two workers. Tasks 0 and 1 are halted once they have written a second of
// output, and the component is then destroyed. Both halted outputs must come out readable with two
// streams, and the never-started task 2 must leave no file.
TEST_F(MediaConverterTest, DestroyingTheComponentDuringARunStopsIt) {
  const std::string dir = convtest::OutputFolder("destroy");
  auto converter = std::make_unique<TMediaConverter>();
  converter->SetProgressInterval(100);
  TRunLog log;
  // Each task is halted once its output holds a second: by then the interleaved input has given both
  // encoders data, so both streams have packets (an MP4 keeps no track without one). Halted, neither
  // task can end before the component goes.
  log.Attach(*converter, [&](const engine::TProgressInfo& AInfo) {
    // Tasks(i)->Pause() halts only the task that is reporting, not the whole run.
    if (AInfo.FileIndex >= 0 && AInfo.CurrentDuration >= 1000000) converter->Tasks(AInfo.TaskIndex)->Pause();
  });
  for (int i = 0; i < 3; ++i) AddJob(*converter, convtest::LongClip(), Out(dir, i));
  converter->Start(2);
  // Task 2 is still waiting for a worker here, because both workers hold halted tasks.
  ASSERT_TRUE(WaitFor([&] { return converter->Tasks(0)->Halted() && converter->Tasks(1)->Halted(); }));
  converter.reset();  // stops with wait, serving the workers' hand-overs
  for (int i = 0; i < 2; ++i) {
    const auto facts = convtest::ProbeOutput(Out(dir, i));
    EXPECT_TRUE(facts.Readable) << i;
    EXPECT_EQ(facts.Streams, 2) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(Out(dir, 2)));  // never started: its empty file is gone
}

}  // namespace
