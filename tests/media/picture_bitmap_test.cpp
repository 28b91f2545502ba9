/*
 * Tests how decoded pictures are turned into a BGR TBitmap held in a TRGBConvertContext. makeFrame
 * allocates frames with a chosen line alignment, so that tests can build pictures whose rows match
 * the bitmap's padded stride or do not. PictureToBitmap takes a matching BGR picture directly and
 * converts any other picture through the context. The context keeps a buffer that is reused across
 * calls until FreeRGBContext releases it.
 */
#include "media/picture_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "media/av.h"
#include "media/av_handles.h"
#include "support/media_libraries.h"

namespace {

using Frame = media::FramePtr;

// A picture whose line size may be padded beyond its width.
Frame makeFrame(AVPixelFormat format, int width, int height, int align) {
  // av_frame_get_buffer pads each line size to align; for example, width 10 in BGR24 with align 1
  // gives 30-byte rows.
  Frame frame(av::av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  EXPECT_GE(av::av_frame_get_buffer(frame.get(), align), 0);
  return frame;
}

// A BGR picture with a distinct value in every byte of the visible area.
void fillBgr(AVFrame& frame) {
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width * 3; ++x)
      frame.data[0][y * frame.linesize[0] + x] = static_cast<uint8_t>(x + 7 * y);
}

// Only the 3 * width visible bytes of each row are compared, because the padding differs between
// frame and bitmap.
void expectSamePixels(const media::TBitmap& bitmap, const AVFrame& frame) {
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width * 3; ++x)
      ASSERT_EQ(bitmap.Row(y)[x], frame.data[0][y * frame.linesize[0] + x]) << "row " << y << " byte " << x;
}

class PictureBitmapTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::LoadLibraries(media::kProbeLibraries)); }
  media::TRGBConvertContext context_;
};

// The stride is 3 * width rounded up to a multiple of four, e.g. width 5 gives 15 bytes, padded to
// 16. Pixels holds stride times height bytes.
TEST_F(PictureBitmapTest, RowsArePaddedToFourBytes) {
  const struct {
    int width;
    int stride;
  } cases[] = {{1, 4}, {4, 12}, {5, 16}, {7, 24}, {160, 480}};
  for (const auto& c : cases) {
    media::TBitmap bitmap;
    bitmap.Resize(c.width, 3);
    EXPECT_EQ(bitmap.Stride, c.stride) << c.width;
    EXPECT_EQ(bitmap.Pixels.size(), static_cast<size_t>(c.stride) * 3);
  }
}

// Only the 64x48 frame with 4-byte alignment, whose 192-byte rows equal the bitmap stride, is
// taken directly. An odd width, an odd height or any other line size goes through conversion, and
// a BGR to BGR conversion at the same size leaves the bytes unchanged.
TEST_F(PictureBitmapTest, MatchingBgrPicturesAreCopiedDirectlyOthersConverted) {
  const struct {
    int width;
    int height;
    int align;
    bool direct;
  } cases[] = {
      {64, 48, 4, true},    // same layout as the bitmap
      {63, 48, 1, false},   // odd width
      {64, 47, 4, false},   // odd height
      {60, 48, 64, false},  // rows padded beyond the bitmap's
      {10, 4, 1, false},    // 30-byte rows against the bitmap's 32
  };
  for (const auto& c : cases) {
    Frame frame = makeFrame(AV_PIX_FMT_BGR24, c.width, c.height, c.align);
    fillBgr(*frame);
    ASSERT_TRUE(media::PictureToBitmap(context_, *frame)) << c.width << "x" << c.height;
    const media::TBitmap& bitmap = *context_.Bitmap;
    EXPECT_EQ(bitmap.Width, c.width);
    EXPECT_EQ(bitmap.Height, c.height);
    // RGBPictureRef points at the context's own RGBPicture exactly when the conversion path was
    // taken.
    EXPECT_EQ(context_.RGBPictureRef == context_.RGBPicture, !c.direct) << c.width << "x" << c.height;
    expectSamePixels(bitmap, *frame);  // the same-size BGR conversion changes nothing
  }
}

// Width 7 gives 21 visible bytes padded to a 24-byte stride. Luma 235 and 16 with neutral chroma
// 128 are video-range white and black, so row 0 reads near 255 and row 5 near 0, which shows that
// Row(0) is the top of the picture.
TEST_F(PictureBitmapTest, YuvPicturesAreConvertedTopRowFirst) {
  Frame frame = makeFrame(AV_PIX_FMT_YUV420P, 7, 6, 32);
  // Top half white, bottom half black, no colour.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) frame->data[0][y * frame->linesize[0] + x] = y < 3 ? 235 : 16;
  // The 4:2:0 chroma planes are half size rounded up: 4 by 3 for a 7 by 6 picture.
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) frame->data[p][y * frame->linesize[p] + x] = 128;
  ASSERT_TRUE(media::PictureToBitmap(context_, *frame));
  const media::TBitmap& bitmap = *context_.Bitmap;
  EXPECT_EQ(bitmap.Stride, 24);
  for (int x = 0; x < 21; ++x) {
    EXPECT_GE(bitmap.Row(0)[x], 250) << x;
    EXPECT_LE(bitmap.Row(5)[x], 5) << x;
  }
}

// A smaller picture reuses the buffer made for the larger one, keeping the same pointer and size.
// FreeRGBContext returns each field checked here to its initial value, with BGR24 as the format,
// and the context can be used again afterwards.
TEST_F(PictureBitmapTest, TheBufferOnlyGrowsAndFreeResets) {
  Frame big = makeFrame(AV_PIX_FMT_YUV420P, 64, 64, 32);
  Frame small = makeFrame(AV_PIX_FMT_YUV420P, 32, 32, 32);
  ASSERT_TRUE(media::PictureToBitmap(context_, *big));
  const int size = context_.RGBBufSize;
  const uint8_t* buffer = context_.RGBBuf.get();
  EXPECT_GE(size, 64 * 64 * 3);
  ASSERT_TRUE(media::PictureToBitmap(context_, *small));
  EXPECT_EQ(context_.RGBBufSize, size);
  EXPECT_EQ(context_.RGBBuf.get(), buffer);
  EXPECT_EQ(context_.Bitmap->Width, 32);

  media::FreeRGBContext(context_);
  EXPECT_EQ(context_.Bitmap, nullptr);
  EXPECT_EQ(context_.RGBBuf, nullptr);
  EXPECT_EQ(context_.RGBBufSize, 0);
  EXPECT_EQ(context_.toRGB_convert_ctx, nullptr);
  EXPECT_EQ(context_.RGBPictureRef, nullptr);
  EXPECT_EQ(context_.RGBPixFmt, AV_PIX_FMT_BGR24);
  // Usable again after being freed.
  EXPECT_TRUE(media::PictureToBitmap(context_, *small));
}

// Both an unknown pixel format and a zero width make the call fail instead of producing a bitmap.
TEST_F(PictureBitmapTest, PicturesWithoutAScalerFail) {
  Frame frame = makeFrame(AV_PIX_FMT_YUV420P, 16, 16, 32);
  const uint8_t* const data[4] = {frame->data[0], frame->data[1], frame->data[2], nullptr};
  EXPECT_FALSE(media::PictureToBitmap(context_, data, frame->linesize, AV_PIX_FMT_NONE, 16, 16));
  EXPECT_FALSE(media::PictureToBitmap(context_, data, frame->linesize, AV_PIX_FMT_YUV420P, 0, 16));
}

}  // namespace
