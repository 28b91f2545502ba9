// The system's hardware probe: device nodes, then a trial open of the encoder with the task's settings.
#include <glob.h>
#include <unistd.h>

#include <memory>

#include "base/text.h"
#include "engine/ffmpeg/hardware/hw_buffer.h"
#include "engine/ffmpeg/hardware/hw_select.h"
#include "media/av.h"
#include "media/av_error.h"
#include "media/av_handles.h"
#include "media/codec.h"

namespace engine {

namespace {

// True only when glob succeeds with at least one path; globfree runs on both outcomes, which the
// zero-initialised glob_t allows even when glob fails.
bool AnyPathMatches(const char* APattern) {
  glob_t found{};
  const bool any = ::glob(APattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  ::globfree(&found);
  return any;
}

// Only reached for APIs with Uploads set (VAAPI and QSV), so the NVENC row never falls into the
// QSV branch.
AVPixelFormat HardwareFormat(THardwareApi AApi) {
  return AApi == THardwareApi::haVaapi ? AV_PIX_FMT_VAAPI : AV_PIX_FMT_QSV;
}

// Builds the kind of context the task will open, device first, so a missing driver is reported
// before any encoder work; each failure returns its text, and the owning pointers release the
// device, pool and context on every return.
std::string TryOpenEncoder(const THardwareEncoder& ARow, const THardwareSettings& ASettings, int AQuality) {
  const THardwareApiInfo& api = HardwareApi(ARow.Api);
  const AVCodec* codec = av::avcodec_find_encoder_by_name(ARow.Hardware);
  if (!codec) return "not in this library build";
  const AVHWDeviceType type = av::av_hwdevice_find_type_by_name(api.DeviceType);
  AVBufferRef* rawDevice = nullptr;
  int ret = av::av_hwdevice_ctx_create(&rawDevice, type, nullptr, nullptr, 0);
  // Owned straight away, so every early return below drops the device reference.
  const BufferRefPtr device(rawDevice);
  if (ret < 0) return std::string("no usable ") + api.Name + " device: " + media::AVErrorString(ret);
  const media::CodecContextPtr ctx(av::avcodec_alloc_context3(codec));
  if (!ctx) return "out of memory";
  const AVPixelFormat software = ASettings.TenBit ? AV_PIX_FMT_P010LE : AV_PIX_FMT_NV12;
  ctx->width = ASettings.Width;
  ctx->height = ASettings.Height;
  ctx->framerate = {ASettings.FrameRateNum, ASettings.FrameRateDen};
  // The time base is the inverse of the frame rate: 30000/1001 gives 1001/30000.
  ctx->time_base = {ASettings.FrameRateDen, ASettings.FrameRateNum};
  ctx->sample_aspect_ratio = {1, 1};
  if (api.Uploads) {
    const BufferRefPtr frames(av::av_hwframe_ctx_alloc(device.get()));
    if (!frames) return "out of memory";
    auto* fc = reinterpret_cast<AVHWFramesContext*>(frames->data);
    fc->format = HardwareFormat(ARow.Api);
    fc->sw_format = software;
    fc->width = ASettings.Width;
    fc->height = ASettings.Height;
    fc->initial_pool_size = 4;
    if ((ret = av::av_hwframe_ctx_init(frames.get())) < 0) return "frame pool: " + media::AVErrorString(ret);
    // The codec context takes its own reference; the local one is released when frames goes out of
    // scope.
    ctx->hw_frames_ctx = av::av_buffer_ref(frames.get());
    ctx->pix_fmt = fc->format;
  } else {
    ctx->pix_fmt = software;
  }
  // A quality level replaces the bit rate; with -1 the settings' bit rate is what the trial open
  // uses.
  if (AQuality >= 0)
    av::av_opt_set_int(ctx.get(), api.QualityOption, AQuality, AV_OPT_SEARCH_CHILDREN);
  else
    ctx->bit_rate = ASettings.BitRate;
  ret = media::OpenCodec(ctx.get(), codec, nullptr, nullptr);
  // An empty string means the encoder opened.
  return ret < 0 ? media::AVErrorString(ret) : std::string();
}

}  // namespace

THardwareProbe SystemHardwareProbe() {
  THardwareProbe probe;
  probe.DevicePresent = [](const THardwareApiInfo& AApi, std::string& AWhyNot) {
    if (AnyPathMatches(AApi.DeviceHint)) return true;
    AWhyNot = base::Format("no %s device (%s)", AApi.Name, AApi.DeviceHint);
    return false;
  };
  probe.TryOpen = TryOpenEncoder;
  return probe;
}

}  // namespace engine
