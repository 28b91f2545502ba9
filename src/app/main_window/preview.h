#pragma once
// The main window's preview part ("视频预览"): the player's controls and snapshots, and the preview
// settings the original window kept in a developer panel that was never shown. The handlers are the
// window model's (preview.cpp).
#include <cstdint>
#include <string>

#include "app/controls/button.h"
#include "app/controls/check_box.h"
#include "app/controls/slider.h"

namespace app {

// The developer panel (Panel5), never shown: only what the preview reads of it.
struct TPreviewSettings {
  int VideoDriver = 0;      // cboVideoDriver: 0 "Default", 1 "DDraw", 2 "GDI"
  int AudioDriver = 0;      // cboAudioDriver: 0 "Default", 1 "DSound", 2 "waveOut"
  bool OpenPaused = true;   // chkOpenPaused: a file opens paused on its first picture
  bool StayOnTop = false;   // chkStayOnTop: the window stays on top while the preview plays
  bool DrawOnPanel = true;  // cboScreens at "videoPanel": the preview draws on the video panel
  int Volume = 128;         // TrackBar2, 0..128
};

struct TPreviewPanel {
  std::string PreviewFile;          // T_Movie_PLayer_FileName: the file the preview plays
  int64_t PreviewDuration = 0;      // FDuration: duration of the file open in the player, µs
  bool SliderSetByCode = false;     // FTrackChanging: the position slider is being set by code
  bool positionSliderHeld = false;  // bsSkinSlider1_down_UP: the user holds the position slider
  TPreviewSettings PreviewSettings;

  TSlider positionSlider{"positionSlider"};                  // bsSkinSlider1
  TButton playButton{"playButton"};                          // bsSkinButton13, hint "播放"
  TButton playerPauseButton{"playerPauseButton"};            // bsSkinButton14, hint "暂停"
  TButton playerStopButton{"playerStopButton"};              // bsSkinButton15, hint "停止"
  TButton muteButton{"muteButton"};                          // bsSkinButton16, hint "静音"
  TButton unmuteButton{"unmuteButton"};                      // bsSkinButton20, hint "静音", starts hidden
  TButton snapshotButton{"snapshotButton"};                  // bsSkinButton22, hint "快照"
  TButton snapshotSettingsButton{"snapshotSettingsButton"};  // bsSkinButton23, hint "设置"
  TMenuItem openSnapshotFolderItem{"openSnapshotFolderItem", "打开快照目录"};  // MenuItem1
  TMenuItem setSnapshotFolderItem{"setSnapshotFolderItem", "设置快照目录"};    // MenuItem2
  TLabel snapshotTypeMenu{"snapshotTypeMenu", "快照保存类型"};                 // N27
  TRadioGroup SnapshotTypeGroup;
  TRadioButton bmpTypeItem{"bmpTypeItem", "BMP文件", SnapshotTypeGroup};  // BMP1
  TRadioButton jpgTypeItem{"jpgTypeItem", "JPG文件", SnapshotTypeGroup};  // JPG1
  TRadioButton gifTypeItem{"gifTypeItem", "GIF文件", SnapshotTypeGroup};  // GIF1
  TRadioButton pngTypeItem{"pngTypeItem", "PNG文件", SnapshotTypeGroup};  // PNG1
};

}  // namespace app
