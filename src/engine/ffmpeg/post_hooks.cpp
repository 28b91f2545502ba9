// Post hooks: a bitmap of an encoded picture for the component's OnPreviewBitmap (phBitmap) or for the
// task's live preview window (phPreview), at most once per PreviewInterval.
//
// The process-wide post-hook lock covers every change of a task's set and the decision of each run.
// Handing the bitmap over (OnPreviewBitmap in the main thread, the window's painting) and closing a
// window wait for the main thread, so they happen after the lock is released: a main thread that is
// switching a task's preview waits for that lock and could never serve the hand-over.
#include "engine/ffmpeg/post_hooks.h"
#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/frame_hooks.h"
#include "engine/ffmpeg/signs_of_life.h"
#include "media/ff_logger.h"

namespace engine {

void TCustomFFmpeg::SetPostHooks(TPostHooks AHooks) {
  std::shared_ptr<TPreviewer> closing;
  {
    std::lock_guard lock(PostHookLock());
    FPostHooks = AHooks;
    if (!(AHooks & phPreview)) closing = std::move(FHooks->Previewer);
  }
  closing.reset();
}

void TCustomFFmpeg::ChangePostHook(TPostHook AHook, bool AOn) {
  std::shared_ptr<TPreviewer> closing;
  {
    std::lock_guard lock(PostHookLock());
    const TPostHooks hooks = AOn ? (FPostHooks | AHook) : (FPostHooks & ~AHook);
    FPostHooks = static_cast<TPostHooks>(hooks);
    if (!(hooks & phPreview)) closing = std::move(FHooks->Previewer);
  }
  closing.reset();
}

void TCustomFFmpeg::RunPostHooks(const AVFrame* APicture, const AVCodecContext* AEncoder, int64_t APTS) {
  (void)AEncoder;  // the picture carries its own size and format
  // A picture already in the graphics card's memory is not readable here.
  if (const AVPixFmtDescriptor* desc = av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(APicture->format));
      desc && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL))
    return;
  TTaskHooks& hooks = *FHooks;
  bool toHandler;
  std::shared_ptr<TPreviewer> previewer;
  {
    std::lock_guard lock(PostHookLock());
    const TPostHooks set = FPostHooks;
    // phBitmap takes precedence: while it is on, no window is shown.
    toHandler = (set & phBitmap) && FOnPreviewBitmap;
    if (!toHandler && !(set & phPreview)) return;
    const int64_t now = av::av_gettime();
    if (now - hooks.PreviewLastTime <= PreviewInterval) return;
    hooks.PreviewLastTime = now;
    previewer = hooks.Previewer;
  }
  const TPostHook hook = toHandler ? phBitmap : phPreview;
  // The context and bitmap belong to this thread; only the set is shared.
  if (!media::PictureToBitmap(hooks.PostContext, *APicture)) {
    LogMsg(media::TLogLevel::llError, "Cannot initialize the toRGB conversion context");
    ChangePostHook(hook, false);
    return;
  }
  CopyBitmap(*hooks.PostContext.Bitmap, hooks.PostBitmap);
  const THandlerCall call;
  if (!call.Allowed()) return;
  if (toHandler) {
    try {
      FOnPreviewBitmap(this, hooks.PostBitmap, FHookFrameNumber, APTS);
    } catch (const std::exception& e) {
      // A handler's fault must not end the conversion.
      LogMsg(media::TLogLevel::llError, std::string("Error occurs OnPreviewBitmap: ") + e.what());
    }
    return;
  }
  if (!previewer) {
    std::unique_ptr<TPreviewer> created = FPreviewerFactory ? FPreviewerFactory() : nullptr;
    if (!created) {
      LogMsg(media::TLogLevel::llWarning, "No preview window is available; the preview is switched off");
      ChangePostHook(phPreview, false);
      return;
    }
    std::lock_guard lock(PostHookLock());
    if (!hooks.Previewer && (FPostHooks & phPreview)) hooks.Previewer = std::move(created);
    previewer = hooks.Previewer;  // nullptr when the preview was switched off meanwhile
  }
  bool open = false;
  if (previewer) {
    try {
      open = previewer->PaintFrame(hooks.PostBitmap, FHookFrameNumber, APTS);
    } catch (const std::exception& e) {
      LogMsg(media::TLogLevel::llError, std::string("Error occurs in the preview window: ") + e.what());
    }
  }
  previewer.reset();
  // The user closed the window (or it failed): only this task stops previewing.
  if (!open) ChangePostHook(phPreview, false);
}

}  // namespace engine
