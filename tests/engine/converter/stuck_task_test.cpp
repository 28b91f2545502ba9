// A task stuck inside an encoder call (held there through VORNEL_TEST_BLOCK_ENCODER, as damaged inputs
// held the AV1 encoder) is given up, by the stall limit or at once on a stop: it ends failed with the
// reason, its part file goes and the run goes on or ends. When the call comes back later, the thread
// calls no handler, names no file and removes none, though other files hold its names by then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "converter_clips.h"
#include "converter_run_log.h"
#include "engine/converter/ffmpeg_task.h"
#include "engine/converter/media_converter.h"
#include "media/ff_logger.h"
#include "support/media_libraries.h"

namespace {

namespace fs = std::filesystem;
using convtest::TRunLog;
using convtest::WaitFor;

struct TStuckCase {
  const char* name;
  int stallLimit;
  bool stop;            // stopped once held, rather than left to the stall limit
  const char* reason;   // the start of the held task's message
  bool secondFinishes;  // the task after it in the run finishes (else it never starts)
};

void PrintTo(const TStuckCase& ACase, std::ostream* AOut) { *AOut << ACase.name; }

std::string ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> FilesIn(const std::string& AFolder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(AFolder)) names.insert(e.path().filename().string());
  return names;
}

// Lets the held call go on when it goes: it opens the named pipe the held call waits on for writing, and
// closes it. Nothing when no call waits there.
class TRelease {
 public:
  explicit TRelease(std::string APipe) : FPipe(std::move(APipe)) {}
  ~TRelease() {
    const int writer = ::open(FPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  TRelease(const TRelease&) = delete;
  TRelease& operator=(const TRelease&) = delete;

 private:
  std::string FPipe;
};

class StuckTaskTest : public testsupport::ConverterLibrariesParamTest<TStuckCase> {
 protected:
  void TearDown() override { media::FFLogger().SetOnLog(nullptr); }
};

TEST_P(StuckTaskTest, IsGivenUpAndItsThreadComingBackTouchesNothing) {
  const TStuckCase& c = GetParam();
  const std::string dir = convtest::OutputFolder(std::string("stuck_") + c.name);
  // Each test runs in a process of its own: the hook holds this process's first encoder call.
  const std::string held = dir + "/../stuck_held_" + c.name;
  const std::string release = held + ".release";
  fs::remove(held);
  fs::remove(release);
  ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
  ASSERT_EQ(::setenv("VORNEL_TEST_BLOCK_ENCODER", held.c_str(), 1), 0);
  // Well into the conversion: it has reported, and would report again on its way out.
  ASSERT_EQ(::setenv("VORNEL_TEST_BLOCK_ENCODER_CALL", "40", 1), 0);
  std::atomic<bool> cameBack{false};
  media::FFLogger().SetOnLog([&](const void*, uint32_t, media::TLogLevel, const std::string& AMsg) {
    if (AMsg.find("came back from the media libraries") != std::string::npos) cameBack = true;
  });

  engine::TMediaConverter converter;
  // Should the test fail early, the held call goes on before the component waits for it in its end.
  std::optional<TRelease> releaseAtEnd(std::in_place, release);
  converter.SetStallLimit(c.stallLimit);
  converter.SetProgressInterval(100);
  TRunLog log;
  log.Attach(converter);
  const std::string outputs[] = {dir + "/held.mp4", dir + "/next.mp4"};
  for (const std::string& output : outputs) {
    engine::TInputOptions input;
    const int task = converter.AddTask(convtest::LongClip(), &input);
    ASSERT_GE(task, 0) << converter.LastErrMsg();
    engine::TOutputOptions record = convtest::Mp4Record();
    ASSERT_TRUE(converter.SetOutputFile(task, output, &record)) << converter.LastErrMsg();
  }
  converter.Start(1);  // one at a time: the first task is the held one
  ASSERT_TRUE(WaitFor([&] { return fs::exists(held); })) << "the encoder call was never held";
  // Without waiting, so that a stop the stuck task held for good would fail the bounded wait below.
  if (c.stop) converter.Stop(false);
  ASSERT_TRUE(WaitFor([&] { return log.RunEnded(); })) << "the run never ended";

  const auto ends = log.Terminations();
  ASSERT_EQ(ends.size(), 3u);
  const engine::TTerminateInfo* first = log.Of(0, ends);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Exception);
  EXPECT_FALSE(first->Finished);
  EXPECT_EQ(first->ExceptionMsg.rfind(c.reason, 0), 0u) << first->ExceptionMsg;
  EXPECT_TRUE(first->OutputFileName.empty());
  const engine::TTerminateInfo* second = log.Of(1, ends);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Finished, c.secondFinishes) << second->ExceptionMsg;
  EXPECT_FALSE(second->Exception) << second->ExceptionMsg;
  EXPECT_TRUE(converter.Tasks(0)->Abandoned());
  const std::set<std::string> expected =
      c.secondFinishes ? std::set<std::string>{"next.mp4"} : std::set<std::string>{};
  EXPECT_EQ(FilesIn(dir), expected) << "the held task's part file is gone";
  if (c.secondFinishes) {
    EXPECT_TRUE(convtest::ProbeOutput(outputs[1]).Readable);
  }

  // Another output takes the names meanwhile; then the call comes back.
  const std::string others[] = {outputs[0], outputs[0] + ".part"};
  for (const std::string& path : others) std::ofstream(path) << "another output's file";
  const size_t progressBefore = log.ProgressCount();
  releaseAtEnd.reset();
  ASSERT_TRUE(WaitFor([&] { return cameBack.load(); })) << "the held call never came back";
  for (const std::string& path : others) EXPECT_EQ(ReadAll(path), "another output's file") << path;
  std::set<std::string> now = expected;
  now.insert({"held.mp4", "held.mp4.part"});
  EXPECT_EQ(FilesIn(dir), now);
  EXPECT_EQ(log.Terminations().size(), ends.size()) << "no end is told twice";
  EXPECT_EQ(log.ProgressCount(), progressBefore) << "no handler is called once given up";
  converter.ClearTasks();  // the given-up task stays with its thread
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StuckTaskTest,
    ::testing::Values(TStuckCase{"StallLimit", 1, false, "no progress for 1 s: stuck inside the media", true},
                      TStuckCase{"StopWithoutALimit", 0, true, "stopped while stuck inside the media",
                                 false}),
    [](const ::testing::TestParamInfo<TStuckCase>& AInfo) { return std::string(AInfo.param.name); });

}  // namespace
