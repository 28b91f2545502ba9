#pragma once
// The main window's presets part: the category and preset choosers and the six parameter choosers
// ("预置选项"), and what they say together. The handlers that keep the jobs in step are the window
// model's (presets.cpp).
#include "app/controls/combo_box.h"
#include "app/controls/office_combo_box.h"
#include "catalogue/catalogue.h"

namespace app {

struct TPresetsPanel {
  TComboBox& Chooser(catalogue::TChooser AChooser);
  const TComboBox& Chooser(catalogue::TChooser AChooser) const;
  // The current preset key, -1 without a valid selection.
  int CurrentPresetKey() const;
  catalogue::TOptionPositions ChooserPositions() const;

  TOfficeComboBox categoryChooser{"categoryChooser"};    // bsSkinOfficeComboBox2
  TOfficeComboBox presetChooser{"presetChooser"};        // bsSkinOfficeComboBox1
  TComboBox resolutionChooser{"resolutionChooser"};      // bsSkinComboBox1, "视频分辨率："
  TComboBox videoBitrateChooser{"videoBitrateChooser"};  // bsSkinComboBox2, "视频比特率："
  TComboBox audioBitrateChooser{"audioBitrateChooser"};  // bsSkinComboBox3, "音频比特率："
  TComboBox aspectChooser{"aspectChooser"};              // bsSkinComboBox4, "视频缩放："
  TComboBox frameRateChooser{"frameRateChooser"};        // bsSkinComboBox9, "视频帧率："
  TComboBox sampleRateChooser{"sampleRateChooser"};      // bsSkinComboBox10, "音频采样率："
};

}  // namespace app
