// Pre-processing of decoded pictures: the frame-hook chain of the "vhook" option and the custom hook,
// both working on a picture buffer the frame owns alone.
#include "engine/ffmpeg/frame_hooks.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/post_hooks.h"
#include "engine/ffmpeg/signs_of_life.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/ff_logger.h"

namespace engine {

namespace {

constexpr size_t kMaxHookArguments = 254;

// File name -> handle of every hook library loaded so far. Libraries are never unloaded: a task of
// another component may still hold entry points into them.
struct THookLibraries {
  std::mutex lock;
  std::map<std::string, void*> handles;  // lock
};

THookLibraries& HookLibraries() {
  static THookLibraries libraries;
  return libraries;
}

template <typename T>
T EntryPoint(void* AHandle, const char* AName) {
  return reinterpret_cast<T>(::dlsym(AHandle, AName));
}

}  // namespace

std::vector<std::string> SplitFrameHookArguments(const std::string& AValue) {
  const bool bars = AValue.find('|') != std::string::npos;
  std::vector<std::string> args;
  for (std::string& piece : base::Split(AValue, bars ? '|' : ' ')) {
    if (!bars && piece.empty()) continue;  // runs of spaces separate like one
    if (args.size() == kMaxHookArguments) break;
    args.push_back(std::move(piece));
  }
  return args;
}

void* LoadFrameHookLibrary(const std::string& AFileName, std::string& AError) {
  THookLibraries& libraries = HookLibraries();
  std::lock_guard lock(libraries.lock);
  if (auto found = libraries.handles.find(AFileName); found != libraries.handles.end()) return found->second;
  // A name with a folder part is loaded from there (relative to the current folder, as the user typed
  // it); a bare name goes through the system's library search. The process-wide current folder and
  // search path are left alone: other tasks' threads open files at the same time.
  ::dlerror();
  void* handle = ::dlopen(AFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = ::dlerror();
    AError = reason ? reason : "cannot load " + AFileName;
    return nullptr;
  }
  libraries.handles.emplace(AFileName, handle);
  return handle;
}

void CopyBitmap(const media::TBitmap& AFrom, TBitmap24& ATo) {
  ATo.Width = AFrom.Width;
  ATo.Height = AFrom.Height;
  ATo.Stride = AFrom.Stride;
  ATo.Pixels.assign(AFrom.Pixels.begin(), AFrom.Pixels.end());
}

bool TCustomFFmpeg::DoAddFrameHook(const std::string& AArgs) {
  TFrameHookEntry entry;
  entry.Args = SplitFrameHookArguments(AArgs);
  if (entry.Args.empty()) return false;
  const std::string& name = entry.Args[0];
  std::string error;
  void* library = LoadFrameHookLibrary(name, error);
  if (!library) {
    LogMsg(media::TLogLevel::llError, error);
    return false;
  }
  entry.Configure = EntryPoint<FrameHookConfigureFn>(library, "Configure");
  entry.Process = EntryPoint<FrameHookProcessFn>(library, "Process");
  entry.Release = EntryPoint<FrameHookReleaseFn>(library, "Release");
  if (!entry.Process) {
    LogMsg(media::TLogLevel::llError, "Failed to find Process entrypoint in " + name);
    return false;
  }
  if (!entry.Configure && entry.Args.size() > 1) {
    LogMsg(media::TLogLevel::llError, "Failed to find Configure entrypoint in " + name);
    return false;
  }
  if (entry.Configure) {
    std::vector<char*> argv;
    for (std::string& arg : entry.Args) argv.push_back(arg.data());
    argv.push_back(nullptr);  // as a C main's argv, for hooks that walk to the end
    if (entry.Configure(&entry.Ctx, static_cast<int>(entry.Args.size()), argv.data()) != 0) {
      LogMsg(media::TLogLevel::llError, "Failed to Configure " + name);
      return false;
    }
  }
  FHooks->Chain.push_back(std::move(entry));
  Fusing_vhook = true;
  return true;
}

bool TCustomFFmpeg::HasFrameHooks() const { return Fusing_vhook && !FHooks->Chain.empty(); }

void TCustomFFmpeg::PreProcessPicture(TAVInputStream& AIst, AVFrame* AFrame, int AHookFrameNumber) {
  const bool custom = HasCustomHook();
  if (!custom && !HasFrameHooks()) return;
  // The decoder may still predict later pictures from this one, and the output may hold earlier ones:
  // the hooks get a buffer of their own (a copy only when someone else holds the decoded one).
  if (av::av_frame_make_writable(AFrame) < 0) {
    LogMsg(media::TLogLevel::llError, "hook buf malloc error.");
    return;
  }
  if (custom)
    RunCustomHook(AFrame, AIst.pts, AHookFrameNumber);
  else
    RunFrameHooks(AFrame, AIst.pts);
}

void TCustomFFmpeg::RunFrameHooks(AVFrame* APicture, int64_t APTS) {
  Picture picture;
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = APicture->data[i];
    picture.linesize[i] = APicture->linesize[i];
  }
  for (const TFrameHookEntry& entry : FHooks->Chain)
    entry.Process(entry.Ctx, &picture, APicture->format, APicture->width, APicture->height, APTS);
}

void TCustomFFmpeg::RunCustomHook(AVFrame* APicture, int64_t APTS, int AFrameNumber) {
  TTaskHooks& hooks = *FHooks;
  bool update = true;
  bool stop = false;
  if (!media::PictureToBitmap(hooks.HookContext, *APicture)) {
    LogMsg(media::TLogLevel::llError, "Cannot initialize the toRGB conversion context");
    stop = true;
  } else {
    CopyBitmap(*hooks.HookContext.Bitmap, hooks.HookBitmap);
    const THandlerCall call;
    if (!call.Allowed()) return;
    try {
      FOnCustomHook(this, hooks.HookBitmap, AFrameNumber, APTS, update, stop);
    } catch (const std::exception& e) {
      LogMsg(media::TLogLevel::llError, std::string("Error occurs OnCustomHook: ") + e.what());
      update = false;
    } catch (...) {
      LogMsg(media::TLogLevel::llError, "Error occurs OnCustomHook: unknown exception");
      update = false;
    }
    if (update && !WriteBackHookBitmap(APicture)) {
      LogMsg(media::TLogLevel::llError, "Cannot initialize the fromRGB conversion context");
      stop = true;
    }
  }
  if (stop) {
    // Neither hook runs again in this task.
    FOnCustomHook = nullptr;
    Fusing_vhook = false;
  }
}

bool TCustomFFmpeg::WriteBackHookBitmap(AVFrame* APicture) {
  TTaskHooks& hooks = *FHooks;
  media::TRGBConvertContext& ctx = hooks.HookContext;
  const TBitmap24& bitmap = hooks.HookBitmap;
  const int width = APicture->width;
  const int height = APicture->height;
  if (bitmap.Width != width || bitmap.Height != height || bitmap.Stride != ctx.Bitmap->Stride ||
      bitmap.Pixels.size() != ctx.Bitmap->Pixels.size()) {
    // A handler that resized the bitmap has nothing that fits the picture; it stays as decoded.
    LogMsg(media::TLogLevel::llError,
           "OnCustomHook changed the bitmap's size; the picture is left unchanged");
    return true;
  }
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  const bool direct = ctx.RGBPictureRef != ctx.RGBPicture;  // the picture itself was in bitmap layout
  uint8_t* target = direct ? APicture->data[0] : ctx.RGBPicture[0];
  const int targetLinesize = direct ? APicture->linesize[0] : ctx.RGBPictureLinesize[0];
  // Through the buffer, the last pixel is repeated once past the row's end: a chroma sample of an odd
  // width is the average of that pixel and the one after it.
  const bool repeatLast = !direct && static_cast<size_t>(targetLinesize) >= rowBytes + 3;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = target + static_cast<ptrdiff_t>(r) * targetLinesize;
    std::memcpy(row, bitmap.ScanLine(r), rowBytes);
    if (repeatLast) std::memcpy(row + rowBytes, row + rowBytes - 3, 3);
  }
  if (direct) return true;

  const auto format = static_cast<AVPixelFormat>(APicture->format);
  const uint8_t* const source[4] = {ctx.RGBPicture[0], ctx.RGBPicture[1], ctx.RGBPicture[2],
                                    ctx.RGBPicture[3]};
  if (format == ctx.RGBPixFmt) {
    av::av_image_copy(APicture->data, APicture->linesize, const_cast<const uint8_t**>(source),
                      ctx.RGBPictureLinesize, format, width, height);
    return true;
  }
  SwsContext* scaler =
      av::sws_getCachedContext(ctx.fromRGB_convert_ctx.release(), width, height, ctx.RGBPixFmt, width, height,
                               format, SWS_BICUBIC, nullptr, nullptr, nullptr);
  ctx.fromRGB_convert_ctx.reset(scaler);
  if (!scaler) return false;
  av::sws_scale(scaler, source, ctx.RGBPictureLinesize, 0, height, APicture->data, APicture->linesize);
  return true;
}

void TCustomFFmpeg::ReleaseHooks() {
  TTaskHooks& hooks = *FHooks;
  for (TFrameHookEntry& entry : hooks.Chain)
    if (entry.Release) entry.Release(entry.Ctx);
  hooks.Chain.clear();
  media::FreeRGBContext(hooks.HookContext);
  media::FreeRGBContext(hooks.PostContext);
  hooks.HookBitmap = TBitmap24();
  hooks.PostBitmap = TBitmap24();
  std::shared_ptr<TPreviewer> previewer;
  {
    std::lock_guard lock(PostHookLock());
    previewer = std::move(hooks.Previewer);
    hooks.PreviewLastTime = 0;
  }
  previewer.reset();  // closes the window in the main thread; never while holding the lock
}

}  // namespace engine
