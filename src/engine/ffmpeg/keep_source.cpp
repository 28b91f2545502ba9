// What a re-encoded video stream keeps of its source (source_colour.h says how the libraries carry it),
// and how much libx265 itself prints.
#include <cstring>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/source_colour.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/ff_logger.h"

namespace engine {

namespace {
// An encoder parameter list ("x265-params") with more entries appended: the value already set (by the
// record's ExtOptions) first, so an explicit setting there is not overridden by the metadata.
void AppendParams(AVCodecContext* AEnc, AVDictionary** AOpenOptions, const char* AName,
                  const std::string& AParams) {
  if (AParams.empty() || !AEnc->priv_data) return;
  std::string value = AParams;
  if (const AVDictionaryEntry* queued = av::av_dict_get(*AOpenOptions, AName, nullptr, 0)) {
    value = std::string(queued->value) + ":" + AParams;
  } else {
    uint8_t* current = nullptr;
    if (av::av_opt_get(AEnc->priv_data, AName, 0, &current) >= 0 && current && *current)
      value = std::string(reinterpret_cast<char*>(current)) + ":" + AParams;
    av::av_free(current);
  }
  av::av_dict_set(AOpenOptions, AName, value.c_str(), 0);
}
// x265 prints its own lines to standard error, past the log bridge: its level follows the bridge's.
const char* X265LogLevel(media::TLogLevel ALevel) {
  switch (ALevel) {
    case media::TLogLevel::llQuiet:
    case media::TLogLevel::llPanic:
    case media::TLogLevel::llFatal:
      return "none";
    case media::TLogLevel::llError:
      return "error";
    case media::TLogLevel::llWarning:
      return "warning";
    case media::TLogLevel::llInfo:
    case media::TLogLevel::llVerbose:
      return "info";
    case media::TLogLevel::llDebug:
      return "debug";
  }
  return "warning";
}
}  // namespace

void TCustomFFmpeg::MatchEncoderLogLevel(TAVOutputStream& AOst) {
  AVCodecContext* enc = AOst.enc.get();
  if (!AOst.encoder || std::strcmp(AOst.encoder->name, "libx265") != 0 || !enc->priv_data) return;
  // A level the record's own options set stays.
  if (const AVDictionaryEntry* queued = av::av_dict_get(AOst.enc_opts, "x265-params", nullptr, 0))
    if (std::strstr(queued->value, "log-level") != nullptr) return;
  AppendParams(enc, &AOst.enc_opts, "x265-params",
               std::string("log-level=") + X265LogLevel(media::FFLogger().LogLevel()));
}

void TCustomFFmpeg::KeepSourcePicture(TAVOutputStream& AOst, const TAVInputStream& AIst) {
  AVCodecContext* enc = AOst.enc.get();
  const AVCodecContext* dec = AIst.dec.get();
  if (AOst.keep_high_bit_depth) {
    const AVPixelFormat deep = HighDepthFormat(AOst.encoder, dec->pix_fmt);
    if (deep != AV_PIX_FMT_NONE) {
      enc->pix_fmt = deep;
    } else if (PixelDepth(dec->pix_fmt) > 8) {
      LogMsg(media::TLogLevel::llWarning,
             base::Format("Encoder '%s' has no 10-bit format; the %d-bit source is encoded in 8 bits",
                          AOst.encoder ? AOst.encoder->name : "?", PixelDepth(dec->pix_fmt)));
    }
  }
  CarryColourDescription(enc, dec);
  const THdr10Metadata hdr = StreamHdr10(AIst.st);
  if (!hdr.Any() || !AOst.encoder) return;
  // Static HDR metadata only means something on a PQ or HLG picture that stays deeper than 8 bits.
  if (PixelDepth(enc->pix_fmt) <= 8) return;
  CopyHdr10SideData(hdr, AOst.st);
  if (std::strcmp(AOst.encoder->name, "libx265") == 0)
    AppendParams(enc, &AOst.enc_opts, "x265-params", X265Hdr10Params(hdr));
  else if (std::strcmp(AOst.encoder->name, "libsvtav1") == 0)
    AppendParams(enc, &AOst.enc_opts, "svtav1-params", SvtAv1Hdr10Params(hdr));
}

}  // namespace engine
