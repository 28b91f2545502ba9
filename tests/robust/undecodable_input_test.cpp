// An input none of whose pictures can be decoded, converted by the presets that encode pictures: the job
// fails honestly, where the AV1 encoder held it for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

// An AVI none of whose pictures can be decoded: every picture chunk ("00dc") filled with 0xFF, the sound
// left as it is.
std::string UndecodablePicturesAvi(const std::string& ADir) {
  std::string data = robust::ReadAll(robust::AviClip());
  int chunks = 0;
  // The chunks of the "movi" list only: the index after it names them too.
  const size_t end = std::min(data.find("idx1"), data.size());
  for (size_t at = data.find("00dc", data.find("movi")); at != std::string::npos && at + 8 <= end;
       at = data.find("00dc", at + 4)) {
    const auto byte = [&](size_t AAt) { return static_cast<size_t>(static_cast<uint8_t>(data[AAt])); };
    const size_t size = byte(at + 4) | byte(at + 5) << 8 | byte(at + 6) << 16 | byte(at + 7) << 24;
    if (size == 0 || at + 8 + size > end) continue;
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(at + 8), size, '\xff');
    ++chunks;
  }
  EXPECT_GT(chunks, 10) << "no picture chunks found";
  const std::string path = ADir + "/undecodable_pictures.avi";
  robust::WriteAll(path, data);
  return path;
}

// The encoders are never flushed without a picture: some (AV1) wait for ever in that flush. The job
// fails at once, saying no picture was decoded; a hang would meet the bound (the stall watch is off, so it
// cannot turn a hang into a failure).
TEST(UndecodableInputTest, AnInputWithoutOneDecodablePictureFailsWithoutAHang) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string input = UndecodablePicturesAvi(robust::OutputFolder("undecodable_source"));
  for (const char* preset : {"2903", "2904", "2905", "2906", "2900"}) {
    SCOPED_TRACE(preset);
    const std::string dir = robust::OutputFolder("undecodable_out");
    const robust::TRun run = robust::RunCli(
        {"convert", "--preset", preset, "--hardware", "off", "--stall-limit", "0", "--out", dir, input}, 60);
    ASSERT_FALSE(run.timedOut) << robust::Said(run);
    EXPECT_EQ(run.status, 1) << robust::Said(run);
    EXPECT_NE(run.out.find("no frames were decoded"), std::string::npos) << robust::Said(run);
    EXPECT_TRUE(robust::FilesIn(dir).empty()) << robust::Said(run);
  }
}

}  // namespace
