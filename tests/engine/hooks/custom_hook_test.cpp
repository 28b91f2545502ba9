// The component's custom hook (OnCustomHook): a 24-bit bitmap of every decoded picture, written back
// into the picture when the handler leaves Update on.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/converter/converter_clips.h"
#include "engine/converter/converter_run_log.h"
#include "engine/engine_test_support.h"
#include "fixtures/hook_clips.h"

namespace {

using convtest::WaitFor;

// What the handler does: paint and write back, paint with Update off, throw, or paint and stop the
// hook at picture 3.
enum class THandler { hPaint, hPaintNoUpdate, hThrow, hStopAtThird };

// What the handler saw, from the worker's thread.
struct TSeen {
  // The handler runs on the worker's thread; every field is written under this lock.
  std::mutex lock;
  std::vector<int> frameNumbers;
  std::vector<int64_t> times;
  std::vector<std::thread::id> threads;
  // Copied on the first call only, before painting, so it keeps the picture as decoded.
  engine::TBitmap24 first;  // the first picture as handed over
  bool layoutOk = true;     // every bitmap: the clip's size, rows padded to 4 bytes
};

void Paint(engine::TBitmap24& ABitmap) {
  for (int y = 0; y < ABitmap.Height; ++y)
    std::memset(ABitmap.ScanLine(y), 255, static_cast<size_t>(ABitmap.Width) * 3);
}

// Converts AInput through the component with a custom hook into a lossless AOutput.
std::string ConvertHooked(const std::string& AInput, const std::string& AOutput, THandler AHandler,
                          int AWidth, int AHeight, TSeen& ASeen, std::string& ALog) {
  enginetest::LogCapture log(media::TLogLevel::llError);
  engine::TMediaConverter converter;
  converter.OnCustomHook = [&](void*, engine::THookInfo* AInfo) {
    std::lock_guard lock(ASeen.lock);
    engine::TBitmap24& bitmap = *AInfo->Bitmap;
    if (ASeen.frameNumbers.empty()) ASeen.first = bitmap;
    ASeen.frameNumbers.push_back(AInfo->FrameNumber);
    ASeen.times.push_back(AInfo->PTS);
    ASeen.threads.push_back(std::this_thread::get_id());
    // Rows are 3 bytes per pixel rounded up to 4: width 160 gives 480; width 321 gives 963,
    // rounded to 964.
    ASeen.layoutOk = ASeen.layoutOk && bitmap.Width == AWidth && bitmap.Height == AHeight &&
                     bitmap.Stride == (AWidth * 3 + 3) / 4 * 4 &&
                     bitmap.Pixels.size() == static_cast<size_t>(bitmap.Stride) * AHeight;
    // Thrown before painting, so the picture stays as decoded; the converter logs it and the run
    // still finishes.
    if (AHandler == THandler::hThrow) throw std::runtime_error("boom");
    Paint(bitmap);
    // The bitmap is painted but, with Update off, not written back into the picture.
    if (AHandler == THandler::hPaintNoUpdate) AInfo->Update = false;
    // At picture 3 the hook asks to stop: pictures 1 to 3 are painted and the handler is not
    // called again.
    if (AHandler == THandler::hStopAtThird && AInfo->FrameNumber == 3) AInfo->StopHook = true;
  };
  convtest::TRunLog run;
  run.Attach(converter);
  engine::TInputOptions input;
  // A negative index from AddTask is a failure; its message is returned.
  if (converter.AddTask(AInput, &input) < 0) return converter.LastErrMsg();
  engine::TOutputOptions output = enginetest::OutputOptions("ffv1", "");
  output.CustomHook = true;
  if (!converter.SetOutputFile(0, AOutput, &output)) return converter.LastErrMsg();
  converter.Start(1);
  // Returns a message instead of waiting forever when the run does not end within WaitFor's wait.
  if (!WaitFor([&] { return run.RunEnded(); })) return "the run never ended";
  ALog = log.Text();
  const std::vector<engine::TTerminateInfo> terminations = run.Terminations();
  const engine::TTerminateInfo* info = run.Of(0, terminations);
  // No termination for task 0, an exception or an unfinished run each give a message; an empty
  // string means success.
  if (!info || info->Exception || !info->Finished) return info ? info->ExceptionMsg : "no termination";
  return "";
}

// The same lossless conversion without a hook, the baseline every unpainted picture must equal.
std::string ConvertPlain(const std::string& AInput, const std::string& AOutput) {
  auto task = enginetest::NewTask();
  engine::TOutputOptions record = enginetest::OutputOptions("ffv1", "");
  if (!task->AddInputFile(AInput, nullptr) || !task->SetOutputFile(AOutput, &record))
    return task->LastErrMsg();
  return task->RunConversion() == engine::TConversionOutcome::coFinished ? "" : task->FatalMessage();
}

// Accepts any byte of 235 or more rather than exactly 255.
bool White(const media::TBitmap& APicture) {
  for (int y = 0; y < APicture.Height; ++y)
    for (int x = 0; x < APicture.Width * 3; ++x)
      if (APicture.Row(y)[x] < 235) return false;
  return true;
}

// Compares only Width * 3 bytes per row, so row padding does not count.
bool Same(const media::TBitmap& A, const media::TBitmap& B) {
  if (A.Width != B.Width || A.Height != B.Height) return false;
  for (int y = 0; y < A.Height; ++y)
    if (std::memcmp(A.Row(y), B.Row(y), static_cast<size_t>(A.Width) * 3) != 0) return false;
  return true;
}

class CustomHookTest : public testsupport::ConverterLibrariesTest {};

TEST_F(CustomHookTest, TheHandlerSeesEveryPictureAndWhatItLeavesIsEncoded) {
  struct Case {
    const char* name;
    std::string clip;
    int width, height;
    THandler handler;
    int calls;    // -1: every decoded picture
    int painted;  // output pictures painted white from the first; -1: all
  } cases[] = {
      {"paint", fixtures::HookClip(160, 120), 160, 120, THandler::hPaint, -1, -1},
      {"no update", fixtures::HookClip(160, 120), 160, 120, THandler::hPaintNoUpdate, -1, 0},
      {"throws", fixtures::HookClip(160, 120), 160, 120, THandler::hThrow, -1, 0},
      {"stop at 3", fixtures::HookClip(160, 120), 160, 120, THandler::hStopAtThird, 3, 3},
      // Odd sizes go through the scaler both ways; an even 24-bit picture is copied as it is.
      {"odd width", fixtures::HookClip(321, 240), 321, 240, THandler::hPaint, -1, -1},
      {"odd width, no update", fixtures::HookClip(321, 240), 321, 240, THandler::hPaintNoUpdate, -1, 0},
      {"bgr", fixtures::BgrHookClip(160, 120), 160, 120, THandler::hPaint, -1, -1},
      {"bgr, odd width", fixtures::BgrHookClip(161, 120), 161, 120, THandler::hPaint, -1, -1},
      {"bgr, odd width, no update", fixtures::BgrHookClip(161, 120), 161, 120, THandler::hPaintNoUpdate, -1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = fixtures::FreshOutputDir(std::string("custom_hook_") + c.name);
    ASSERT_EQ(ConvertPlain(c.clip, dir + "/plain.avi"), "");
    TSeen seen;
    std::string log;
    ASSERT_EQ(ConvertHooked(c.clip, dir + "/hooked.avi", c.handler, c.width, c.height, seen, log), "");

    const auto input = fixtures::DecodeBitmaps(c.clip);
    const auto plain = fixtures::DecodeBitmaps(dir + "/plain.avi");
    const auto hooked = fixtures::DecodeBitmaps(dir + "/hooked.avi");
    // -1 in the table means one call per decoded input picture; otherwise the fixed count.
    const int calls = c.calls < 0 ? static_cast<int>(input.size()) : c.calls;
    ASSERT_EQ(seen.frameNumbers.size(), static_cast<size_t>(calls));
    for (int i = 0; i < calls; ++i) {
      // Frame numbers start at 1 and run without gaps.
      EXPECT_EQ(seen.frameNumbers[i], i + 1);
      EXPECT_NE(seen.threads[i], std::this_thread::get_id()) << "the worker's thread";
      if (i > 0) {
        // Each picture's time is strictly later than the one before.
        EXPECT_GT(seen.times[i], seen.times[i - 1]);
      }
    }
    EXPECT_TRUE(seen.layoutOk);
    // The bitmap is the decoded picture itself.
    media::TBitmap first;
    // The 24-bit copy is moved into a media::TBitmap so Same can compare it with the first decoded
    // input picture.
    first.Width = seen.first.Width, first.Height = seen.first.Height, first.Stride = seen.first.Stride;
    first.Pixels = seen.first.Pixels;
    EXPECT_TRUE(Same(first, input[0]));

    ASSERT_EQ(hooked.size(), plain.size());
    // The first `painted` output pictures must be white, the rest equal to the baseline; -1 means
    // all.
    const size_t painted = c.painted < 0 ? hooked.size() : static_cast<size_t>(c.painted);
    for (size_t f = 0; f < hooked.size(); ++f) {
      if (f < painted) {
        EXPECT_TRUE(White(hooked[f])) << "picture " << f;
      } else {
        EXPECT_TRUE(Same(hooked[f], plain[f])) << "picture " << f;
      }
    }
    const bool throws = c.handler == THandler::hThrow;
    // The error line must appear only when the handler throws.
    EXPECT_EQ(log.find("Error occurs OnCustomHook: boom") != std::string::npos, throws) << log;
  }
}

}  // namespace
