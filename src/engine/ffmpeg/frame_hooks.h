#pragma once
// What a task's hooks keep between pictures: the frame-hook chain ("vhook" libraries), the custom hook's
// bitmap and the post hooks' bitmap and preview window. The hooks change a decoded picture in a buffer
// the frame owns alone (av_frame_make_writable copies it only when the decoder or the output holds it).
//
// Threads: the chain is built on the caller's thread while options are set, then used and released by
// the thread that runs the conversion. Both conversion contexts and bitmaps belong to the conversion's
// thread. Previewer and PreviewLastTime are guarded by the process-wide post-hook lock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/converter/previewer.h"
#include "engine/records/options_records.h"
#include "media/picture_bitmap.h"

// The engine only calls the entry points; it defines none of them.
#define VORNEL_FRAME_HOOK_NO_PROTOTYPES
#include "vornel/frame_hook.h"

namespace engine {

// One link of the chain: one "vhook" option.
struct TFrameHookEntry {
  FrameHookConfigureFn Configure = nullptr;
  FrameHookProcessFn Process = nullptr;
  FrameHookReleaseFn Release = nullptr;
  void* Ctx = nullptr;
  // The argument strings stay alive with the entry: a hook may keep pointers into argv.
  std::vector<std::string> Args;
};

// The arguments of a "vhook" value: split at "|" when it holds one (so arguments may contain spaces),
// else at runs of spaces; at most 254. The first is the library's file name.
std::vector<std::string> SplitFrameHookArguments(const std::string& AValue);

// The library's handle, loading it on first use; the process keeps every hook library loaded until it
// ends. nullptr with the system's reason in AError when it cannot be loaded.
void* LoadFrameHookLibrary(const std::string& AFileName, std::string& AError);

struct TTaskHooks {
  std::vector<TFrameHookEntry> Chain;  // in the order the options came

  media::TRGBConvertContext HookContext;  // custom hook: the picture as a bitmap and back
  TBitmap24 HookBitmap;

  media::TRGBConvertContext PostContext;  // post hooks: the encoded picture as a bitmap
  TBitmap24 PostBitmap;
  // -- Guarded by the post-hook lock.
  std::shared_ptr<TPreviewer> Previewer;  // created with the first preview picture
  int64_t PreviewLastTime = 0;            // wall clock of the last preview, microseconds
};

// Copies a conversion context's bitmap into the bitmap handed to handlers.
void CopyBitmap(const media::TBitmap& AFrom, TBitmap24& ATo);

}  // namespace engine
