#pragma once
// The live preview window of a task, as the engine sees it. The engine calls it on the conversion's
// worker thread, holding no lock; an implementation creates, paints and destroys its window in the main
// thread (base::MainThread::invokeAndWait) while the worker waits. The desktop program installs a factory
// at start-up; without one, a task asked for a preview shows none and drops the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/records/options_records.h"

namespace engine {

class TPreviewer {
 public:
  virtual ~TPreviewer() = default;  // removes the window, if one was shown
  // Shows the picture, creating the window with the first one, captioned with PreviewCaption(APTS).
  // AFrameNumber counts the task's decoded pictures. False once the user has closed the window; the
  // task then stops previewing. The bitmap is only valid during the call.
  virtual bool PaintFrame(const TBitmap24& ABitmap, int AFrameNumber, int64_t APTS) = 0;
};

using TPreviewerFactory = std::function<std::unique_ptr<TPreviewer>()>;

// The factory of components that were given none of their own. Set it before tasks are added.
void SetDefaultPreviewerFactory(TPreviewerFactory AFactory);
TPreviewerFactory DefaultPreviewerFactory();

// A preview's caption: the time in microseconds as "hh:mm:ss.mmm", or "N/A" when unset (kNoTime).
std::string PreviewCaption(int64_t APTS);

}  // namespace engine
