/*
 * Checks how file names map to the media libraries' URL names and that files opened through that
 * mapping are really read and written. ToAVFileName adds the "unicode:utf8:" prefix only when the
 * text before the first colon looks like a scheme that is not on its list of protocols.
 * FromAVFileName strips that prefix again. The fixture loads the converter libraries and creates a
 * run folder before each I/O test, which then opens such names for input or output and compares
 * what reaches the file.
 */
#include "media/unicode_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/codec.h"
#include "support/media_libraries.h"

namespace {

namespace fs = std::filesystem;

// A colon after a slash, a colon after non-scheme characters, a listed protocol and an already
// prefixed name all pass through unchanged; only a scheme-like start not on the list, such as
// "concat" or upper-case "HTTP", gains the prefix.
TEST(UnicodeNameTest, ToAVFileName) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"/home/用户/视频 文件.avi", "/home/用户/视频 文件.avi"},  // UTF-8 paths pass through
      {"clip.avi", "clip.avi"},
      {"/媒体/a:b.avi", "/媒体/a:b.avi"},  // a colon after a slash is no protocol
      {"http://host/a.avi", "http://host/a.avi"},
      {"udp://239.0.0.1:1234", "udp://239.0.0.1:1234"},
      {"unicode:utf8:/x/y.avi", "unicode:utf8:/x/y.avi"},         // converting twice changes nothing
      {"concat:a.avi|b.avi", "unicode:utf8:concat:a.avi|b.avi"},  // a real file, not the libraries' protocol
      {"HTTP:x.avi", "unicode:utf8:HTTP:x.avi"},                  // the list is case-sensitive
      {"视频:1.avi", "视频:1.avi"},                               // no scheme characters before the colon
  };
  // The streamed name tells which case failed, since all cases share one assertion.
  for (const Case& c : cases) EXPECT_EQ(media::ToAVFileName(c.name), c.expected) << c.name;
}

// Stripping needs at least one character after the prefix, so the bare prefix and names without it
// come back unchanged.
TEST(UnicodeNameTest, FromAVFileName) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"unicode:utf8:/媒体/a:b.avi", "/媒体/a:b.avi"},
      {"unicode:utf8:", "unicode:utf8:"},  // the bare prefix is an ordinary name
      {"unicode:utf8:x", "x"},
      {"/plain/name.avi", "/plain/name.avi"},
      {"http://host/a.avi", "http://host/a.avi"},
  };
  for (const Case& c : cases) EXPECT_EQ(media::FromAVFileName(c.name), c.expected) << c.name;
}

class UnicodeIOTest : public testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp ends the test before its body runs when the libraries cannot be loaded.
    ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
    dir_ = fs::path(fixtures::RunDir()) / "unicode_io";
    fs::create_directories(dir_);
  }
  fs::path dir_;
};

TEST_F(UnicodeIOTest, OpensAnInputWhoseNameLooksLikeAProtocol) {
  // Overwriting lets the test run again on a folder left by an earlier run.
  const fs::path copy = dir_ / "cat:片段 一.avi";
  fs::copy_file(fixtures::AviMpeg4Mp3(), copy, fs::copy_options::overwrite_existing);
  // Relative to the folder, so that the name starts with the would-be protocol "cat".
  const fs::path previous = fs::current_path();
  // The working directory is process-wide; it is set back at the end of the test.
  fs::current_path(dir_);
  const std::string relative = "cat:片段 一.avi";
  struct Case {
    std::string name;
    bool custom;
  } cases[] = {{relative, true}, {media::ToAVFileName(relative), true}, {copy.string(), false}};
  for (const Case& c : cases) {
    AVFormatContext* ctx = nullptr;
    ASSERT_EQ(media::OpenInput(&ctx, c.name, nullptr, nullptr), 0) << c.name;
    // AVFMT_FLAG_CUSTOM_IO shows which of the two paths opened the input.
    EXPECT_EQ((ctx->flags & AVFMT_FLAG_CUSTOM_IO) != 0, c.custom) << c.name;
    ASSERT_GE(media::FindStreamInfo(ctx), 0);
    EXPECT_EQ(ctx->nb_streams, 2u);
    // For a custom open the context's url holds the prefixed name, and FromAVFileName turns it
    // back into the relative name; a plain open keeps the name as given.
    EXPECT_EQ(media::FromAVFileName(ctx->url), c.custom ? relative : c.name);
    // Seeking goes through the custom context too.
    EXPECT_GE(av::av_seek_frame(ctx, -1, 1000000, AVSEEK_FLAG_BACKWARD), 0);
    media::CloseInput(&ctx);
    // CloseInput also sets the caller's pointer to null.
    EXPECT_EQ(ctx, nullptr);
  }
  fs::current_path(previous);
}

TEST_F(UnicodeIOTest, MissingInputFailsWithNoSuchFileAndFreesAHandedInContext) {
  // One plain missing path and one prefixed missing path with a colon cover both opening paths.
  for (const std::string& name :
       {(dir_ / "missing.avi").string(), "unicode:utf8:" + (dir_ / "x:missing.avi").string()}) {
    // A context allocated by the caller is handed in; on failure OpenInput must free it and set
    // the pointer to null.
    AVFormatContext* ctx = av::avformat_alloc_context();
    EXPECT_EQ(media::OpenInput(&ctx, name, nullptr, nullptr), AVERROR(ENOENT)) << name;
    EXPECT_EQ(ctx, nullptr);
  }
}

TEST_F(UnicodeIOTest, OutputThroughACustomContextReachesTheFile) {
  const fs::path target = dir_ / "out:写入.bin";
  const std::string name = "unicode:utf8:" + target.string();
  std::string payload(100000, '\0');
  // i * 7 is truncated to a char, so the bytes repeat every 256 and offsets differ; for example i
  // = 37 gives 259, stored as 3.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  AVIOContext* pb = nullptr;
  ASSERT_EQ(media::OpenOutputIO(&pb, name, AVIO_FLAG_WRITE, nullptr), 0);
  av::avio_write(pb, reinterpret_cast<const unsigned char*>(payload.data()),
                 static_cast<int>(payload.size()));
  // Closing returns 0 and sets pb to null; the written bytes are compared only after that.
  EXPECT_EQ(media::CloseOutputIO(&pb), 0);
  EXPECT_EQ(pb, nullptr);
  std::ifstream in(target, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, payload);

  // A plain name goes through the libraries' own file protocol and closes the same way.
  ASSERT_EQ(media::OpenOutputIO(&pb, (dir_ / "plain.bin").string(), AVIO_FLAG_WRITE, nullptr), 0);
  av::avio_write(pb, reinterpret_cast<const unsigned char*>("abc"), 3);
  EXPECT_EQ(media::CloseOutputIO(&pb), 0);
  // Three bytes on disk show the plain path was written and closed as well.
  EXPECT_EQ(fs::file_size(dir_ / "plain.bin"), 3u);
}

TEST_F(UnicodeIOTest, OutputIntoAMissingFolderFails) {
  AVIOContext* pb = nullptr;
  EXPECT_EQ(media::OpenOutputIO(&pb, "unicode:utf8:" + (dir_ / "no/such/x:y.bin").string(), AVIO_FLAG_WRITE,
                                nullptr),
            AVERROR(ENOENT));
  // On failure no context is returned.
  EXPECT_EQ(pb, nullptr);
}

}  // namespace
