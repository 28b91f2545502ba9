// The graphics card's encoder in place of a software H.264/H.265 encoder (hardware/hw_select.h chooses).
#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/source_colour.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/av_error.h"
#include "media/ff_logger.h"

namespace engine {

namespace {
// What the hardware encoder takes over from the software one's context: the picture and its timing, the
// rate limits and the colour description; never the software encoder's private options.
void CopyGenericSettings(const AVCodecContext& AFrom, AVCodecContext& ATo) {
  ATo.codec_type = AFrom.codec_type;
  ATo.width = AFrom.width;
  ATo.height = AFrom.height;
  ATo.time_base = AFrom.time_base;
  ATo.framerate = AFrom.framerate;
  ATo.sample_aspect_ratio = AFrom.sample_aspect_ratio;
  ATo.gop_size = AFrom.gop_size;
  // B-frames are capped at two: a software setting of 3 becomes 2, while 0 or 1 pass unchanged.
  ATo.max_b_frames = std::min(AFrom.max_b_frames, 2);
  // Only the global-header and closed-GOP flags pass; flags such as QSCALE, PSNR or the pass flags
  // stay with the software context.
  ATo.flags = AFrom.flags & (AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_CLOSED_GOP);
  ATo.bit_rate = AFrom.bit_rate;
  ATo.rc_max_rate = AFrom.rc_max_rate;
  ATo.rc_buffer_size = AFrom.rc_buffer_size;
  ATo.color_primaries = AFrom.color_primaries;
  ATo.color_trc = AFrom.color_trc;
  ATo.colorspace = AFrom.colorspace;
  ATo.color_range = AFrom.color_range;
}
}  // namespace

// Replaces the stream's software context, encoder and filter text; a stream without the opt-in,
// without an encoder or with no hardware rows returns at once and keeps the software encoder. The
// rewritten setup.vfilters only matters for a filter graph built from it afterwards.
void TCustomFFmpeg::UseHardwareEncoder(TAVOutputStream& AOst) {
  TOutputStreamSetup& setup = *Foutput_files[AOst.file_index]->streams[AOst.index];
  if (!setup.hardware_encoding || !AOst.encoder || HardwareEncodersFor(AOst.encoder->name).empty()) return;
  AVCodecContext* soft = AOst.enc.get();
  THardwareSettings settings;
  settings.Width = soft->width;
  settings.Height = soft->height;
  // Any source format deeper than 8 bits selects P010, both in the trial open and in the filter
  // chain built at the end.
  settings.TenBit = PixelDepth(soft->pix_fmt) > 8;
  settings.FrameRateNum = soft->framerate.num;
  settings.FrameRateDen = soft->framerate.den;
  settings.SoftwareQuality = setup.video_quality;
  settings.BitRate = soft->bit_rate;
  const THardwareChoice choice = ChooseHardwareEncoder(AOst.encoder->name, settings, FHardwareProbe);
  // A switch is logged as info, staying on the software encoder as a warning.
  LogMsg(choice.Encoder ? media::TLogLevel::llInfo : media::TLogLevel::llWarning, choice.Why);
  if (!choice.Encoder) return;

  const THardwareApiInfo& api = HardwareApi(choice.Encoder->Api);
  const AVCodec* codec = av::avcodec_find_encoder_by_name(choice.Encoder->Hardware);
  // A null codec gives a null context here and so the exception below.
  media::CodecContextPtr hard(codec ? av::avcodec_alloc_context3(codec) : nullptr);
  if (!hard) throw FFmpegException(base::Format("%s is not available", choice.Encoder->Hardware));
  CopyGenericSettings(*soft, *hard);
  hard->thread_count = soft->thread_count;
  if (choice.Quality >= 0) {
    // The bit rate is cleared so that only the quality level drives rate control.
    hard->bit_rate = 0;
    av::av_opt_set_int(hard.get(), api.QualityOption, choice.Quality, AV_OPT_SEARCH_CHILDREN);
  }
  if (api.Uploads) {
    AVBufferRef* device = nullptr;
    const int ret = av::av_hwdevice_ctx_create(&device, av::av_hwdevice_find_type_by_name(api.DeviceType),
                                               nullptr, nullptr, 0);
    if (ret < 0)
      throw FFmpegException(
          base::Format("%s device did not open: %s", api.Name, media::AVErrorString(ret).c_str()) +
          HardwareSwitchHint(codec->name));
    // Kept on the stream so GiveFiltersHardwareDevice can hand it to the graph's hwupload filters.
    AOst.hw_device.reset(device);
    hard->pix_fmt = choice.Encoder->Api == THardwareApi::haVaapi ? AV_PIX_FMT_VAAPI : AV_PIX_FMT_QSV;
  } else {
    // NVENC takes system-memory frames, so the context gets the same software format the filter
    // chain converts to.
    hard->pix_fmt = settings.TenBit ? AV_PIX_FMT_P010LE : AV_PIX_FMT_NV12;
  }
  // The software encoder's private options (preset, x265-params) mean nothing to the card's encoder.
  av::av_dict_free(&AOst.enc_opts);
  // The software context is released when it is replaced here.
  AOst.enc = std::move(hard);
  AOst.encoder = codec;
  AOst.hardware = true;
  // Uses the settings' depth so the chain's format matches the pix_fmt chosen above.
  setup.vfilters = HardwareFilterChain(choice.Encoder->Api, settings.TenBit, setup.vfilters);
}

// Each hwupload instance that has no device yet gets its own reference to the stream's device;
// streams without a device (NVENC or software encoding) are left alone.
void TCustomFFmpeg::GiveFiltersHardwareDevice(TAVOutputStream& AOst) {
  if (!AOst.hw_device) return;
  AVFilterGraph* graph = AOst.graph.get();
  for (unsigned i = 0; i < graph->nb_filters; ++i) {
    AVFilterContext* filter = graph->filters[i];
    if (std::strcmp(filter->filter->name, "hwupload") == 0 && !filter->hw_device_ctx)
      filter->hw_device_ctx = av::av_buffer_ref(AOst.hw_device.get());
  }
}

}  // namespace engine
