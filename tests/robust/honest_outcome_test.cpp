// A conversion that wrote nothing of a stream it was meant to carry has failed: the run says so, exits 1
// and leaves no output behind.
#include <gtest/gtest.h>

#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

struct CutCase {
  const char* name;
  std::string (*source)();
  size_t bytes;
  const char* preset;
};

TEST(HonestOutcomeTest, AFileCutAfterItsFirstBytesFailsAndLeavesNoOutput) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const CutCase cases[] = {
      {"mpeg-ps at 61 bytes", &robust::MpegPsClip, 61, "101"},
      {"wav at 56 bytes", &robust::WavClip, 56, "200"},
      {"wav at 56 bytes to video", &robust::WavClip, 56, "101"},
      {"gif at 256 bytes", &robust::GifClip, 256, "101"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = robust::CutCopy(c.source(), c.bytes);
    const std::string dir = robust::OutputFolder("cut");
    const robust::TRun run = robust::RunCli({"convert", "--preset", c.preset, "--out", dir, input});
    EXPECT_EQ(run.status, 1) << robust::Said(run);
    EXPECT_NE(run.out.find("failed"), std::string::npos) << robust::Said(run);
    EXPECT_EQ(run.out.find("done"), std::string::npos) << robust::Said(run);
    EXPECT_TRUE(robust::FilesIn(dir).empty()) << robust::Said(run);
  }
}

}  // namespace
