// Snapshot pictures: each type decodes back to the picture saved; names take the first free number.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/av_handles.h"
#include "media/codec.h"
#include "player/output/rgb_convert.h"
#include "player/snapshot/picture_writer.h"
#include "support/media_libraries.h"

namespace player {
namespace {

namespace fs = std::filesystem;

fs::path TempDir(const std::string& name) {
  fs::path dir = fs::path(fixtures::RunDir()) / ("player_pictures_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A picture with smooth gradients in all three channels and a sharp block: a fixed palette cannot follow it.
TBitmap Gradient(int w, int h) {
  TBitmap b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Row(y) + x * 3;
      p[0] = static_cast<uint8_t>(40 + x * 150 / w);      // B
      p[1] = static_cast<uint8_t>(60 + y * 120 / h);      // G
      p[2] = static_cast<uint8_t>(x < w / 4 ? 230 : 90);  // R
    }
  return b;
}

// Reads a picture file back through the libraries' demuxers and decoders.
bool Decode(const std::string& file, TBitmap& out, std::string& codecName) {
  AVFormatContext* ic = nullptr;
  if (av::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0) return false;
  const media::InputContextPtr input(ic);
  if (media::FindStreamInfo(ic) < 0 || ic->nb_streams != 1) return false;
  const AVCodecParameters* par = ic->streams[0]->codecpar;
  codecName = av::avcodec_get_name(par->codec_id);
  const AVCodec* codec = av::avcodec_find_decoder(par->codec_id);
  const media::CodecContextPtr dec(av::avcodec_alloc_context3(codec));
  av::avcodec_parameters_to_context(dec.get(), par);
  media::OpenCodec(dec.get(), codec, nullptr, nullptr);
  const media::PacketPtr pkt(av::av_packet_alloc());
  const media::FramePtr frame(av::av_frame_alloc());
  if (av::av_read_frame(ic, pkt.get()) < 0 || av::avcodec_send_packet(dec.get(), pkt.get()) < 0) return false;
  av::avcodec_send_packet(dec.get(), nullptr);
  if (av::avcodec_receive_frame(dec.get(), frame.get()) < 0) return false;
  TRGBConvertContext rgb;
  const bool ok = rgb.ToBitmap(frame->data, frame->linesize, frame->width, frame->height, frame->format);
  out = rgb.FBitmap;
  return ok;
}

double MeanAbsDiff(const TBitmap& a, const TBitmap& b) {
  double sum = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) sum += std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
  return sum / static_cast<double>(a.Pixels.size());
}

TEST(PictureWriter, EachTypeDecodesBackToThePicture) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const fs::path dir = TempDir("types");
  const TBitmap picture = Gradient(96, 64);
  struct Case {
    TPictureType type;
    const char* codec;
    double maxMeanDiff;
  } cases[] = {
      {TPictureType::ptBMP, "bmp", 0.0},
      {TPictureType::ptPNG, "png", 0.0},
      {TPictureType::ptJPG, "mjpeg", 3.0},
      // A palette made from this picture stays close; a fixed 6x6x6 palette would be off by about 10.
      {TPictureType::ptGIF, "gif", 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PictureExtension(c.type));
    const std::string file = (dir / (std::string("shot") + PictureExtension(c.type))).string();
    std::string err;
    ASSERT_TRUE(SavePicture(picture, c.type, file, err)) << err;
    TBitmap back;
    std::string codec;
    ASSERT_TRUE(Decode(file, back, codec));
    EXPECT_EQ(codec, c.codec);
    ASSERT_EQ(back.Width, picture.Width);
    ASSERT_EQ(back.Height, picture.Height);
    EXPECT_LE(MeanAbsDiff(back, picture), c.maxMeanDiff);
  }
  fs::remove_all(dir);
}

TEST(PictureWriter, RefusesAnEmptyPictureAndAnUnwritableFile) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  std::string err;
  EXPECT_FALSE(SavePicture(TBitmap{}, TPictureType::ptPNG, "/tmp/never.png", err));
  EXPECT_FALSE(fs::exists("/tmp/never.png"));
  err.clear();
  EXPECT_FALSE(SavePicture(Gradient(8, 8), TPictureType::ptBMP, "/nonexistent-dir/x.bmp", err));
  EXPECT_FALSE(err.empty());
}

// A small file system of the test's own: full after a few kilobytes, or read-only. Mounting needs root;
// Mounted() says whether it worked.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& ADir, unsigned long AFlags) : dir_(ADir) {
    fs::create_directories(ADir);
    mounted_ = ::mount("tmpfs", ADir.c_str(), "tmpfs", AFlags, "size=4k") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// Noise: no picture type can pack it into a few kilobytes.
TBitmap Noise(int w, int h) {
  TBitmap b;
  b.SetSize(w, h);
  uint32_t state = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      b.Row(y)[x] = static_cast<uint8_t>(state >> 24);
    }
  return b;
}

// Saving on a full disk with a file-size limit in a child process, when no file system can be mounted:
// the child exits 0 when the save failed, left nothing behind and named the reason.
int SaveWithFileSizeLimit(const TBitmap& APicture, TPictureType AType, const fs::path& ADir) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string err;
    const bool saved = SavePicture(APicture, AType, (ADir / "big_1.pic").string(), err);
    ::_exit(!saved && err.find("File too large") != std::string::npos && fs::is_empty(ADir) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A picture is written whole under a temporary name and renamed: a full or read-only disk leaves no cut
// picture under its name, no temporary file, and the reason in the message.
TEST(PictureWriter, AFailedWriteLeavesNothingAndSaysWhy) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  const TBitmap picture = Noise(320, 240);
  const struct {
    const char* name;
    unsigned long flags;
    const char* reason;
  } disks[] = {{"full", 0, "No space left on device"}, {"read-only", MS_RDONLY, "Read-only file system"}};
  const TPictureType types[] = {TPictureType::ptBMP, TPictureType::ptJPG, TPictureType::ptGIF,
                                TPictureType::ptPNG};
  const fs::path root = TempDir("full_disk");
  for (const auto& disk : disks) {
    const fs::path dir = root / disk.name;
    const SmallFileSystem fileSystem(dir, disk.flags);
    for (const TPictureType type : types) {
      SCOPED_TRACE(std::string(disk.name) + PictureExtension(type));
      if (!fileSystem.Mounted()) {
        // Without a mount only a full disk can be made, by a file-size limit.
        if (disk.flags == 0) {
          EXPECT_EQ(SaveWithFileSizeLimit(picture, type, dir), 0);
        }
        continue;
      }
      const std::string file = (dir / (std::string("big_1") + PictureExtension(type))).string();
      std::string err;
      EXPECT_FALSE(SavePicture(picture, type, file, err));
      EXPECT_NE(err.find(disk.reason), std::string::npos) << err;
      EXPECT_NE(err.find(file), std::string::npos) << err;
      EXPECT_TRUE(fs::is_empty(dir)) << fs::directory_iterator(dir)->path();
    }
  }
  fs::remove_all(root);
}

TEST(PictureWriter, NamesTakeTheFirstFreeNumber) {
  const fs::path dir = TempDir("names");
  const auto touch = [&](const char* name) { std::ofstream(dir / name) << "x"; };
  EXPECT_EQ(NextSnapshotName(dir.string(), "a", TPictureType::ptJPG), (dir / "a_1.jpg").string());
  touch("a_1.jpg");
  touch("a_2.jpg");
  touch("a_1.png");  // other types do not count
  EXPECT_EQ(NextSnapshotName(dir.string(), "a", TPictureType::ptJPG), (dir / "a_3.jpg").string());
  EXPECT_EQ(NextSnapshotName(dir.string(), "a", TPictureType::ptPNG), (dir / "a_2.png").string());
  fs::remove(dir / "a_1.jpg");
  EXPECT_EQ(NextSnapshotName(dir.string(), "a", TPictureType::ptJPG), (dir / "a_1.jpg").string());
  EXPECT_EQ(SnapshotBaseName("/x/视频.片段.avi"), "视频.片段");
  EXPECT_EQ(SnapshotBaseName("clip"), "clip");
  fs::remove_all(dir);
}

TEST(PictureWriter, ParsesTypeNames) {
  const struct {
    const char* text;
    bool ok;
    TPictureType type;
  } cases[] = {{"BMP", true, TPictureType::ptBMP},  {"jpg", true, TPictureType::ptJPG},
               {"JPEG", true, TPictureType::ptJPG}, {"gif", true, TPictureType::ptGIF},
               {"Png", true, TPictureType::ptPNG},  {"TIFF", false, TPictureType::ptBMP},
               {"", false, TPictureType::ptBMP}};
  for (const auto& c : cases) {
    TPictureType t = TPictureType::ptBMP;
    EXPECT_EQ(ParsePictureType(c.text, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(t, c.type) << c.text;
    }
  }
}

}  // namespace
}  // namespace player
