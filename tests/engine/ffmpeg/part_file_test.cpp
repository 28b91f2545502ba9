// Outputs are written as "<name>.part" and take their names only when the conversion ends finished or
// stopped: a failed task leaves nothing under a finished name, and a file being overwritten stays intact
// until the new one replaces it.
#include "engine/ffmpeg/part_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/engine_test_support.h"
#include "media/unicode_io.h"

namespace {

namespace fs = std::filesystem;
using engine::TConversionOutcome;

class PartFileTest : public testsupport::ConverterLibrariesTest {};

std::string ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes past ALimit bytes fail with EFBIG while it lives: a full disk, late in a conversion.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t ALimit) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    struct rlimit limited = previous_;
    limited.rlim_cur = ALimit;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  struct rlimit previous_ {};
  void (*handler_)(int);
};

struct OutcomeCase {
  const char* name;
  bool existing;    // the first output's name holds a file already
  bool replace;     // the overwrite choice
  bool appears;     // the file under the first output's name appears while converting (another process)
  int stopAtFrame;  // > 0: a stop request at that frame
  bool diskFull;
  TConversionOutcome outcome;
  bool keptAside;  // the first output is saved under the next free name, the file there is kept
};

TEST_F(PartFileTest, OutputsAreWrittenAsPartFilesAndNamedOnlyWhenFinishedOrStopped) {
  const OutcomeCase cases[] = {
      {"finished", false, true, false, 0, false, TConversionOutcome::coFinished, false},
      {"finished over an existing file", true, true, false, 0, false, TConversionOutcome::coFinished, false},
      {"stopped", false, true, false, 10, false, TConversionOutcome::coStopped, false},
      // Only a finished conversion may replace a file: a stop keeps the whole old one.
      {"stopped over an existing file", true, true, false, 10, false, TConversionOutcome::coStopped, true},
      {"failed late", false, true, false, 0, true, TConversionOutcome::coFailed, false},
      {"failed over an existing file", true, true, false, 0, true, TConversionOutcome::coFailed, false},
      // Without the overwrite choice a file that took the name meanwhile is never replaced.
      {"finished, name taken meanwhile", false, false, true, 0, false, TConversionOutcome::coFinished, true},
      {"stopped, name taken meanwhile", false, false, true, 10, false, TConversionOutcome::coStopped, true},
  };
  const std::string kOld = "the user's own file";
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fixtures::FreshOutputDir("part_outcome");
    // Two outputs of one task: they are named, or removed, together.
    const std::string outputs[] = {dir + "/out.avi", dir + "/out.mkv"};
    const std::string aside = dir + "/out_1.avi";
    bool checkedWhileConverting = false;
    if (c.existing) std::ofstream(outputs[0]) << kOld;
    auto expectUntouched = [&](const std::string& AOutput) {
      if ((c.existing || (c.appears && checkedWhileConverting)) && AOutput == outputs[0])
        EXPECT_EQ(ReadAll(AOutput), kOld);
      else
        EXPECT_FALSE(fs::exists(AOutput));
    };
    enginetest::LogCapture log;
    auto task = enginetest::NewTask();
    ASSERT_TRUE(task->AddInputFile(fixtures::EngineClip(), nullptr));
    for (const std::string& output : outputs) {
      auto options = enginetest::OutputOptions("mpeg4", "libmp3lame");
      options.VideoBitrate = 2000000;
      options.Overwrite = c.replace;
      ASSERT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
      EXPECT_TRUE(fs::exists(output + ".part"));
      expectUntouched(output);
    }
    task->ReportInterval = 0;
    task->FOnProgress = [&](engine::TCustomFFmpeg* ASender, int AFileIndex, int AFrameNumber, int, float,
                            float, int64_t, int64_t, int64_t) {
      if (AFileIndex < 0 || AFrameNumber < 5 || checkedWhileConverting) {
        if (c.stopAtFrame > 0 && AFrameNumber >= c.stopAtFrame) ASender->RequestStop();
        return;
      }
      if (c.appears) std::ofstream(outputs[0]) << kOld;
      checkedWhileConverting = true;
      for (const std::string& output : outputs) {
        EXPECT_TRUE(fs::exists(output + ".part"));
        expectUntouched(output);
      }
    };
    TConversionOutcome outcome;
    {
      std::optional<FileSizeLimit> limit;
      if (c.diskFull) limit.emplace(64 * 1024);
      outcome = task->RunConversion();
    }
    EXPECT_EQ(outcome, c.outcome) << task->FatalMessage() << "\n" << log.Text();
    EXPECT_TRUE(checkedWhileConverting);
    EXPECT_EQ(task->SavedOutputName(), c.keptAside ? aside : "");
    EXPECT_EQ(fs::exists(aside), c.keptAside);
    if (c.keptAside) {
      EXPECT_EQ(ReadAll(outputs[0]), kOld);
      EXPECT_NE(log.Text().find("saved as " + aside), std::string::npos) << log.Text();
    }
    for (const std::string& output : outputs) {
      SCOPED_TRACE(output);
      EXPECT_FALSE(fs::exists(output + ".part"));
      if (c.outcome == TConversionOutcome::coFailed) {
        expectUntouched(output);
        EXPECT_NE(log.Text().find(output + ".part is removed"), std::string::npos) << log.Text();
      } else {
        const fixtures::ProbedMedia probed =
            fixtures::ProbeMedia(c.keptAside && output == outputs[0] ? aside : output, true);
        EXPECT_EQ(probed.video_streams, 1);
        if (c.stopAtFrame > 0)
          EXPECT_LT(probed.video_frames, 45);
        else
          EXPECT_EQ(probed.video_frames, 50);
      }
    }
  }
}

TEST_F(PartFileTest, OnlyPlainFilesGetAPartFile) {
  const std::string dir = fixtures::FreshOutputDir("part_names");
  std::ofstream(dir + "/existing.mp4") << "x";
  fs::create_symlink(dir + "/existing.mp4", dir + "/link.mp4");
  const struct {
    const char* name;
    std::string output;
    const char* format;
    std::string expected;
  } cases[] = {
      {"new file", dir + "/new.mp4", "mp4", dir + "/new.mp4.part"},
      {"existing file", dir + "/existing.mp4", "mp4", dir + "/existing.mp4.part"},
      {"name that looks like a protocol", "ab:clip.mp4", "mp4", "ab:clip.mp4.part"},
      {"symbolic link", dir + "/link.mp4", "mp4", ""},
      {"device", "/dev/null", "avi", ""},
      {"pipe", "pipe:1", "avi", ""},
      {"file address", "file:" + dir + "/new.mp4", "mp4", ""},
      {"picture sequence", dir + "/img%03d.png", "image2", ""},
      {"numbered name", dir + "/clip%d.mp4", "mp4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AVOutputFormat* format = av::av_guess_format(c.format, nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(engine::PartPathOf(media::ToAVFileName(c.output), format), c.expected);
  }
}

TEST_F(PartFileTest, AMuxerThatReadsItsOutputBackReadsThePartFile) {
  // MP4's "faststart" moves the index to the front by reading the file again once it is written; an
  // older file under the final name must neither be read nor make the task fail.
  const std::string output = fixtures::FreshOutputDir("part_faststart") + "/out.mp4";
  std::ofstream(output) << "an older file";
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::EngineClip(), nullptr));
  auto options = enginetest::OutputOptions("mpeg4", "aac");
  options.ExtOptions = "movflags=+faststart\n";
  ASSERT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
  EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage();
  const std::string written = ReadAll(output);
  ASSERT_NE(written.find("moov"), std::string::npos);
  EXPECT_LT(written.find("moov"), written.find("mdat"));
  EXPECT_EQ(fixtures::ProbeMedia(output, true).video_frames, 50);
}

TEST(PartNameTest, TwoOutputsOfOneNameHoldPartFilesOfTheirOwn) {
  engine::TPartName first("/out/clip.mp4");
  engine::TPartName second("/out/clip.mp4");
  EXPECT_EQ(first.Path(), "/out/clip.mp4.part");
  EXPECT_EQ(second.Path(), "/out/clip.mp4.1.part");
  { const engine::TPartName gone = std::move(second); }
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(engine::TPartName("/out/clip.mp4").Path(), "/out/clip.mp4.1.part");  // free again
  first = engine::TPartName();
  EXPECT_EQ(engine::TPartName("/out/clip.mp4").Path(), "/out/clip.mp4.part");
}

// Another process writing the same name holds its part file locked: this one takes the next name. A part
// file left by a crash (nobody holds it) is taken over, and a claim that was never written leaves nothing.
TEST(PartNameTest, APartFileHeldByAnotherProcessIsLeftAlone) {
  const std::string dir = fixtures::FreshOutputDir("part_other_process");
  const std::string final = dir + "/clip.mp4";
  {
    // flock locks belong to an open file: a second open in this process stands in for another process.
    const int other = ::open((final + ".part").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ASSERT_EQ(::write(other, "theirs", 6), 6);
    {
      const engine::TPartName mine(final);
      EXPECT_EQ(mine.Path(), final + ".1.part");
      EXPECT_TRUE(fs::exists(mine.Path()));
    }
    EXPECT_FALSE(fs::exists(final + ".1.part")) << "the unused claim is removed";
    EXPECT_EQ(ReadAll(final + ".part"), "theirs");
    ::close(other);  // the other process ends (or crashed): its part file is stale now
  }
  {
    const engine::TPartName mine(final);
    EXPECT_EQ(mine.Path(), final + ".part");
  }
  EXPECT_EQ(ReadAll(final + ".part"), "theirs") << "a part file it did not make is not removed";
}

TEST_F(PartFileTest, AnInputNamedLikeTheOutputsPartFileIsNeverWritten) {
  const std::string dir = fixtures::FreshOutputDir("part_is_input");
  const std::string input = dir + "/clip.avi.part";
  fs::copy_file(fixtures::EngineClip(), input);
  const std::string before = ReadAll(input);
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(input, nullptr)) << task->LastErrMsg();
  EXPECT_FALSE(task->SetOutputFile(dir + "/clip.avi", nullptr));
  EXPECT_NE(task->LastErrMsg().find("output file is one of the input files"), std::string::npos)
      << task->LastErrMsg();
  EXPECT_EQ(ReadAll(input), before);
}

}  // namespace
