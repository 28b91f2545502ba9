// Faults during a conversion: damaged inputs still convert, a stop leaves a valid file, an encoder that
// cannot open or a full disk fail the task with a clear message, and nothing is left at 0 bytes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "engine/engine_test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::TConversionOutcome;

// Base fixture only; the tests get what the libraries fixture sets up and add no state of their
// own.
class RunFaultsTest : public testsupport::ConverterLibrariesTest {};

// One damaged clip and the window, in seconds, that the probed duration of its conversion must
// fall into.
struct DamageCase {
  const char* name;
  fixtures::TDamage damage;
  double minDuration;
  double maxDuration;
};

TEST_F(RunFaultsTest, DamagedInputsConvertWhatCanBeDecoded) {
  const DamageCase cases[] = {
      {"corrupt middle", fixtures::TDamage::dmCorruptMiddle, 1.5, 2.3},
      {"truncated end", fixtures::TDamage::dmTruncatedEnd, 0.6, 1.6},
      {"missing audio frame", fixtures::TDamage::dmMissingAudioFrame, 1.7, 2.3},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = fixtures::DamagedClip(c.damage);
    // Taken before the run so that the last check can show the conversion left the damaged input
    // unchanged.
    const auto inputSize = fs::file_size(input);
    const std::string output =
        fixtures::FreshOutputDir("damaged_" + std::to_string(static_cast<int>(c.damage))) + "/out.mp4";
    enginetest::LogCapture log;
    auto task = enginetest::NewTask();
    ASSERT_TRUE(task->AddInputFile(input, nullptr)) << task->LastErrMsg();
    auto options = enginetest::OutputOptions("mpeg4", "aac");
    ASSERT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
    // The captured log is printed with a failure, so the decoder's own account of the damage shows
    // up.
    EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage() << "\n"
                                                                     << log.Text();
    const fixtures::ProbedMedia probed = fixtures::ProbeMedia(output);
    EXPECT_EQ(probed.video_streams, 1);
    EXPECT_EQ(probed.audio_streams, 1);
    EXPECT_GE(probed.duration, c.minDuration);
    EXPECT_LE(probed.duration, c.maxDuration);
    EXPECT_EQ(fs::file_size(input), inputSize);
  }
}

TEST_F(RunFaultsTest, CorruptPacketsAreLoggedAsDecodeErrors) {
  enginetest::LogCapture log;
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::DamagedClip(fixtures::TDamage::dmCorruptMiddle), nullptr));
  const std::string output = fixtures::FreshOutputDir("corrupt_log") + "/out.avi";
  ASSERT_TRUE(task->SetOutputFile(output, nullptr)) << task->LastErrMsg();
  ASSERT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage();
  // The decoder conceals the damage and reports it through the log.
  EXPECT_NE(log.Text().find("damaged"), std::string::npos) << log.Text();
}

TEST_F(RunFaultsTest, AStopLeavesAValidShorterFile) {
  // MP4 keeps its index in the trailer: without it nothing of the file could be read.
  for (const char* file : {"out.mkv", "out.mp4"}) {
    SCOPED_TRACE(file);
    const std::string output = fixtures::FreshOutputDir("stopped") + "/" + file;
    auto task = enginetest::NewTask();
    ASSERT_TRUE(task->AddInputFile(fixtures::EngineClip(), nullptr));
    auto options = enginetest::OutputOptions("mpeg4", "aac");
    ASSERT_TRUE(task->SetOutputFile(output, &options));
    // No interval between reports, so the callback sees frame 10 long before the 50-picture clip
    // ends.
    task->ReportInterval = 0;
    int reports = 0;
    int lastFileIndex = 0;
    task->FOnProgress = [&](engine::TCustomFFmpeg* ASender, int AFileIndex, int AFrameNumber, int, float,
                            float, int64_t, int64_t, int64_t) {
      ++reports;
      lastFileIndex = AFileIndex;
      // Stopping from inside the callback; the run must then return coStopped, and neither
      // Finished nor FatalException may be set.
      if (AFrameNumber >= 10) ASender->RequestStop();
    };
    EXPECT_EQ(task->RunConversion(), TConversionOutcome::coStopped) << task->FatalMessage();
    EXPECT_FALSE(task->Finished());
    EXPECT_FALSE(task->FatalException());
    EXPECT_GT(reports, 1);
    EXPECT_EQ(lastFileIndex, -1);  // the final report still comes
    // Counting frames reads the whole file, which for MP4 needs the trailer; 5 < frames < 45 shows
    // it holds part of the 50 pictures, not all.
    const fixtures::ProbedMedia probed = fixtures::ProbeMedia(output, true);
    EXPECT_GT(probed.video_frames, 5);
    EXPECT_LT(probed.video_frames, 45);
  }
}

TEST_F(RunFaultsTest, AnEncoderThatCannotOpenFailsTheTaskAndLeavesNoEmptyFile) {
  const std::string output = fixtures::FreshOutputDir("bad_encoder") + "/out.avi";
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::EngineClip(), nullptr));
  // H.263 knows only a few picture sizes; 160x120 is not one of them.
  auto options = enginetest::OutputOptions("h263", "libmp3lame");
  ASSERT_TRUE(task->SetOutputFile(output, &options));
  // Setting the output already creates the file, empty and under the ".part" name; the final name
  // appears only on success.
  ASSERT_TRUE(fs::exists(output + ".part"));  // opening created it empty, under its part name
  EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFailed);
  EXPECT_TRUE(task->FatalException());
  // The message is compared whole, so any change to its wording breaks this test.
  EXPECT_EQ(task->FatalMessage(),
            "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters such as "
            "bit_rate, "
            "rate, width or height. Please check error log message to find out more detail information.");
  // Both names are checked: after a failed run neither the final file nor the part file remains,
  // so no 0-byte file is left.
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(output + ".part"));
}

TEST_F(RunFaultsTest, AFullDiskFailsTheTaskWithTheSystemsReason) {
  const std::string output = fixtures::FreshOutputDir("disk_full") + "/out.avi";
  const std::string input = fixtures::EngineClip();
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(input, nullptr));
  auto options = enginetest::OutputOptions("mpeg4", "libmp3lame");
  // 2,000,000 bit/s over the 2-s clip is about 500,000 bytes of video, far past the 64 KiB limit
  // below, so a write must fail during the run.
  options.VideoBitrate = 2000000;
  ASSERT_TRUE(task->SetOutputFile(output, &options));
  // The file-size limit stands in for a full disk: writes past it fail with EFBIG.
  struct rlimit previous {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
  // makes the write fail with EFBIG instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = previous;
  // 64 * 1024 = 65,536 bytes; only the soft limit changes, so the previous value can be set back.
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const TConversionOutcome outcome = task->RunConversion();
  // Limit and handler are restored right after the run, before any check, so later tests write
  // with the old limit.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(outcome, TConversionOutcome::coFailed);
  // "File too large" is the system's text for EFBIG, so the fatal message carries the operating
  // system's reason.
  EXPECT_NE(task->FatalMessage().find("File too large"), std::string::npos) << task->FatalMessage();
}

}  // namespace
