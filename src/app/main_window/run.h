#pragma once
// The main window's run part: the start, stop, pause and resume commands. The run's handlers are the
// window model's (run*.cpp).
#include "app/controls/button.h"

namespace app {

// The state of a run, as the command groups show it.
enum class TRunState { rsIdle, rsRunning, rsPaused, rsStopped, rsEnded };

struct TRunPanel {
  TButton startButton{"startButton", "开始"};      // bsSkinButton2
  TMenuItem startItem{"startItem", "开始转换"};    // N7
  TButton stopButton{"stopButton", "停止"};        // bsSkinButton10
  TMenuItem stopItem{"stopItem", "停止转换"};      // N8
  TButton pauseButton{"pauseButton", "暂停"};      // bsSkinButton11
  TMenuItem pauseItem{"pauseItem", "暂停转换"};    // N10
  TButton resumeButton{"resumeButton", "继续"};    // bsSkinButton12, shares the pause button's place
  TMenuItem resumeItem{"resumeItem", "继续转换"};  // N11
};

}  // namespace app
