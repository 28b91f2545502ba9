// Frame hooks ("vhook" libraries), deinterlacing and the refusal of video stream copy, on the engine.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/converter/previewer.h"
#include "engine/engine_test_support.h"
#include "engine/ffmpeg/frame_hooks.h"
#include "fixtures/hook_clips.h"

namespace {

using engine::TConversionOutcome;

// Each line of the file in order; a missing file gives no lines.
std::vector<std::string> ReadLines(const std::string& APath) {
  std::ifstream in(APath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits at runs of whitespace, so empty words never appear.
std::vector<std::string> Words(const std::string& ALine) {
  std::istringstream in(ALine);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A lossless output, so that pictures can be compared exactly.
engine::TOutputOptions LosslessRecord(const std::string& AExtOptions) {
  // FFV1 is lossless, so decoded outputs can be compared byte for byte.
  engine::TOutputOptions record = enginetest::OutputOptions("ffv1", "");
  record.ExtOptions = AExtOptions;
  return record;
}

// Converts AInput into AOutput; the failure message, empty on success.
std::string Convert(const std::string& AInput, const std::string& AOutput, engine::TOutputOptions ARecord) {
  // Each failure message starts with the stage that failed ("input: ", "output: ", "run: "), which
  // the tests compare against.
  auto task = enginetest::NewTask();
  if (!task->AddInputFile(AInput, nullptr)) return "input: " + task->LastErrMsg();
  if (!task->SetOutputFile(AOutput, &ARecord)) return "output: " + task->LastErrMsg();
  if (task->RunConversion() != TConversionOutcome::coFinished) return "run: " + task->FatalMessage();
  return "";
}

// Three bytes per pixel in B, G, R order; the coordinates are not checked against the bitmap's
// size.
const uint8_t* Pixel(const media::TBitmap& ABitmap, int AX, int AY) { return ABitmap.Row(AY) + AX * 3; }

class FrameHookTest : public testsupport::ConverterLibrariesTest {};

TEST(FrameHookArguments, SplitAtBarsOrElseAtSpaces) {
  struct Case {
    std::string value;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"libbox.so", {"libbox.so"}},
      {"libbox.so -x 1  -y   2 ", {"libbox.so", "-x", "1", "-y", "2"}},
      {"/a b/libbox.so|-log|/tmp/a file.txt||", {"/a b/libbox.so", "-log", "/tmp/a file.txt", "", ""}},
  };
  // Bars win over spaces: with a bar, spaces stay inside arguments and empty fields between bars
  // are kept.
  for (const Case& c : cases) EXPECT_EQ(engine::SplitFrameHookArguments(c.value), c.args) << c.value;

  std::string many = "lib";
  for (int i = 0; i < 300; ++i) many += " a";
  // 300 " a" give 301 words, but the split keeps 254: the library and 253 arguments.
  EXPECT_EQ(engine::SplitFrameHookArguments(many).size(), 254u);  // the library and 253 arguments
}

TEST(PreviewCaption, HoursMinutesSecondsAndMillisecondsOrNA) {
  struct Case {
    int64_t pts;
    const char* caption;
  } cases[] = {{engine::kNoTime, "N/A"},
               {0, "00:00:00.000"},
               {999, "00:00:00.000"},
               {1234567, "00:00:01.234"},
               {(3600LL + 61) * 1000000 + 5000, "01:01:01.005"},
               {100LL * 3600 * 1000000, "100:00:00.000"}};
  // Milliseconds are cut, not rounded (999 µs → .000); hours neither wrap at 24 nor stop at two
  // digits (100 hours → "100:...").
  for (const Case& c : cases) EXPECT_EQ(engine::PreviewCaption(c.pts), c.caption) << c.pts;
}

TEST_F(FrameHookTest, TheExampleHookSeesEveryDecodedPictureAndPaintsTheOutput) {
  const std::string input = fixtures::HookClip(160, 120);
  const std::string dir = fixtures::FreshOutputDir("vhook_box");
  const std::string log = dir + "/box.log";
  // Colour, box position and size, and a log path the example hook writes one line per call into.
  const std::string hook = std::string(VORNEL_BOX_HOOK) + " -c 00ff00 -x 16 -y 24 -w 40 -h 30 -log " + log;
  ASSERT_EQ(Convert(input, dir + "/plain.avi", LosslessRecord("")), "");
  ASSERT_EQ(Convert(input, dir + "/boxed.avi", LosslessRecord("vhook=" + hook)), "");

  const std::vector<std::string> lines = ReadLines(log);
  const int64_t decoded = fixtures::ProbeMedia(input, true).video_frames;
  // The log holds one configure line, one process line per decoded picture and one release line:
  // decoded + 2.
  ASSERT_EQ(static_cast<int64_t>(lines.size()), decoded + 2);  // configure, one per picture, release
  EXPECT_EQ(lines.front(), "configure " + hook);
  EXPECT_EQ(lines.back(), "release");
  int64_t lastPts = -1;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::vector<std::string> w = Words(lines[i]);
    ASSERT_EQ(w.size(), 4u) << lines[i];
    EXPECT_EQ(w[0], "process");
    // Each process line's time, in microseconds, is later than the one before.
    EXPECT_GT(std::stoll(w[1]), lastPts) << "input times, in microseconds, in order";
    lastPts = std::stoll(w[1]);
    EXPECT_EQ(w[2], "160x120");
    EXPECT_EQ(w[3], "0");  // yuv420p
  }
  // At 40,000 µs between pictures the last time is about (decoded − 1) × 40,000, within one
  // picture's spacing.
  EXPECT_NEAR(static_cast<double>(lastPts), (decoded - 1) * 40000.0, 40000.0);

  const auto plain = fixtures::DecodeBitmaps(dir + "/plain.avi");
  const auto boxed = fixtures::DecodeBitmaps(dir + "/boxed.avi");
  ASSERT_EQ(boxed.size(), plain.size());
  ASSERT_EQ(static_cast<int64_t>(boxed.size()), decoded);
  // The box covers x 16..55 and y 24..53; samples at 18..53 and 26..51 in steps of 5 stay two
  // pixels in from each edge.
  for (size_t f = 0; f < boxed.size(); ++f) {
    // Inside the box (away from its edges, where chroma is shared with the picture): green.
    for (int y = 26; y < 52; y += 5)
      for (int x = 18; x < 54; x += 5) {
        const uint8_t* p = Pixel(boxed[f], x, y);  // B, G, R
        ASSERT_LT(p[0], 24) << f << " " << x << "," << y;
        ASSERT_GT(p[1], 230) << f << " " << x << "," << y;
        ASSERT_LT(p[2], 24) << f << " " << x << "," << y;
      }
    // Away from the box: exactly the picture converted without the hook.
    for (int y : {0, 10, 70, 119})
      for (int x : {0, 80, 159})
        ASSERT_EQ(std::memcmp(Pixel(boxed[f], x, y), Pixel(plain[f], x, y), 3), 0)
            << f << " " << x << "," << y;
  }
}

TEST_F(FrameHookTest, HooksRunInTheOrderTheOptionsCame) {
  const std::string input = fixtures::HookClip(160, 120);
  const std::string dir = fixtures::FreshOutputDir("vhook_chain");
  const std::string first = std::string("vhook=") + VORNEL_BOX_HOOK + " -c ff0000 -x 0 -y 0 -w 80 -h 60";
  const std::string second = std::string("vhook=") + VORNEL_BOX_HOOK + " -c 0000ff -x 40 -y 30 -w 80 -h 60";
  // Two vhook lines joined by a newline in ExtOptions add two hooks, in that order.
  ASSERT_EQ(Convert(input, dir + "/chain.avi", LosslessRecord(first + "\n" + second)), "");
  const auto pictures = fixtures::DecodeBitmaps(dir + "/chain.avi");
  ASSERT_FALSE(pictures.empty());
  for (const auto& picture : pictures) {
    EXPECT_GT(Pixel(picture, 20, 20)[2], 230);  // only the first box: red
    // Where both boxes overlap the second one wins, showing it ran after the first.
    EXPECT_GT(Pixel(picture, 60, 45)[0], 230);  // both: the second painted last, blue
    EXPECT_LT(Pixel(picture, 60, 45)[2], 24);
    EXPECT_GT(Pixel(picture, 100, 80)[0], 230);  // only the second
  }
}

TEST_F(FrameHookTest, ArgumentsReachConfigureWithTheLibraryNameFirst) {
  // The space in this directory's name only survives in the bar-separated case below.
  const std::string dir = fixtures::FreshOutputDir("vhook args");  // a space in the log's path
  const std::string lib = VORNEL_BOX_HOOK;
  struct Case {
    std::string value;
    std::string configured;  // the hook's "configure" line
  } cases[] = {
      {lib + "  -x 3   -log " + fixtures::FreshOutputDir("vhook_args_plain") + "/a.log",
       "configure " + lib + " -x 3 -log " + fixtures::FreshOutputDir("vhook_args_plain") + "/a.log"},
      {lib + "|-log|" + dir + "/b.log|-c|112233", "configure " + lib + " -log " + dir + "/b.log -c 112233"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = engine::SplitFrameHookArguments(c.value);
    // The log path is the word right after "-log"; the same split the engine uses finds it.
    const std::string logPath = args[std::find(args.begin(), args.end(), "-log") - args.begin() + 1];
    // The old log is removed so that only this run's lines are read.
    std::remove(logPath.c_str());
    {
      auto task = enginetest::NewTask();
      // ParseOption alone loads and configures the hook; destroying the task at the end of the
      // block releases it.
      ASSERT_NO_THROW(task->ParseOption("vhook", c.value)) << c.value;
    }  // cleaned up: the hook is released
    // Runs of spaces come out as single spaces, and bar-separated arguments are joined with spaces
    // in the configure line.
    EXPECT_EQ(ReadLines(logPath), (std::vector<std::string>{c.configured, "release"})) << c.value;
  }
}

TEST_F(FrameHookTest, AHookThatCannotBeAddedFailsTheOutputWithTheReasonLogged) {
  const std::string input = fixtures::HookClip(160, 120);
  const std::string dir = fixtures::FreshOutputDir("vhook_failures");
  const std::string withoutProcess = VORNEL_HOOK_WITHOUT_PROCESS;
  const std::string processOnly = VORNEL_HOOK_PROCESS_ONLY;
  struct Case {
    std::string value;
    bool added;
    std::string logged;  // part of the error log
  } cases[] = {
      {withoutProcess, false, "Failed to find Process entrypoint in " + withoutProcess},
      {processOnly + " -x 1", false, "Failed to find Configure entrypoint in " + processOnly},
      {processOnly, true, ""},
      {std::string(VORNEL_BOX_HOOK) + " -nonsense", false,
       std::string("Failed to Configure ") + VORNEL_BOX_HOOK},
      // The system's own reason.
      {dir + "/libnot_there.so -x 1", false, "libnot_there.so: cannot open shared object file: No such file"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    enginetest::LogCapture log(media::TLogLevel::llError);
    auto task = enginetest::NewTask();
    ASSERT_TRUE(task->AddInputFile(input, nullptr));
    engine::TOutputOptions record = LosslessRecord("vhook=" + c.value);
    // A hook that cannot be added makes SetOutputFile return false, with its value in the error
    // message.
    EXPECT_EQ(task->SetOutputFile(dir + "/out.avi", &record), c.added) << c.value;
    if (!c.added) {
      EXPECT_EQ(task->LastErrMsg(), "Failed to add video hook function: " + c.value);
    }
    EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.value << "\n" << log.Text();
  }
}

TEST_F(FrameHookTest, AHookLibraryStaysLoadedOnceItsTasksAreGone) {
  {
    auto task = enginetest::NewTask();
    ASSERT_NO_THROW(task->ParseOption("vhook", VORNEL_BOX_HOOK));
  }
  // RTLD_NOLOAD returns a handle only if the library is still loaded, and then adds one reference.
  void* handle = ::dlopen(VORNEL_BOX_HOOK, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr);
  // Closes just the reference taken by the call above, so the engine's stays.
  if (handle) ::dlclose(handle);  // only the reference taken just now
}

TEST_F(FrameHookTest, VideoStreamCopyRefusesHooksAndPreviews) {
  const std::string input = fixtures::HookClip(160, 120);
  const std::string dir = fixtures::FreshOutputDir("vhook_copy");
  struct Case {
    const char* name;
    // Sets one decode-dependent feature on the task before its input and output are given.
    std::function<void(engine::TCustomFFmpeg&)> arm;
    const char* message;
  } cases[] = {
      {"custom hook",
       [](engine::TCustomFFmpeg& t) { t.FOnCustomHook = [](auto*, auto&, int, int64_t, bool&, bool&) {}; },
       "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
      {"frame hook", [](engine::TCustomFFmpeg& t) { t.ParseOption("vhook", VORNEL_BOX_HOOK); },
       "-vcodec copy and -vhook are incompatible (frames are not decoded)"},
      {"preview", [](engine::TCustomFFmpeg& t) { t.SetPostHooks(engine::phPreview); },
       "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
      {"preview bitmap", [](engine::TCustomFFmpeg& t) { t.SetPostHooks(engine::phBitmap); },
       "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
  };
  for (const Case& c : cases) {
    auto task = enginetest::NewTask();
    c.arm(*task);
    ASSERT_TRUE(task->AddInputFile(input, nullptr));
    engine::TOutputOptions record = enginetest::OutputOptions("copy", "");
    // Setting the output still succeeds; the refusal only comes when the run starts.
    ASSERT_TRUE(task->SetOutputFile(dir + "/copy.avi", &record)) << task->LastErrMsg();
    EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFailed) << c.name;
    EXPECT_EQ(task->FatalMessage(), c.message) << c.name;
  }
  // Without any, the same copy works.
  auto task = enginetest::NewTask();
  // Baseline: the same stream copy with none of the features set must finish.
  ASSERT_TRUE(task->AddInputFile(input, nullptr));
  engine::TOutputOptions record = enginetest::OutputOptions("copy", "");
  ASSERT_TRUE(task->SetOutputFile(dir + "/copy.avi", &record));
  EXPECT_EQ(task->RunConversion(), TConversionOutcome::coFinished) << task->FatalMessage();
}

// How strongly neighbouring rows differ: the mean luma step between row y and y+1.
double Comb(const media::TBitmap& APicture) {
  // The green byte (index 1 of B, G, R) stands for luma; each pixel is compared with the one right
  // below it.
  double sum = 0;
  for (int y = 0; y + 1 < APicture.Height; ++y)
    for (int x = 0; x < APicture.Width; ++x)
      sum += std::abs(Pixel(APicture, x, y)[1] - Pixel(APicture, x, y + 1)[1]);
  // Averaged over Width × (Height − 1) vertical pairs.
  return sum / (APicture.Width * (APicture.Height - 1));
}

TEST_F(FrameHookTest, DeinterlacingSmoothsTheCombAndKeepsEveryPicture) {
  const std::string input = fixtures::CombedClip();
  const std::string dir = fixtures::FreshOutputDir("deinterlace");
  // The probe's picture count of the input, which every output must keep.
  const int64_t pictures = fixtures::ProbeMedia(input, true).video_frames;
  struct Case {
    const char* name;
    std::string options;
    bool combed;
    int width;
  } cases[] = {
      {"plain", "", true, 160},
      {"deinterlaced", "deinterlace=1", false, 160},
      {"with filters", "deinterlace=1\nvf=crop=80:120:0:0", false, 80},
      {"with scaling", "deinterlace=1\ns=80x60", false, 80},
  };
  for (const Case& c : cases) {
    const std::string output = dir + "/" + c.name + ".avi";
    // The case name is also the output's file name, so every case writes its own file.
    ASSERT_EQ(Convert(input, output, LosslessRecord(c.options)), "") << c.name;
    const auto decoded = fixtures::DecodeBitmaps(output);
    EXPECT_EQ(static_cast<int64_t>(decoded.size()), pictures) << c.name;  // the deinterlacer's last one too
    for (const auto& picture : decoded) {
      ASSERT_EQ(picture.Width, c.width) << c.name;
      const double comb = Comb(picture);
      // Above 100 means combed; only the plain case may stay combed.
      ASSERT_EQ(comb > 100, c.combed) << c.name << ": " << comb;
      // Values between 20 and 100 fail in every case, so each picture must be clearly combed or
      // clearly smooth.
      ASSERT_TRUE(comb > 100 || comb < 20) << c.name << ": " << comb;
    }
  }
  // A chain the filters cannot parse fails the task with their reason.
  EXPECT_EQ(Convert(input, dir + "/unknown.avi", LosslessRecord("vf=nosuchfilter")),
            "run: Error opening filters: Invalid argument");
}

}  // namespace
