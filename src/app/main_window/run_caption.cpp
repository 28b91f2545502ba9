// The whole run's progress and time left in the window's caption, while a run goes on.
#include "app/main_window/main_window.h"

namespace app {

void TMainWindowModel::SetWindowCaption(const std::string& ACaption) {
  if (ACaption == windowCaption_) return;
  windowCaption_ = ACaption;
  CaptionChanged(windowCaption_);
}

void TMainWindowModel::ShowEstimate() {
  const TRunEstimate::TFigures figures = run_.Shown();
  SetWindowCaption(run_.Paused() ? TRunEstimate::PausedCaption(Caption, figures)
                                 : TRunEstimate::Caption(Caption, figures));
}

}  // namespace app
