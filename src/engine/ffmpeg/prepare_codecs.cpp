// Preparing a conversion, second half: two-pass logs, opening encoders and decoders, bitstream
// filters, the video filter graph, metadata and chapters, headers and the stream mapping messages.
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/av_error.h"
#include "media/codec.h"
#include "media/ff_logger.h"
#include "media/probe_text.h"

namespace engine {

namespace {

const char* TypeName(const AVStream* AStream) { return media::MediaTypeName(AStream->codecpar->codec_type); }

// Steps of BuildVideoFilters; each failure is the one "Error opening filters" exception.
FFmpegException FilterError(const std::string& AReason) {
  return FFmpegException(AReason.empty() ? "Error opening filters!" : "Error opening filters: " + AReason);
}

// A filter of kind AFilter, named AName, created with AArgs and fed from ALast.
AVFilterContext* AppendFilter(AVFilterGraph* AGraph, AVFilterContext* ALast, const char* AFilter,
                              const char* AName, const std::string& AArgs) {
  AVFilterContext* filter = nullptr;
  // Creation and linking share ret, so the message carries the code of whichever step failed. The
  // link is tried only after a successful creation, and it always joins pad 0 of ALast to pad 0 of
  // the new filter.
  int ret = av::avfilter_graph_create_filter(&filter, av::avfilter_get_by_name(AFilter), AName, AArgs.c_str(),
                                             nullptr, AGraph);
  if (ret < 0 || (ret = av::avfilter_link(ALast, 0, filter, 0)) < 0)
    throw FilterError(media::AVErrorString(ret));
  return filter;
}

// The sink takes only the encoder's pixel format, so the graph converts into it.
AVFilterContext* CreateVideoSink(AVFilterGraph* AGraph, AVPixelFormat AFormat) {
  // The sink is allocated rather than created in one step so that pix_fmts can be set on it before
  // avfilter_init_str initialises it.
  AVFilterContext* sink =
      av::avfilter_graph_alloc_filter(AGraph, av::avfilter_get_by_name("buffersink"), "ffmpeg_output");
  if (!sink) throw FilterError("cannot create the output filter");
  // A one-entry list: sizeof formats is the size of a single AVPixelFormat, which is the byte
  // count av_opt_set_bin receives.
  const AVPixelFormat formats[] = {AFormat};
  int ret = av::av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const uint8_t*>(formats), sizeof formats,
                               AV_OPT_SEARCH_CHILDREN);
  if (ret < 0 || (ret = av::avfilter_init_str(sink, nullptr)) < 0)
    throw FilterError(media::AVErrorString(ret));
  return sink;
}

// The user's filter chain AText between ALast and the sink.
void ParseFilterChain(AVFilterGraph* AGraph, const std::string& AText, AVFilterContext* ALast,
                      AVFilterContext* ASink) {
  AVFilterInOut* outputs = av::avfilter_inout_alloc();
  AVFilterInOut* inputs = av::avfilter_inout_alloc();
  if (!outputs || !inputs) {
    av::avfilter_inout_free(&outputs);
    av::avfilter_inout_free(&inputs);
    throw FilterError("out of memory");
  }
  // The open output of the chain built so far is labelled "in" and the sink's open input "out";
  // the parser joins the user's unlabelled chain ends to them.
  outputs->name = av::av_strdup("in");
  outputs->filter_ctx = ALast;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av::av_strdup("out");
  inputs->filter_ctx = ASink;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  const int ret = av::avfilter_graph_parse_ptr(AGraph, AText.c_str(), &inputs, &outputs, nullptr);
  // Both lists are freed whether parsing succeeded or not, since the parser may leave unused
  // entries in them.
  av::avfilter_inout_free(&outputs);
  av::avfilter_inout_free(&inputs);
  if (ret < 0) throw FilterError(media::AVErrorString(ret));
}

// Appends the file to AText in 64 KiB reads until fread returns 0; returns false only when the
// file cannot be opened.
bool ReadWholeFile(const std::string& APath, std::string& AText) {
  FILE* f = crt::fopen(APath.c_str(), "rb");
  if (!f) return false;
  media::FilePtr guard(f);
  char buffer[65536];
  size_t got;
  while ((got = crt::fread(buffer, 1, sizeof buffer, f)) > 0) AText.append(buffer, got);
  return true;
}

}  // namespace

// Applies only to encoders with a pass flag. The log name is the prefix, a dash and the output
// index, e.g. "ffmpeg2pass-0.log" for output 0 with no prefix set. With both flags the pass-1
// branch is taken and the file is written, not read.
void TCustomFFmpeg::SetupTwoPass(TAVOutputStream& AOst, int AOutputIndex) {
  AVCodecContext* enc = AOst.enc.get();
  if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  std::string name = base::Format(
      "%s-%d.log", Fpass_logfilename_prefix.empty() ? "ffmpeg2pass" : Fpass_logfilename_prefix.c_str(),
      AOutputIndex);
  if (name.size() > 1023) name.resize(1023);
  if (enc->flags & AV_CODEC_FLAG_PASS1) {
    AOst.logfile.reset(crt::fopen(name.c_str(), "wb"));
    if (!AOst.logfile)
      throw FFmpegException(base::Format("Cannot write log file %s for pass-1 encoding", name.c_str()));
  } else {
    if (!ReadWholeFile(name, AOst.stats_in))
      throw FFmpegException(
          base::Format("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name.c_str()));
    // The encoder reads its statistics through a pointer into AOst.stats_in, so that string must
    // stay unchanged for as long as the encoder uses it.
    enc->stats_in = AOst.stats_in.data();
  }
}

namespace {
// The encoder's stream-level side data (its buffer size and rates, above all) goes onto the output
// stream: the MPEG muxers size their buffers from it, which disc players depend on.
void CopyCodedSideData(const AVCodecContext& AEnc, AVStream& ASt) {
  for (int i = 0; i < AEnc.nb_coded_side_data; ++i) {
    const AVPacketSideData& sd = AEnc.coded_side_data[i];
    uint8_t* copy = av::av_stream_new_side_data(&ASt, sd.type, sd.size);
    if (!copy) throw FFmpegException("av_stream_new_side_data fail");
    std::memcpy(copy, sd.data, sd.size);
  }
}
}  // namespace

// Stream-copy outputs only get their bitstream filters. For encoded ones the order matters: the
// subtitle header goes in before the encoder opens, and the stream's parameters and side data are
// taken from the opened encoder. pkt_tb is set to the encoder's time base before
// InitBitstreamFilters, which uses it as the first filter's input time base.
void TCustomFFmpeg::OpenEncoders() {
  for (auto& ostPtr : Fost_table) {
    TAVOutputStream& ost = *ostPtr;
    if (!ost.encoding_needed) {
      InitBitstreamFilters(ost);
      continue;
    }
    AVCodecContext* enc = ost.enc.get();
    if (!ost.encoder) {
      const std::string msg = base::Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                                           enc->codec_id, ost.file_index, ost.index, TypeName(ost.st));
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(msg);
    }
    ost.codec_id = enc->codec_id;
    if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE) TakeSubtitleHeader(ost);
    // Reports the options the encoder did not take.
    const int opened = media::OpenCodec(enc, ost.encoder, &ost.enc_opts, this);
    if (opened < 0) {
      LogMsg(media::TLogLevel::llError, ost.encoder->name + std::string(": ") + media::AVErrorString(opened));
      const std::string msg = base::Format(
          "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect parameters such as "
          "bit_rate, "
          "rate, width or height. Please check error log message to find out more detail information.",
          ost.file_index, ost.index, TypeName(ost.st));
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(ost.hardware ? msg + HardwareSwitchHint(ost.encoder->name) : msg);
    }
    ost.encoder_opened = true;
    // Copying after the open carries whatever the encoder filled in while opening, such as
    // extradata, into the stream's parameters.
    av::avcodec_parameters_from_context(ost.st->codecpar, enc);
    CopyCodedSideData(*enc, *ost.st);
    ost.st->time_base = enc->time_base;
    ost.pkt_tb = enc->time_base;
    Fextra_size += enc->extradata_size;
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      ost.st->avg_frame_rate = enc->framerate;
      ost.st->r_frame_rate = enc->framerate;
    } else if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
      // The FIFO is made for the encoder's sample format and channel count, with room for 1024
      // samples to begin with; a failure of either allocation throws.
      ost.fifo.reset(av::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024));
      ost.audio_frame.reset(av::av_frame_alloc());
      if (!ost.fifo || !ost.audio_frame) throw FFmpegException("av_fifo_alloc fail");
    }
    InitBitstreamFilters(ost);
  }
}

// A subtitle encoder needs a time base, and a text subtitle encoder starts from the styles its decoder read
// (the ASS header every text decoder makes); mov_text and webvtt refuse to open without them.
void TCustomFFmpeg::TakeSubtitleHeader(TAVOutputStream& AOst) {
  // The source decoder is opened here, ahead of OpenDecoders, because its subtitle header exists
  // only once it is open; OpenDecoder returns at once when called again later.
  TAVInputStream& ist = *Fist_table[AOst.source_index];
  AVCodecContext* enc = AOst.enc.get();
  // A missing or non-positive time base falls back to AV_TIME_BASE_Q, one microsecond per tick.
  if (enc->time_base.num <= 0 || enc->time_base.den <= 0)
    enc->time_base = AV_TIME_BASE_Q;          // as the times written
  ist.dec->pkt_timebase = ist.st->time_base;  // the decoder takes each line's duration from its packet
  OpenDecoder(ist);
  const AVCodecContext* dec = ist.dec.get();
  if (!dec->subtitle_header || dec->subtitle_header_size <= 0 || enc->subtitle_header) return;
  // One extra zeroed byte after the copy leaves the header ending in a zero byte.
  enc->subtitle_header =
      static_cast<uint8_t*>(av::av_mallocz(static_cast<size_t>(dec->subtitle_header_size) + 1));
  if (!enc->subtitle_header) throw FFmpegException("Out of memory");
  std::memcpy(enc->subtitle_header, dec->subtitle_header, static_cast<size_t>(dec->subtitle_header_size));
  enc->subtitle_header_size = dec->subtitle_header_size;
}

void TCustomFFmpeg::InitBitstreamFilters(TAVOutputStream& AOst) {
  const AVCodecParameters* par = AOst.st->codecpar;
  // The filters form a chain: the first takes the stream's parameters and pkt_tb, and each later
  // one takes the output parameters and time base of the one before.
  AVRational tb = AOst.pkt_tb;
  for (const TBitstreamFilterSpec& spec : AOst.bsf_specs) {
    const std::string& name = spec.Name;
    const AVBitStreamFilter* filter = av::av_bsf_get_by_name(name.c_str());
    if (!filter) throw FFmpegException(base::Format("Unknown bitstream filter %s", name.c_str()));
    AVBSFContext* ctx = nullptr;
    if (av::av_bsf_alloc(filter, &ctx) < 0) throw FFmpegException("Out of memory");
    media::BsfPtr bsf(ctx);
    av::avcodec_parameters_copy(ctx->par_in, par);
    ctx->time_base_in = tb;
    // Arguments as "key=value" pairs separated by ':'.
    for (const std::string& pair : base::Split(spec.Args, ':')) {
      // E.g. "a=1:b" sets a to 1 and warns about "b". Empty pieces are skipped, and an option the
      // filter rejects is only a warning.
      const size_t eq = pair.find('=');
      if (pair.empty()) continue;
      if (eq == std::string::npos || av::av_opt_set(ctx, pair.substr(0, eq).c_str(),
                                                    pair.substr(eq + 1).c_str(), AV_OPT_SEARCH_CHILDREN) < 0)
        LogMsg(media::TLogLevel::llWarning,
               base::Format("Bitstream filter %s ignores '%s'", name.c_str(), pair.c_str()));
    }
    const int ret = av::av_bsf_init(ctx);
    // A failed init names the encoder in the error, or "copy" for a stream without one.
    if (ret < 0)
      throw FFmpegException(base::Format("%s failed for stream %d, codec %s: %s", name.c_str(), AOst.index,
                                         AOst.encoder ? AOst.encoder->name : "copy",
                                         media::AVErrorString(ret).c_str()));
    par = ctx->par_out;
    tb = ctx->time_base_out;
    AOst.bsfs.push_back(std::move(bsf));
  }
  // The stream's codecpar is replaced by the last filter's output parameters only when at least
  // one filter exists.
  if (!AOst.bsfs.empty()) av::avcodec_parameters_copy(AOst.st->codecpar, par);
}

void TCustomFFmpeg::OpenDecoders() {
  for (auto& ist : Fist_table)
    if (ist->decoding_needed) OpenDecoder(*ist);
}

void TCustomFFmpeg::OpenDecoder(TAVInputStream& ist) {
  {
    // ist.frame serves as the open marker: it is set only after a successful open, so calls from
    // both TakeSubtitleHeader and OpenDecoders open each decoder once.
    if (ist.frame) return;  // already open
    // A decoder chosen in advance wins; otherwise one is looked up by the stream's codec id, with
    // options from the input file's dec_opts for this stream's index.
    const AVCodec* codec = ist.decoder ? ist.decoder : av::avcodec_find_decoder(ist.dec->codec_id);
    if (!codec) {
      const std::string msg = base::Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                                           ist.dec->codec_id, ist.file_index, ist.index, TypeName(ist.st));
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(msg);
    }
    const int opened =
        media::OpenCodec(ist.dec.get(), codec, &Finput_files[ist.file_index]->dec_opts[ist.index], this);
    if (opened < 0) {
      const std::string msg = base::Format("Error while opening decoder for input stream #%d.%d (%s)",
                                           ist.file_index, ist.index, TypeName(ist.st));
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(msg);
    }
    ist.frame.reset(av::av_frame_alloc());
    if (!ist.frame) throw FFmpegException("av_mallocz fail");
  }
}

// The chain runs buffer source, optional yadif, optional crop, optional scale, the user's chain
// and the sink. Frames enter with microsecond timestamps, matching OutputVideoFrame. E.g. a
// 1920x1080 decoder with square pixels gives a source with video_size=1920x1080,
// time_base=1/1000000 and pixel_aspect=1/1.
void TCustomFFmpeg::BuildVideoFilters(TAVOutputStream& AOst, TAVInputStream& AIst) {
  AVCodecContext* enc = AOst.enc.get();
  const AVCodecContext* dec = AIst.dec.get();
  AOst.graph.reset(av::avfilter_graph_alloc());
  AVFilterGraph* graph = AOst.graph.get();
  if (!graph) throw FilterError("out of memory");
  // A zero numerator means the aspect is unknown, so square pixels are assumed.
  const AVRational sar = dec->sample_aspect_ratio.num ? dec->sample_aspect_ratio : AVRational{1, 1};
  const std::string srcArgs =
      base::Format("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", dec->width, dec->height,
                   dec->pix_fmt, AV_TIME_BASE, sar.num, sar.den);
  int ret = av::avfilter_graph_create_filter(&AOst.buffersrc, av::avfilter_get_by_name("buffer"), "src",
                                             srcArgs.c_str(), nullptr, graph);
  if (ret < 0) throw FilterError(media::AVErrorString(ret));
  AVFilterContext* last = AOst.buffersrc;
  // Deinterlacing comes before cropping and scaling, which would mix the fields.
  if (Fdo_deinterlace) last = AppendFilter(graph, last, "yadif", "deinterlace", "mode=send_frame:deint=all");
  // E.g. a width of 720 with leftBand 8 and rightBand 8 crops to 704, starting at x=8.
  const int croppedWidth = dec->width - (AOst.leftBand + AOst.rightBand);
  const int croppedHeight = dec->height - (AOst.topBand + AOst.bottomBand);
  if (AOst.video_crop)
    last = AppendFilter(
        graph, last, "crop", "crop",
        base::Format("w=%d:h=%d:x=%d:y=%d", croppedWidth, croppedHeight, AOst.leftBand, AOst.topBand));
  const int flags = ScalerFlags();
  // A scaler is added only when the size after cropping differs from the encoder's size, and it
  // scales straight to that size.
  if (croppedWidth != enc->width || croppedHeight != enc->height)
    last = AppendFilter(graph, last, "scale", "scale",
                        base::Format("w=%d:h=%d:flags=0x%X", enc->width, enc->height, flags));
  // The same scaler flags go to the scalers the graph inserts by itself, such as a format
  // conversion into the sink's pixel format.
  graph->scale_sws_opts = av::av_strdup(base::Format("flags=0x%X", flags).c_str());

  AOst.buffersink = CreateVideoSink(graph, enc->pix_fmt);
  const std::string& vfilters = Foutput_files[AOst.file_index]->streams[AOst.index]->vfilters;
  ParseFilterChain(graph, vfilters.empty() ? "null" : vfilters, last,
                   AOst.buffersink);  // "null": deinterlacing alone
  // Hardware devices are handed to the filters before the graph is configured.
  GiveFiltersHardwareDevice(AOst);
  if ((ret = av::avfilter_graph_config(graph, nullptr)) < 0) throw FilterError(media::AVErrorString(ret));
  // The encoder's size is read back from the configured sink, so a scale in the user's chain
  // decides the encoded size. A hardware frames context at the sink gets its own reference for the
  // encoder.
  enc->width = av::av_buffersink_get_w(AOst.buffersink);
  enc->height = av::av_buffersink_get_h(AOst.buffersink);
  if (AVBufferRef* frames = av::av_buffersink_get_hw_frames_ctx(AOst.buffersink))
    enc->hw_frames_ctx = av::av_buffer_ref(frames);
  AOst.filtered.reset(av::av_frame_alloc());
}

// The source's tags (title, artist, album, track, ...) under the record's own. Ogg keeps tags only in its
// streams' comment headers, so there they go onto the sound streams as well.
void TCustomFFmpeg::CopyGlobalTags(TOutputFileEntry& AEntry, const AVFormatContext* AInput) {
  AVFormatContext* oc = AEntry.ctx;
  // AV_DICT_DONT_OVERWRITE keeps every tag the output already has, so only the tags it lacks come
  // from AInput.
  av::av_dict_copy(&oc->metadata, AInput->metadata, AV_DICT_DONT_OVERWRITE);
  if (std::strcmp(oc->oformat->name, "ogg") != 0 && std::strcmp(oc->oformat->name, "opus") != 0) return;
  // For ogg and opus outputs, each audio stream gets the merged file tags it does not already
  // carry.
  for (unsigned s = 0; s < oc->nb_streams; ++s)
    if (oc->streams[s]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      av::av_dict_copy(&oc->streams[s]->metadata, oc->metadata, AV_DICT_DONT_OVERWRITE);
}

// Explicit metadata maps run first. Since copies never overwrite, they win over the tags later
// taken from input 0. Each map's file indexes are checked, and an out-of-range one ends the
// preparation. In join mode only the first output receives tags and chapters.
void TCustomFFmpeg::CopyMetadataAndChapters() {
  for (const TAVMetaDataMap& map : Fmeta_data_maps) {
    if (map.out_file < 0 || map.out_file >= nb_output_files()) {
      const std::string msg = base::Format("Invalid output file index %d map_meta_data(%d,%d)", map.out_file,
                                           map.out_file, map.in_file);
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(msg);
    }
    if (map.in_file < 0 || map.in_file >= nb_input_files()) {
      const std::string msg = base::Format("Invalid input file index %d map_meta_data(%d,%d)", map.in_file,
                                           map.out_file, map.in_file);
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(msg);
    }
    av::av_dict_copy(&Foutput_files[map.out_file]->ctx->metadata, Finput_files[map.in_file]->ctx->metadata,
                     AV_DICT_DONT_OVERWRITE);
  }
  const int outputs = FJoinMode ? std::min(1, nb_output_files()) : nb_output_files();
  for (int o = 0; o < outputs && nb_input_files() > 0; ++o)
    if (Foutput_files[o]->all_streams) CopyGlobalTags(*Foutput_files[o], Finput_files[0]->ctx);
  for (int i = 0; i < nb_input_files(); ++i) {
    const AVFormatContext* ic = Finput_files[i]->ctx;
    for (int o = 0; o < outputs; ++o) {
      AVFormatContext* oc = Foutput_files[o]->ctx;
      for (unsigned c = 0; c < ic->nb_chapters; ++c) {
        const AVChapter* in = ic->chapters[c];
        // offset is where the output starts on the chapter's time line. E.g. a start time of 10 s,
        // ts_offset 0 and a chapter time base of 1/1000 give offset 10000, so a chapter from 5000
        // to 20000 becomes 0 to 10000.
        const int64_t offset =
            av::av_rescale_q(Fstart_time - Finput_files[i]->ts_offset, AV_TIME_BASE_Q, in->time_base);
        const int64_t limit = Frecording_time == INT64_MAX
                                  ? INT64_MAX
                                  : av::av_rescale_q(Frecording_time, AV_TIME_BASE_Q, in->time_base);
        // Chapters ending before the start are dropped. With a recording time of 30 s (limit
        // 30000), the loop stops at the first chapter starting after 40000, taking the chapters as
        // ordered by start.
        if (in->end < offset) continue;
        if (limit != INT64_MAX && in->start > limit + offset) break;
        auto* out = static_cast<AVChapter*>(av::av_mallocz(sizeof(AVChapter)));
        if (!out) throw FFmpegException("av_mallocz fail");
        out->id = in->id;
        out->time_base = in->time_base;
        out->start = std::max<int64_t>(0, in->start - offset);
        out->end = std::min(limit, in->end - offset);
        av::av_dict_copy(&out->metadata, in->metadata, 0);
        // The chapter array grows by one. If that fails, the new chapter and its tags are freed
        // and the array stays as it was.
        auto* grown = static_cast<AVChapter**>(
            av::av_realloc(oc->chapters, sizeof(AVChapter*) * (oc->nb_chapters + 1)));
        if (!grown) {
          av::av_dict_free(&out->metadata);
          av::av_free(out);
          throw FFmpegException("av_realloc fail");
        }
        oc->chapters = grown;
        oc->chapters[oc->nb_chapters++] = out;
      }
    }
  }
}

// Writes one header per output, or just the first in join mode, marking header_written and warning
// about mux options the muxer did not use. When there is at least one output and each is rtp, an
// SDP description of all of them, up to 2048 bytes, is logged.
void TCustomFFmpeg::WriteHeaders() {
  const int outputs = FJoinMode ? std::min(1, nb_output_files()) : nb_output_files();
  bool allRtp = outputs > 0;
  for (int j = 0; j < outputs; ++j) {
    TOutputFileEntry& entry = *Foutput_files[j];
    const int ret = av::avformat_write_header(entry.ctx, &entry.mux_opts);
    if (ret < 0) {
      LogMsg(media::TLogLevel::llError, entry.FileName + ": " + media::AVErrorString(ret));
      const std::string msg =
          base::Format("Could not write header for output file #%d (incorrect codec parameters ?)", j);
      LogMsg(media::TLogLevel::llError, msg);
      throw FFmpegException(msg);
    }
    entry.header_written = true;
    media::WarnUnusedOptions(entry.mux_opts, entry.ctx->oformat->name, this);
    allRtp = allRtp && std::string(entry.ctx->oformat->name) == "rtp";
  }
  if (allRtp) {
    std::vector<AVFormatContext*> contexts;
    for (int j = 0; j < outputs; ++j) contexts.push_back(Foutput_files[j]->ctx);
    char sdp[2048] = {};
    av::av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
    LogMsg(media::TLogLevel::llInfo, std::string("SDP:\n") + sdp);
  }
}

// Dumps each output's format. Then, unless Fverbose is negative, it logs one line per output
// stream, such as "  Stream #0.1 -> #0.0 (audio)", showing the output file as 0 in join mode and
// adding a sync note when the sync input differs from the source.
void TCustomFFmpeg::LogStreamMapping() {
  const int outputs = FJoinMode ? std::min(1, nb_output_files()) : nb_output_files();
  for (int j = 0; j < outputs; ++j)
    av::av_dump_format(Foutput_files[j]->ctx, j, Foutput_files[j]->FileName.c_str(), 1);
  if (Fverbose < 0) return;
  LogMsg(media::TLogLevel::llVerbose, "Stream mapping:");
  for (const auto& ost : Fost_table) {
    const TAVInputStream& ist = *Fist_table[ost->source_index];
    std::string line = base::Format("  Stream #%d.%d -> #%d.%d (%s)", ist.file_index, ist.index,
                                    FJoinMode ? 0 : ost->file_index, ost->index, TypeName(ost->st));
    if (ost->sync_ist != ost->source_index) {
      const TAVInputStream& sync = *Fist_table[ost->sync_ist];
      line += base::Format(" [sync #%d.%d (%s)]", sync.file_index, sync.index, TypeName(sync.st));
    }
    LogMsg(media::TLogLevel::llVerbose, line);
  }
}

}  // namespace engine
