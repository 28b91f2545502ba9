// Choosing the graphics card's encoder: the order VAAPI, QSV, NVENC, the fallback with its reason, the
// quality mapping, the filter chains, and what a conversion does when the card's encoder cannot run.
#include <gtest/gtest.h>

#include <glob.h>

#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/ffmpeg/hardware/hw_select.h"
#include "fixtures/modern_clips.h"

namespace {

using engine::THardwareApi;
using engine::THardwareApiInfo;
using engine::THardwareEncoder;
using engine::THardwareProbe;
using engine::THardwareSettings;

// A machine described by its devices: which are present and which encoders open.
struct FakeMachine {
  std::vector<std::string> devices;  // "VAAPI", "QSV", "NVENC"
  std::vector<std::string> opening;  // encoders that open
  std::vector<std::string> tried;    // encoders a trial open was asked for, in order
  std::vector<int> qualities;        // the quality each was tried with

  // Both callbacks capture this machine by pointer. The machine must therefore outlive the probe,
  // and its tried and qualities lists fill in as the chooser calls them.
  THardwareProbe Probe() {
    THardwareProbe probe;
    probe.DevicePresent = [this](const THardwareApiInfo& AApi, std::string& AWhy) {
      if (std::find(devices.begin(), devices.end(), AApi.Name) != devices.end()) return true;
      // The reason names the API and its device hint, e.g. "no VAAPI device (/dev/dri/renderD*)".
      // The cases match against this text.
      AWhy = std::string("no ") + AApi.Name + " device (" + AApi.DeviceHint + ")";
      return false;
    };
    probe.TryOpen = [this](const THardwareEncoder& ARow, const THardwareSettings&, int AQuality) {
      tried.emplace_back(ARow.Hardware);
      qualities.push_back(AQuality);
      const bool opens = std::find(opening.begin(), opening.end(), ARow.Hardware) != opening.end();
      // An empty string means the encoder opened. Any other text is the reason it did not, which
      // the chooser quotes as "... did not open: <reason>".
      return opens ? std::string() : std::string("Function not implemented");
    };
    return probe;
  }
};

// chosenQuality is -1 when nothing is chosen or the level passes through unmapped. Each entry in
// whyParts must appear somewhere in the stated reason.
struct SelectCase {
  const char* name;
  const char* software;
  int quality;
  std::vector<std::string> devices;
  std::vector<std::string> opening;
  const char* chosen;  // "" when the software encoder stays
  std::vector<std::string> tried;
  int chosenQuality;
  std::vector<std::string> whyParts;
};

// The cases fix the quality mapping. libx264 at 23 becomes VAAPI qp 25, libx265 at 26 becomes QSV
// global_quality 26, and libx264 at 20 becomes NVENC cq 22. A quality of -1 (bit-rate mode) stays
// -1. libsvtav1 has no counterpart, so nothing is tried even with VAAPI present.
TEST(HardwareSelectTest, TriesVaapiThenQsvThenNvencAndSaysWhyTheSoftwareEncoderStays) {
  const std::vector<SelectCase> cases = {
      {"no devices",
       "libx264",
       23,
       {},
       {},
       "",
       {},
       -1,
       {"libx264 stays", "no VAAPI device (/dev/dri/renderD*)", "no QSV device",
        "no NVENC device (/dev/nvidia0)"}},
      {"vaapi opens",
       "libx264",
       23,
       {"VAAPI", "QSV"},
       {"h264_vaapi", "h264_qsv"},
       "h264_vaapi",
       {"h264_vaapi"},
       25,
       {"h264_vaapi instead of libx264 (qp 25)"}},
      {"vaapi fails, qsv opens",
       "libx265",
       26,
       {"VAAPI", "QSV", "NVENC"},
       {"hevc_qsv", "hevc_nvenc"},
       "hevc_qsv",
       {"hevc_vaapi", "hevc_qsv"},
       26,
       {"hevc_qsv instead of libx265 (global_quality 26)"}},
      {"only nvenc present",
       "libx264",
       20,
       {"NVENC"},
       {"h264_nvenc"},
       "h264_nvenc",
       {"h264_nvenc"},
       22,
       {"(cq 22)"}},
      {"all fail",
       "libx265",
       28,
       {"VAAPI", "QSV", "NVENC"},
       {},
       "",
       {"hevc_vaapi", "hevc_qsv", "hevc_nvenc"},
       -1,
       {"hevc_vaapi did not open: Function not implemented", "hevc_nvenc did not open"}},
      {"bit rate mode",
       "libx264",
       -1,
       {"VAAPI"},
       {"h264_vaapi"},
       "h264_vaapi",
       {"h264_vaapi"},
       -1,
       {"h264_vaapi"}},
      {"no counterpart", "libsvtav1", 35, {"VAAPI"}, {"h264_vaapi"}, "", {}, -1, {"no hardware counterpart"}},
  };
  for (const SelectCase& c : cases) {
    // A new machine per case, so tried and qualities hold only this case's calls.
    FakeMachine machine{c.devices, c.opening, {}, {}};
    THardwareSettings settings;
    settings.Width = 320;
    settings.Height = 240;
    settings.SoftwareQuality = c.quality;
    const engine::THardwareChoice choice =
        engine::ChooseHardwareEncoder(c.software, settings, machine.Probe());
    // A choice without an encoder compares as "", matching cases where the software encoder stays.
    EXPECT_EQ(std::string(choice.Encoder ? choice.Encoder->Hardware : ""), c.chosen) << c.name;
    EXPECT_EQ(machine.tried, c.tried) << c.name;
    if (choice.Encoder) {
      EXPECT_EQ(choice.Quality, c.chosenQuality) << c.name;
      // The last trial open must have used the level the choice reports, so opening at one quality
      // and reporting another would fail here.
      EXPECT_EQ(machine.qualities.back(), c.chosenQuality) << c.name;  // tried with the level it keeps
    }
    for (const std::string& part : c.whyParts)
      EXPECT_NE(choice.Why.find(part), std::string::npos) << c.name << ": " << choice.Why;
  }
}

// The user's filters come first. They are followed by a conversion to nv12 for 8-bit or p010 for
// 10-bit, then an upload for VAAPI and for QSV, where QSV asks for 64 extra frames. NVENC gets
// only the format conversion.
TEST(HardwareSelectTest, FilterChainsConvertAndUploadForEachApi) {
  struct ChainCase {
    THardwareApi api;
    bool tenBit;
    const char* user;
    const char* expected;
  };
  const ChainCase cases[] = {
      {THardwareApi::haVaapi, false, "", "format=nv12,hwupload"},
      {THardwareApi::haVaapi, true, "", "format=p010,hwupload"},
      {THardwareApi::haVaapi, false, "scale=640:360", "scale=640:360,format=nv12,hwupload"},
      {THardwareApi::haQsv, false, "", "format=nv12,hwupload=extra_hw_frames=64"},
      {THardwareApi::haQsv, true, "yadif", "yadif,format=p010,hwupload=extra_hw_frames=64"},
      {THardwareApi::haNvenc, false, "", "format=nv12"},
      {THardwareApi::haNvenc, true, "", "format=p010"},
  };
  for (const ChainCase& c : cases)
    EXPECT_EQ(engine::HardwareFilterChain(c.api, c.tenBit, c.user), c.expected) << c.expected;
}

class HardwareConversionTest : public testsupport::ConverterLibrariesTest {
 protected:
  // Video only, hardware encoding on, quality 23 and the ultrafast preset, so the software
  // fallback is libx264 in constant-quality mode.
  static engine::TOutputOptions Options() {
    engine::TOutputOptions options = enginetest::OutputOptions("libx264", "");
    options.DisableAudio = true;
    options.HardwareEncoding = true;
    options.VideoQuality = 23;
    options.ExtOptions = "preset=ultrafast";
    return options;
  }
};

TEST_F(HardwareConversionTest, WithoutADeviceTheSoftwareEncoderConvertsAndTheLogSaysWhy) {
  glob_t found{};
  // glob returns 0 only when something matched. A present render node would make the real chooser
  // try VAAPI, so the no-device path cannot be reached and the test skips.
  const bool device = ::glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  ::globfree(&found);
  if (device) GTEST_SKIP() << "this machine has a render node; the fallback needs one without";
  enginetest::LogCapture log;
  const std::string output = fixtures::FreshOutputDir("hw_none") + "/out.mp4";
  auto task = enginetest::NewTask();
  ASSERT_TRUE(task->AddInputFile(fixtures::QualitySourceClip(), nullptr)) << task->LastErrMsg();
  engine::TOutputOptions options = Options();
  ASSERT_TRUE(task->SetOutputFile(output, &options)) << task->LastErrMsg();
  ASSERT_EQ(task->RunConversion(), engine::TConversionOutcome::coFinished) << task->FatalMessage();
  EXPECT_NE(log.Text().find("libx264 stays (no VAAPI device (/dev/dri/renderD*)"), std::string::npos)
      << log.Text();
  // "rc=crf" is settings text that libx264 writes into its stream. Finding it shows that software
  // x264 produced the file in constant-quality mode.
  EXPECT_NE(fixtures::FileBytes(output).find("rc=crf"), std::string::npos);  // x264 ran, at its quality
}

TEST_F(HardwareConversionTest, AHardwareEncoderThatFailsAfterTheStartFailsTheTaskNamingTheSwitch) {
  // The probe claims an NVENC card whose encoder opens; the real encoder then cannot run here.
  FakeMachine machine{{"NVENC"}, {"h264_nvenc"}, {}, {}};
  const std::string dir = fixtures::FreshOutputDir("hw_fails");
  auto task = enginetest::NewTask();
  // The fake probe is installed before any file is added, so the chooser sees an NVENC card whose
  // trial open succeeds. The real encoder then fails during the run.
  task->FHardwareProbe = machine.Probe();
  ASSERT_TRUE(task->AddInputFile(fixtures::QualitySourceClip(), nullptr)) << task->LastErrMsg();
  engine::TOutputOptions options = Options();
  ASSERT_TRUE(task->SetOutputFile(dir + "/out.mp4", &options)) << task->LastErrMsg();
  EXPECT_EQ(task->RunConversion(), engine::TConversionOutcome::coFailed);
  // Only h264_nvenc is tried, because NVENC is the only device this machine reports.
  EXPECT_EQ(machine.tried, std::vector<std::string>{"h264_nvenc"});
  // The fatal message must contain this exact text naming the switch.
  EXPECT_NE(task->FatalMessage().find("硬件编码 → 关闭"), std::string::npos) << task->FatalMessage();
  // The task is released before the check, so the failed run must leave no partial output in the
  // folder.
  task.reset();
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
