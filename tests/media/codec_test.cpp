// The one codec open and close: options a codec did not take are reported for decoders and encoders
// alike, and CodecLock is free again once an open or close is over.
#include "media/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/av.h"
#include "media/av_handles.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"
#include "support/media_libraries.h"

namespace {

using media::TLogLevel;

struct Warning {
  const void* sender;
  std::string text;
};

class CodecTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
    media::FFLogger().SetTriggerEventInMainThread(false);
    media::FFLogger().SetOnLog(
        [this](const void* sender, uint32_t, TLogLevel level, const std::string& text) {
          if (level == TLogLevel::llWarning) warnings_.push_back({sender, text});
        });
  }
  void TearDown() override {
    media::FFLogger().SetOnLog(nullptr);
    media::FFLogger().SetTriggerEventInMainThread(true);
  }
  std::vector<Warning> warnings_;  // the handler runs on the opening thread
};

TEST_F(CodecTest, OptionsACodecDidNotTakeAreReported) {
  const struct {
    const char* codec;
    bool encoder;
  } cases[] = {{"mpeg4", false}, {"mp2", false}, {"mpeg4", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + (c.encoder ? " encoder" : " decoder"));
    warnings_.clear();
    const AVCodec* codec =
        c.encoder ? av::avcodec_find_encoder_by_name(c.codec) : av::avcodec_find_decoder_by_name(c.codec);
    ASSERT_NE(codec, nullptr);
    media::CodecContextPtr ctx(av::avcodec_alloc_context3(codec));
    if (c.encoder) {
      ctx->width = 64;
      ctx->height = 48;
      ctx->pix_fmt = AV_PIX_FMT_YUV420P;
      ctx->time_base = {1, 25};
    }
    AVDictionary* options = nullptr;
    av::av_dict_set(&options, "threads", "1", 0);         // taken by every codec context
    av::av_dict_set(&options, "no_such_option", "7", 0);  // taken by none
    int sender = 0;
    const int opened = media::OpenCodec(ctx.get(), codec, &options, &sender);
    const media::DictPtr rest(options);  // the open left in it what the codec did not take
    ASSERT_GE(opened, 0);
    EXPECT_EQ(av::av_dict_count(rest.get()), 1);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].text, std::string("Option 'no_such_option' not used by ") + codec->name);
    EXPECT_EQ(warnings_[0].sender, &sender);
    EXPECT_TRUE(media::CodecLock().try_lock()) << "the lock is free after the open";
    media::CodecLock().unlock();
    ctx.reset();  // closes through CloseCodec
    EXPECT_TRUE(media::CodecLock().try_lock()) << "the lock is free after the close";
    media::CodecLock().unlock();
  }
}

TEST_F(CodecTest, AFailedOpenReportsNothing) {
  const AVCodec* codec = av::avcodec_find_encoder_by_name("mpeg4");
  ASSERT_NE(codec, nullptr);
  const media::CodecContextPtr ctx(av::avcodec_alloc_context3(codec));  // no size: the open fails
  AVDictionary* options = nullptr;
  av::av_dict_set(&options, "no_such_option", "7", 0);
  EXPECT_LT(media::OpenCodec(ctx.get(), codec, &options, nullptr), 0);
  const media::DictPtr rest(options);
  for (const Warning& w : warnings_) EXPECT_EQ(w.text.find("not used by"), std::string::npos) << w.text;
}

}  // namespace
