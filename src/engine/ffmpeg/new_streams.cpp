/*
 * Creates output video, audio and subtitle streams from the pending per-kind options held on
 * TCustomFFmpeg. NewStreamCommon adds the library stream and its setup record and hands over the
 * pending bitstream filters; the video and audio paths then either mark stream copy or build an
 * encoder context through NewEncoderContext, which picks an encoder the container can carry, and
 * fit frame rate, pixel, sample and channel settings to what the encoder lists. After each stream
 * the pending codec name, copy flag and language of that kind are cleared, so the next stream of
 * the kind starts fresh.
 */
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/text.h"
#include "engine/ffmpeg/container_codecs.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "media/ff_logger.h"

namespace engine {

namespace {

// Without created options or a context of this kind the level is FF_COMPLIANCE_NORMAL.
int Strictness(const TFFOptions& AOptions, AVMediaType AType) {
  const AVCodecContext* ctx = AOptions.Created() ? AOptions.CodecContext(AType) : nullptr;
  return ctx ? ctx->strict_std_compliance : FF_COMPLIANCE_NORMAL;
}

// "start,end,q/start,end,q...": q > 0 is a fixed quantizer, q <= 0 a quality factor of -q %.
void ParseRcOverride(AVCodecContext* AEnc, const std::string& AText) {
  // An empty text leaves rc_override untouched.
  if (AText.empty()) return;
  const std::vector<std::string> entries = base::Split(AText, '/');
  auto* overrides = static_cast<RcOverride*>(av::av_mallocz(sizeof(RcOverride) * entries.size()));
  if (!overrides) throw FFmpegException("Out of memory");
  AEnc->rc_override = overrides;
  AEnc->rc_override_count = static_cast<int>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<std::string> fields = base::Split(entries[i], ',');
    if (fields.size() != 3) throw FFmpegException("error parsing rc_override");
    // Example: "0,100,5/200,300,-80" gives frames 0 to 100 at quantizer 5 with factor 1.0, and
    // frames 200 to 300 at quantizer 0 with quality factor 0.8.
    const int q = std::atoi(fields[2].c_str());
    overrides[i].start_frame = std::atoi(fields[0].c_str());
    overrides[i].end_frame = std::atoi(fields[1].c_str());
    overrides[i].qscale = q > 0 ? q : 0;
    overrides[i].quality_factor = q > 0 ? 1.0f : -q / 100.0f;
  }
}

uint16_t* CopyMatrix(const std::vector<uint16_t>& AMatrix) {
  // A list that isn't exactly 64 entries, an empty one included, leaves the context's field null,
  // as does a failed allocation.
  if (AMatrix.size() != 64) return nullptr;
  auto* matrix = static_cast<uint16_t*>(av::av_mallocz(64 * sizeof(uint16_t)));
  if (matrix) std::memcpy(matrix, AMatrix.data(), 64 * sizeof(uint16_t));
  return matrix;
}

bool Lists(const AVPixelFormat* AList, AVPixelFormat AFormat) {
  // A null list, or one that reaches AV_PIX_FMT_NONE without a match, gives false; the
  // sample-format overload below works the same way.
  for (; AList && *AList != AV_PIX_FMT_NONE; ++AList)
    if (*AList == AFormat) return true;
  return false;
}

bool Lists(const AVSampleFormat* AList, AVSampleFormat AFormat) {
  for (; AList && *AList != AV_SAMPLE_FMT_NONE; ++AList)
    if (*AList == AFormat) return true;
  return false;
}

// The sample aspect ratio that gives the display aspect asked for, at most 255/255.
AVRational SampleAspect(float AAspect, int AWidth, int AHeight) {
  // A non-positive aspect gives 0/1. Example: 16/9 at 720x576 gives 1.7778 * 576 / 720 = 1.4222,
  // which av_d2q turns into 64/45; with no size, 4/3 gives 4/3 * 3/4 = 1, that is 1/1.
  if (AAspect <= 0) return {0, 1};
  const double sar = AWidth && AHeight ? AAspect * AHeight / AWidth : AAspect * 3.0 / 4.0;
  return av::av_d2q(sar, 255);
}

// Finds the encoder for a new stream: the pending name (through the table of present equivalents), else
// the container's guess for the file name. A codec the container cannot carry becomes its usual one.
const AVCodec* ChooseEncoder(AVFormatContext* AOc, AVMediaType AType, const std::string& APresentName,
                             AVCodecID AId, const std::function<void(const std::string&)>& ALog) {
  AVCodecID id = AId;
  // With no name the codec is guessed from the container and file name; with a name, AId from the
  // lookup is the one checked.
  if (APresentName.empty()) id = av::av_guess_codec(AOc->oformat, nullptr, AOc->url, nullptr, AType);
  if (id != AV_CODEC_ID_NONE && !ContainerAccepts(AOc->oformat, id)) {
    const AVCodecID usual = UsualCodec(AOc->oformat, AType);
    ALog(base::Format("Codec '%s' cannot be stored in '%s'; using '%s' instead", av::avcodec_get_name(id),
                      AOc->oformat->name, av::avcodec_get_name(usual)));
    // The replacement is logged even when the container has no usual codec; then null is returned.
    return usual == AV_CODEC_ID_NONE ? nullptr : av::avcodec_find_encoder(usual);
  }
  // A named encoder the container accepts is found by its name, so a specific implementation of
  // that codec is kept.
  if (!APresentName.empty()) return av::avcodec_find_encoder_by_name(APresentName.c_str());
  return id == AV_CODEC_ID_NONE ? nullptr : av::avcodec_find_encoder(id);
}

// The layout asked for (or the usual one of the channel count); an encoder with fixed layouts (AMR is mono
// only) gets the nearest one it supports. The caller uninitialises ALayout.
void ChooseChannelLayout(const AVCodec* ACodec, uint64_t AMask, int AChannels, AVChannelLayout& ALayout,
                         const std::function<void(const std::string&)>& ALog) {
  // Example: mask 0x3 (two bits) with 2 channels is used as given; the same mask with 6 channels
  // falls back to the default 6-channel layout, and 0 or fewer channels give the stereo default.
  if (AMask && std::popcount(AMask) == AChannels) {
    ALayout.order = AV_CHANNEL_ORDER_NATIVE;
    ALayout.nb_channels = AChannels;
    ALayout.u.mask = AMask;
  } else {
    av::av_channel_layout_default(&ALayout, AChannels > 0 ? AChannels : 2);
  }
  if (!ACodec || !ACodec->ch_layouts) return;
  const AVChannelLayout* chosen = nullptr;
  // Preference: an identical layout, then the first with the same channel count, then the
  // encoder's first layout with a warning; the list ends at an entry with zero channels.
  for (const AVChannelLayout* l = ACodec->ch_layouts; l->nb_channels; ++l)
    if (av::av_channel_layout_compare(l, &ALayout) == 0) chosen = l;
  for (const AVChannelLayout* l = ACodec->ch_layouts; !chosen && l->nb_channels; ++l)
    if (l->nb_channels == ALayout.nb_channels) chosen = l;
  if (!chosen) {
    chosen = ACodec->ch_layouts;
    ALog(base::Format("Encoder '%s' does not support %d channels; using %d", ACodec->name,
                      ALayout.nb_channels, chosen->nb_channels));
  }
  av::av_channel_layout_copy(&ALayout, chosen);
}

// The rate asked for, or the encoder's nearest supported one.
int ChooseSampleRate(const AVCodec* ACodec, int ARate, const std::function<void(const std::string&)>& ALog) {
  if (!ACodec || !ACodec->supported_samplerates) return ARate;
  // Nearest by absolute difference, with ties keeping the earlier entry; the list ends at 0.
  // Example: an encoder listing only 8000 turns 44100 into 8000 and logs it.
  int best = ACodec->supported_samplerates[0];
  for (const int* r = ACodec->supported_samplerates; *r; ++r)
    if (std::abs(*r - ARate) < std::abs(best - ARate)) best = *r;
  // The warning's old wording (no comma) is kept on purpose: it is the text users have always seen.
  if (best != ARate)
    ALog(base::Format("Requested sampling rate unsupported using closest supported (%d)", best));
  return best;
}

// The pending language of a stream kind goes to the stream made, and only to that one.
void TakeLanguage(AVStream* ASt, std::string& ALanguage) {
  // Cleared after use, so a later stream of the same kind does not inherit the language.
  if (ALanguage.empty()) return;
  av::av_dict_set(&ASt->metadata, "language", ALanguage.c_str(), 0);
  ALanguage.clear();
}

}  // namespace

TOutputStreamSetup& TCustomFFmpeg::NewStreamCommon(AVFormatContext* AOc, int AFileIndex, AVMediaType AType) {
  const int streamCount = static_cast<int>(AOc->nb_streams);
  // Checked before the stream is made, so streamCount stays below kMaxStreams when it indexes
  // Fstreamid_map.
  if (streamCount >= kMaxStreams) throw FFmpegException("Could not alloc stream");
  AVStream* st = av::avformat_new_stream(AOc, nullptr);
  if (!st) throw FFmpegException("Could not alloc stream");
  // A zero entry keeps the id the library gave.
  if (Fstreamid_map[streamCount]) st->id = Fstreamid_map[streamCount];
  st->codecpar->codec_type = AType;
  auto setup = std::make_unique<TOutputStreamSetup>();
  setup->st = st;
  std::vector<TBitstreamFilterSpec>& chain = AType == AVMEDIA_TYPE_VIDEO   ? Fvideo_bitstream_filters
                                             : AType == AVMEDIA_TYPE_AUDIO ? Faudio_bitstream_filters
                                                                           : Fsubtitle_bitstream_filters;
  // Moved, then cleared: a moved-from vector's contents are unspecified, and the next stream of
  // this kind must start with no filters.
  setup->bsfs = std::move(chain);
  chain.clear();
  TOutputFileEntry& entry = *Foutput_files[AFileIndex];
  entry.streams.push_back(std::move(setup));
  // The returned reference lives in entry.streams, which owns the setup.
  return *entry.streams.back();
}

// What every encoded picture or sound stream starts from: the encoder (ASetup.encoder, possibly none) and
// its context with the recorded codec options, tag and thread count.
media::CodecContextPtr TCustomFFmpeg::NewEncoderContext(TOutputStreamSetup& ASetup, AVFormatContext* AOc,
                                                        AVMediaType AType, const std::string& APendingName,
                                                        uint32_t AAskedTag) {
  // An empty pending name stays empty, so ChooseEncoder guesses the codec from the container.
  const std::string name = APendingName.empty() ? std::string() : PresentEncoderName(APendingName);
  const AVCodecID id = LookupCodec(name, AType, true, Strictness(FOptions, AType));
  const AVCodec* codec = ChooseEncoder(
      AOc, AType, name, id, [this](const std::string& m) { LogMsg(media::TLogLevel::llWarning, m); });
  ASetup.encoder = codec;
  // The codec may be null; the context is still allocated, and codec_id below falls back to the
  // looked-up id.
  media::CodecContextPtr enc(av::avcodec_alloc_context3(codec));
  if (!enc) throw FFmpegException("avcodec_alloc_context3 failed");
  enc->codec_type = AType;
  enc->codec_id = codec ? codec->id : id;
  ApplyCodecOptions(enc.get(), AType, AV_OPT_FLAG_ENCODING_PARAM, &ASetup.enc_opts);
  // A zero tag leaves whatever the codec options set.
  if (AAskedTag) enc->codec_tag = AAskedTag;
  enc->thread_count = Fthread_count;
  return enc;
}

void TCustomFFmpeg::NewVideoStream(AVFormatContext* AOc, int AFileIndex) {
  TOutputStreamSetup& setup = NewStreamCommon(AOc, AFileIndex, AVMEDIA_TYPE_VIDEO);
  AVStream* st = setup.st;
  if (Fvideo_codec_tag) st->codecpar->codec_tag = Fvideo_codec_tag;
  const AVRational sar = SampleAspect(Fframe_aspect_ratio, Fframe_width, Fframe_height);
  st->sample_aspect_ratio = sar;
  // Stream copy skips the encoder, but the per-stream flags below are still recorded.
  if (Fvideo_stream_copy)
    setup.stream_copy = true;
  else
    SetupVideoEncoder(setup, AOc, sar);
  setup.keep_high_bit_depth = Fkeep_high_bit_depth;
  setup.hardware_encoding = Fhardware_encoding;
  setup.video_quality = Fvideo_quality;
  TakeLanguage(st, Fvideo_language);
  // The pending video choices are reset, Fframe_pix_fmt to NONE, so the next video stream starts
  // from defaults.
  Fvideo_disable = false;
  Fvideo_codec_name.clear();
  Fvideo_stream_copy = 0;
  Fframe_pix_fmt = AV_PIX_FMT_NONE;
}

void TCustomFFmpeg::SetupVideoEncoder(TOutputStreamSetup& ASetup, AVFormatContext* AOc, AVRational ASar) {
  media::CodecContextPtr enc =
      NewEncoderContext(ASetup, AOc, AVMEDIA_TYPE_VIDEO, Fvideo_codec_name, Fvideo_codec_tag);
  const AVCodec* codec = ASetup.encoder;
  // Bit 1 forces a global header, 0 follows the container's AVFMT_GLOBALHEADER, bit 2 adds local
  // headers; a value of 2 sets local headers and no global one even when the container asks for
  // one.
  if ((Fvideo_global_header & 1) || (Fvideo_global_header == 0 && (AOc->oformat->flags & AVFMT_GLOBALHEADER)))
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (Fvideo_global_header & 2) enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;

  // An unset rate becomes 25/1; an encoder with a fixed list gets its nearest rate unless forced;
  // the time base is the inverse, so 25/1 gives 1/25.
  AVRational rate = Fframe_rate.num > 0 && Fframe_rate.den > 0 ? Fframe_rate : AVRational{25, 1};
  if (codec && codec->supported_framerates && !Fforce_fps)
    rate = codec->supported_framerates[av::av_find_nearest_q_idx(rate, codec->supported_framerates)];
  enc->framerate = rate;
  enc->time_base = av_inv_q(rate);
  enc->width = Fframe_width;
  enc->height = Fframe_height;
  enc->sample_aspect_ratio = ASar;
  enc->pix_fmt = Fframe_pix_fmt;
  // A format the encoder does not list, including the NONE left when none was asked for, becomes
  // its first listed format.
  if (codec && codec->pix_fmts && !Lists(codec->pix_fmts, enc->pix_fmt)) enc->pix_fmt = codec->pix_fmts[0];
  if (Fintra_only) enc->gop_size = 0;
  SetVideoRateControl(enc.get());
  ASetup.enc = std::move(enc);
  ASetup.vfilters = Fvfilters;
  ASetup.topBand = Fframe_topBand;
  ASetup.bottomBand = Fframe_bottomBand;
  ASetup.leftBand = Fframe_leftBand;
  ASetup.rightBand = Fframe_rightBand;
}

// Quantizer, matrices, rate-control overrides, PSNR and the two-pass flags of a video encoder.
void TCustomFFmpeg::SetVideoRateControl(AVCodecContext* AEnc) {
  // The quantizer is scaled by FF_QP2LAMBDA (118): qscale 4 gives global_quality 472. Same-quality
  // mode sets the flag even with qscale 0, giving global_quality 0.
  if (Fvideo_qscale != 0 || Fsame_quality) {
    AEnc->flags |= AV_CODEC_FLAG_QSCALE;
    AEnc->global_quality = static_cast<int>(FF_QP2LAMBDA * Fvideo_qscale);
  }
  AEnc->intra_matrix = CopyMatrix(Fintra_matrix);
  AEnc->inter_matrix = CopyMatrix(Finter_matrix);
  ParseRcOverride(AEnc, Fvideo_rc_override_string);
  // A zero initial occupancy becomes three quarters of the buffer: 1835008 bits give 1376256.
  if (AEnc->rc_initial_buffer_occupancy == 0)
    AEnc->rc_initial_buffer_occupancy = AEnc->rc_buffer_size * 3 / 4;
  // Precision is stored relative to 8 bits: 8 gives 0, 10 gives 2.
  AEnc->intra_dc_precision = Fintra_dc_precision - 8;
  if (Fdo_psnr) AEnc->flags |= AV_CODEC_FLAG_PSNR;
  // Pass 1 and pass 2 are exclusive here; any other value sets neither flag.
  if (Fdo_pass == 1) AEnc->flags |= AV_CODEC_FLAG_PASS1;
  if (Fdo_pass == 2) AEnc->flags |= AV_CODEC_FLAG_PASS2;
}

void TCustomFFmpeg::NewAudioStream(AVFormatContext* AOc, int AFileIndex) {
  TOutputStreamSetup& setup = NewStreamCommon(AOc, AFileIndex, AVMEDIA_TYPE_AUDIO);
  AVStream* st = setup.st;
  if (Faudio_codec_tag) st->codecpar->codec_tag = Faudio_codec_tag;
  if (Faudio_stream_copy)
    setup.stream_copy = true;
  else
    SetupAudioEncoder(setup, AOc);
  TakeLanguage(st, Faudio_language);
  Faudio_disable = false;
  Faudio_codec_name.clear();
  Faudio_stream_copy = 0;
}

void TCustomFFmpeg::SetupAudioEncoder(TOutputStreamSetup& ASetup, AVFormatContext* AOc) {
  media::CodecContextPtr enc =
      NewEncoderContext(ASetup, AOc, AVMEDIA_TYPE_AUDIO, Faudio_codec_name, Faudio_codec_tag);
  const AVCodec* codec = ASetup.encoder;
  const auto warn = [this](const std::string& m) { LogMsg(media::TLogLevel::llWarning, m); };
  if (AOc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Values of -99999 and below mean no audio quality was asked for.
  if (Faudio_qscale > -99999) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = static_cast<int>(FF_QP2LAMBDA * Faudio_qscale);
  }
  // The temporary layout is copied into the context and uninitialised here, as ChooseChannelLayout
  // leaves to its caller.
  AVChannelLayout layout{};
  ChooseChannelLayout(codec, Fchannel_layout, Faudio_channels, layout, warn);
  av::av_channel_layout_copy(&enc->ch_layout, &layout);
  av::av_channel_layout_uninit(&layout);
  enc->sample_fmt = Faudio_sample_fmt;
  // A sample format the encoder does not list becomes its first listed one.
  if (codec && codec->sample_fmts && !Lists(codec->sample_fmts, enc->sample_fmt))
    enc->sample_fmt = codec->sample_fmts[0];
  enc->sample_rate = ChooseSampleRate(codec, Faudio_sample_rate, warn);
  // One tick per sample: 48000 Hz gives 1/48000.
  enc->time_base = {1, enc->sample_rate};
  ASetup.enc = std::move(enc);
}

void TCustomFFmpeg::NewSubtitleStream(AVFormatContext* AOc, int AFileIndex) {
  TOutputStreamSetup& setup = NewStreamCommon(AOc, AFileIndex, AVMEDIA_TYPE_SUBTITLE);
  AVStream* st = setup.st;
  if (Fsubtitle_codec_tag) st->codecpar->codec_tag = Fsubtitle_codec_tag;
  if (Fsubtitle_stream_copy) {
    setup.stream_copy = true;
  } else {
    // Subtitle encoders are found by name only, with no container check and no equivalence table;
    // an empty name leaves a null encoder and the looked-up id.
    const AVCodecID id = LookupCodec(Fsubtitle_codec_name, AVMEDIA_TYPE_SUBTITLE, true,
                                     Strictness(FOptions, AVMEDIA_TYPE_SUBTITLE));
    const AVCodec* codec = Fsubtitle_codec_name.empty()
                               ? nullptr
                               : av::avcodec_find_encoder_by_name(Fsubtitle_codec_name.c_str());
    setup.encoder = codec;
    media::CodecContextPtr enc(av::avcodec_alloc_context3(codec));
    if (!enc) throw FFmpegException("avcodec_alloc_context3 failed");
    enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
    enc->codec_id = id;
    ApplyCodecOptions(enc.get(), AVMEDIA_TYPE_SUBTITLE, AV_OPT_FLAG_ENCODING_PARAM, &setup.enc_opts);
    if (Fsubtitle_codec_tag) enc->codec_tag = Fsubtitle_codec_tag;
    setup.enc = std::move(enc);
  }
  // The subtitle language and choices are cleared as for the other kinds.
  TakeLanguage(st, Fsubtitle_language);
  Fsubtitle_disable = false;
  Fsubtitle_codec_name.clear();
  Fsubtitle_stream_copy = 0;
}

}  // namespace engine
