#pragma once
// The options dialog "选项" as a headless model: six options in option.ini, four groups of exclusive
// choices, the thread-count list and the live-preview switch. It lives for the whole process; the run
// and the output naming read its controls directly, so a cancelled change still applies until exit.
#include <string>

#include "app/controls/button.h"
#include "app/controls/check_box.h"
#include "app/controls/combo_box.h"
#include "base/ini_file.h"

namespace app {

class TOptionsModel {
 public:
  explicit TOptionsModel(base::TIniFile& AIni);
  TOptionsModel(const TOptionsModel&) = delete;
  TOptionsModel& operator=(const TOptionsModel&) = delete;

  static constexpr int kClientWidth = 561;
  static constexpr int kClientHeight = 537;
  static constexpr int kMaxThreads = 19;
  const std::string Caption = "选项";

  // Handlers.
  void LoadOptions();               // Button1Click: the six options (once, at creation), bad values repaired
  void SaveOptions();               // Button2Click: the six options
  void Confirm();                   // bsSkinButton6Click, "确定": save and close
  void Cancel();                    // bsSkinButton1Click, "取消": close without saving
  void PreviewSwitchClicked();      // bsSkinCheckRadioBox8Click: the preview switch changed
  void MultithreadSwitchClicked();  // bsSkinCheckRadioBox7Click: the multithread switch changed

  // Modal showing; the view opens and closes the window while Showing() changes.
  void Show() { showing_ = true; }
  void Close() { showing_ = false; }
  bool Showing() const { return showing_; }

  // The options as the run and the naming read them.
  int AfterDone() const;       // 0 open the output folder, 1 shut down, 2 play a sound, 3 nothing
  bool OverwriteFile() const;  // "直接覆盖输出文件" is on
  int ThreadPriority() const;  // 0 idle, 1 lowest, 2 lower, 3 normal
  int ThreadCount() const;     // 1..19; 1 while the multithread switch is off
  bool ShowPreview() const { return previewSwitch.Checked(); }
  // "硬件编码" is 自动: H.264 and H.265 use the graphics card's encoder when there is one.
  bool HardwareEncoding() const { return !hardwareOffChoice.Checked(); }

  // The live-preview switch, raised whenever the preview box changes (also at load).
  TSignal<bool> PreviewSwitchChanged;

  TFocusScope Focus;
  // "转换工作完成后"
  TRadioGroup AfterDoneGroup;
  TRadioButton openFolderChoice{"openFolderChoice", "自动打开输出文件夹",
                                AfterDoneGroup};                                      // bsSkinCheckRadioBox1
  TRadioButton powerOffChoice{"powerOffChoice", "自动关闭计算机", AfterDoneGroup};    // bsSkinCheckRadioBox2
  TRadioButton playSoundChoice{"playSoundChoice", " 播放提示音乐", AfterDoneGroup};   // bsSkinCheckRadioBox4
  TRadioButton doNothingChoice{"doNothingChoice", "不进行任何操作", AfterDoneGroup};  // bsSkinCheckRadioBox5
  // "如果输出文件存在时"
  TRadioGroup OverwriteGroup;
  TRadioButton overwriteChoice{"overwriteChoice", "直接覆盖输出文件",
                               OverwriteGroup};                                     // bsSkinCheckRadioBox3
  TRadioButton renameChoice{"renameChoice", "自动重命名输出文件", OverwriteGroup};  // bsSkinCheckRadioBox6
  // "转换参数"
  TComboBox threadCountChooser{"threadCountChooser"};  // bsSkinComboBox2: thread count "1".."19"
  TCheckBox multithreadSwitch{"multithreadSwitch",
                              "启用多线程模式   （同时进行转换的视频个数）"};  // bsSkinCheckRadioBox7
  TCheckBox previewSwitch{"previewSwitch", "转换时进行实时视频预览"};          // bsSkinCheckRadioBox8
  // "转换时CPU利用方式"
  TRadioGroup PriorityGroup;
  TRadioButton idlePriorityChoice{"idlePriorityChoice", "系统空闲时进行",
                                  PriorityGroup};  // bsSkinCheckRadioBox9
  TRadioButton lowestPriorityChoice{"lowestPriorityChoice", "最低优先级进行",
                                    PriorityGroup};  // bsSkinCheckRadioBox10
  TRadioButton lowerPriorityChoice{"lowerPriorityChoice", "较低优先级进行",
                                   PriorityGroup};  // bsSkinCheckRadioBox11
  TRadioButton normalPriorityChoice{"normalPriorityChoice", "正常优先级进行",
                                    PriorityGroup};  // bsSkinCheckRadioBox12
  // "硬件编码" (Hardware_Encoding: 0 自动, 1 关闭; an option.ini without it reads as 自动)
  TRadioGroup HardwareGroup;
  TRadioButton hardwareAutoChoice{"hardwareAutoChoice", "自动", HardwareGroup};
  TRadioButton hardwareOffChoice{"hardwareOffChoice", "关闭", HardwareGroup};
  TButton okButton{"okButton", "确定"};          // bsSkinButton6
  TButton cancelButton{"cancelButton", "取消"};  // bsSkinButton1

  static constexpr const char* kThreadCountLabel = "程序最大运行线程数--（同时进行转换的文件个数）";
  static constexpr const char* kAfterDoneCaption = "转换工作完成后";
  static constexpr const char* kOverwriteCaption = "如果输出文件存在时";
  static constexpr const char* kParametersCaption = "转换参数";
  static constexpr const char* kPriorityCaption = "转换时CPU利用方式";
  static constexpr const char* kHardwareCaption = "硬件编码";
  static constexpr const char* kHardwareHint = "自动：有显卡编码器时用它转换 H.264/H.265，否则用软件编码";

 private:
  void SetPreviewBox(bool AOn);
  base::TIniFile& ini_;
  bool showing_ = false;
};

}  // namespace app
