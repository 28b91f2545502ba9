#pragma once
// What a re-encoded picture stream keeps of its source: the bit depth (10-bit output for a deeper source
// when asked and the encoder can), the colour description, and the HDR10 static metadata, which the
// libraries carry in different ways (stream side data for the muxers, encoder parameters for x265 and
// SVT-AV1, whose wrappers in this library generation do not read it).
#include <string>

#include "media/av.h"

namespace engine {

// Bits of the deepest component of a pixel format; 0 when unknown.
int PixelDepth(AVPixelFormat AFormat);

// The format a source of ASource is encoded in by AEncoder when high bit depth is kept: the encoder's
// 10-bit 4:2:0 format for a source deeper than 8 bits, AV_PIX_FMT_NONE when nothing changes (an 8-bit
// source, or an encoder without a 10-bit format).
AVPixelFormat HighDepthFormat(const AVCodec* AEncoder, AVPixelFormat ASource);

// Primaries, transfer and matrix of the source onto the encoder where it has none of its own; the range
// only when the conversion keeps it (both formats YUV and neither a full-range "J" format).
void CarryColourDescription(AVCodecContext* AEnc, const AVCodecContext* ADec);

// HDR10 static metadata of a stream (its side data), null members when it has none.
struct THdr10Metadata {
  const AVMasteringDisplayMetadata* Display = nullptr;
  const AVContentLightMetadata* Light = nullptr;
  bool Any() const { return (Display && Display->has_primaries) || Light; }
};
THdr10Metadata StreamHdr10(const AVStream* AStream);

// The metadata as x265 parameters ("master-display=G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min):max-cll=c,f",
// chromaticities in 1/50000, luminance in 1/10000 cd/m2); "" when there is none.
std::string X265Hdr10Params(const THdr10Metadata& AHdr);
// The same as SVT-AV1 parameters ("mastering-display=G(x,y)...L(max,min):content-light=c,f", decimal
// values); "" when there is none.
std::string SvtAv1Hdr10Params(const THdr10Metadata& AHdr);

// Copies the HDR10 side data of the source stream onto the output stream, for the muxers that write it
// (Matroska's colour element, MP4's mdcv and clli boxes).
void CopyHdr10SideData(const THdr10Metadata& AHdr, AVStream* AOut);

}  // namespace engine
