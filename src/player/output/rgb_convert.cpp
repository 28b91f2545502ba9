/*
 * Holds one scaler context per direction, which sws_getCachedContext keeps while size and formats
 * stay the same and replaces otherwise. FromBitmap takes its size from the bitmap that ToBitmap
 * left, so ToBitmap runs first.
 */
#include "player/output/rgb_convert.h"

#include "media/av.h"

namespace player {

TRGBConvertContext::~TRGBConvertContext() { Free(); }

void TRGBConvertContext::Free() {
  if (FToRGB) av::sws_freeContext(FToRGB);
  if (FFromRGB) av::sws_freeContext(FFromRGB);
  // Nulling lets Free run again from the destructor and makes the next conversion create fresh
  // contexts.
  FToRGB = FFromRGB = nullptr;
}

bool TRGBConvertContext::ToBitmap(const uint8_t* const planes[], const int pitches[], int width, int height,
                                  int pixFmt) {
  FToRGB = av::sws_getCachedContext(FToRGB, width, height, static_cast<AVPixelFormat>(pixFmt), width, height,
                                    AV_PIX_FMT_BGR24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                    nullptr, nullptr, nullptr);
  if (!FToRGB) {
    FBitmap.SetSize(0, 0);
    return false;
  }
  // The bitmap is resized only when the size changes, so frames of one size reuse its pixels.
  if (FBitmap.Width != width || FBitmap.Height != height) FBitmap.SetSize(width, height);
  uint8_t* dst[4] = {FBitmap.Pixels.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {FBitmap.Stride(), 0, 0, 0};
  av::sws_scale(FToRGB, planes, pitches, 0, height, dst, dstStride);
  return true;
}

bool TRGBConvertContext::FromBitmap(uint8_t* const planes[], const int pitches[]) {
  FFromRGB =
      av::sws_getCachedContext(FFromRGB, FBitmap.Width, FBitmap.Height, AV_PIX_FMT_BGR24, FBitmap.Width,
                               FBitmap.Height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  // When no context can be made, the caller's planes are left as they were.
  if (!FFromRGB) return false;
  const uint8_t* src[4] = {FBitmap.Pixels.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {FBitmap.Stride(), 0, 0, 0};
  av::sws_scale(FFromRGB, src, srcStride, 0, FBitmap.Height, planes, pitches);
  return true;
}

}  // namespace player
