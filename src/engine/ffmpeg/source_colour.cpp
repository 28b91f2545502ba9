/*
 * Works out what a re-encoded picture stream keeps of its source: the encoder's 10-bit 4:2:0
 * format for a deeper source, the colour description copied from the decoder context onto the
 * encoder context, and HDR10 static metadata. StreamHdr10 collects pointers into the source
 * stream's side data rather than copies. Those pointers then feed either the x265 and SVT-AV1
 * parameter builders or CopyHdr10SideData, which copies the bytes onto an output stream.
 */
#include "engine/ffmpeg/source_colour.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace engine {

namespace {
// In these "J" formats the format itself says full range, so a range carried from or onto them
// could contradict the pixels.
bool IsFullRangeFormat(AVPixelFormat AFormat) {
  return AFormat == AV_PIX_FMT_YUVJ420P || AFormat == AV_PIX_FMT_YUVJ422P || AFormat == AV_PIX_FMT_YUVJ444P ||
         AFormat == AV_PIX_FMT_YUVJ440P || AFormat == AV_PIX_FMT_YUVJ411P;
}

bool IsYuv(AVPixelFormat AFormat) {
  const AVPixFmtDescriptor* desc = av::av_pix_fmt_desc_get(AFormat);
  // An unknown format, an RGB or palette format, or one with fewer than three components (gray)
  // counts as not YUV.
  return desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) && desc->nb_components >= 3;
}

// x265 and SVT-AV1 list the primaries green, blue, red; the side data stores them red, green, blue.
constexpr int kGreenBlueRed[3] = {1, 2, 0};

long Scaled(AVRational AValue, int AScale) {
  // Rounds to the nearest whole number by adding 0.5, e.g. 3127/10000 at scale 50000 gives 15635;
  // a zero denominator yields 0.
  return AValue.den ? static_cast<long>(static_cast<double>(AValue.num) * AScale / AValue.den + 0.5) : 0;
}
}  // namespace

int PixelDepth(AVPixelFormat AFormat) {
  const AVPixFmtDescriptor* desc = av::av_pix_fmt_desc_get(AFormat);
  if (!desc) return 0;
  int depth = 0;
  // Takes the deepest component, so a 10-bit YUV 4:2:0 format gives 10 even if an alpha plane were
  // shallower.
  for (int i = 0; i < desc->nb_components; ++i) depth = std::max(depth, desc->comp[i].depth);
  return depth;
}

AVPixelFormat HighDepthFormat(const AVCodec* AEncoder, AVPixelFormat ASource) {
  if (!AEncoder || !AEncoder->pix_fmts || PixelDepth(ASource) <= 8) return AV_PIX_FMT_NONE;
  // Only the little-endian 10-bit 4:2:0 format is looked for; an encoder offering other 10-bit
  // formats still yields AV_PIX_FMT_NONE.
  for (const AVPixelFormat* p = AEncoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == AV_PIX_FMT_YUV420P10LE) return *p;
  return AV_PIX_FMT_NONE;
}

void CarryColourDescription(AVCodecContext* AEnc, const AVCodecContext* ADec) {
  if (AEnc->color_primaries == AVCOL_PRI_UNSPECIFIED) AEnc->color_primaries = ADec->color_primaries;
  if (AEnc->color_trc == AVCOL_TRC_UNSPECIFIED) AEnc->color_trc = ADec->color_trc;
  // A matrix only where it fits the picture: an RGB "matrix" on YUV pictures makes encoders refuse to open.
  if (AEnc->colorspace == AVCOL_SPC_UNSPECIFIED &&
      IsYuv(AEnc->pix_fmt) == (ADec->colorspace != AVCOL_SPC_RGB))
    AEnc->colorspace = ADec->colorspace;
  // Reserved values are cleared after the copy, so they are dropped whether they came from the
  // source or were already set on the encoder.
  if (AEnc->color_primaries == AVCOL_PRI_RESERVED0 || AEnc->color_primaries == AVCOL_PRI_RESERVED)
    AEnc->color_primaries = AVCOL_PRI_UNSPECIFIED;
  if (AEnc->color_trc == AVCOL_TRC_RESERVED0 || AEnc->color_trc == AVCOL_TRC_RESERVED)
    AEnc->color_trc = AVCOL_TRC_UNSPECIFIED;
  // In every other case the range stays unspecified.
  if (AEnc->color_range == AVCOL_RANGE_UNSPECIFIED && IsYuv(ADec->pix_fmt) && IsYuv(AEnc->pix_fmt) &&
      !IsFullRangeFormat(ADec->pix_fmt) && !IsFullRangeFormat(AEnc->pix_fmt))
    AEnc->color_range = ADec->color_range;
}

THdr10Metadata StreamHdr10(const AVStream* AStream) {
  THdr10Metadata hdr;
  size_t size = 0;
  auto* st = const_cast<AVStream*>(AStream);
  // Side data shorter than the structure is ignored, leaving the member null.
  if (const uint8_t* data = av::av_stream_get_side_data(st, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
      data && size >= sizeof(AVMasteringDisplayMetadata))
    hdr.Display = reinterpret_cast<const AVMasteringDisplayMetadata*>(data);
  if (const uint8_t* data = av::av_stream_get_side_data(st, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
      data && size >= sizeof(AVContentLightMetadata))
    hdr.Light = reinterpret_cast<const AVContentLightMetadata*>(data);
  return hdr;
}

std::string X265Hdr10Params(const THdr10Metadata& AHdr) {
  std::string params;
  if (AHdr.Display && AHdr.Display->has_primaries && AHdr.Display->has_luminance) {
    const AVMasteringDisplayMetadata& d = *AHdr.Display;
    params = "master-display=";
    const char* names[3] = {"G", "B", "R"};
    for (int i = 0; i < 3; ++i) {
      // Emits G, B, R in that order while reading the side data's red, green, blue slots 1, 2, 0.
      const int c = kGreenBlueRed[i];
      params += base::Format("%s(%ld,%ld)", names[i], Scaled(d.display_primaries[c][0], 50000),
                             Scaled(d.display_primaries[c][1], 50000));
    }
    // White point 0.3127 becomes 15635; a maximum of 1000 cd/m2 becomes 10000000.
    params += base::Format("WP(%ld,%ld)L(%ld,%ld)", Scaled(d.white_point[0], 50000),
                           Scaled(d.white_point[1], 50000), Scaled(d.max_luminance, 10000),
                           Scaled(d.min_luminance, 10000));
  }
  // Without a usable display part the string starts directly with max-cll and has no leading
  // colon.
  if (AHdr.Light)
    params +=
        base::Format("%smax-cll=%u,%u", params.empty() ? "" : ":", AHdr.Light->MaxCLL, AHdr.Light->MaxFALL);
  return params;
}

std::string SvtAv1Hdr10Params(const THdr10Metadata& AHdr) {
  std::string params;
  if (AHdr.Display && AHdr.Display->has_primaries && AHdr.Display->has_luminance) {
    const AVMasteringDisplayMetadata& d = *AHdr.Display;
    params = "mastering-display=";
    const char* names[3] = {"G", "B", "R"};
    for (int i = 0; i < 3; ++i) {
      const int c = kGreenBlueRed[i];
      // Values are written as decimals, e.g. 0.3127 stays "0.3127", not scaled.
      params += base::Format("%s(%.4f,%.4f)", names[i], av_q2d(d.display_primaries[c][0]),
                             av_q2d(d.display_primaries[c][1]));
    }
    params += base::Format("WP(%.4f,%.4f)L(%.4f,%.4f)", av_q2d(d.white_point[0]), av_q2d(d.white_point[1]),
                           av_q2d(d.max_luminance), av_q2d(d.min_luminance));
  }
  if (AHdr.Light)
    params += base::Format("%scontent-light=%u,%u", params.empty() ? "" : ":", AHdr.Light->MaxCLL,
                           AHdr.Light->MaxFALL);
  return params;
}

void CopyHdr10SideData(const THdr10Metadata& AHdr, AVStream* AOut) {
  const auto copy = [AOut](AVPacketSideDataType AType, const void* AData, size_t ASize) {
    if (!AData) return;
    // Nothing is written for a null member or when the side data cannot be allocated.
    if (uint8_t* target = av::av_stream_new_side_data(AOut, AType, ASize)) std::memcpy(target, AData, ASize);
  };
  copy(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, AHdr.Display, sizeof(AVMasteringDisplayMetadata));
  copy(AV_PKT_DATA_CONTENT_LIGHT_LEVEL, AHdr.Light, sizeof(AVContentLightMetadata));
}

}  // namespace engine
