#pragma once
// The main window's output folder part: the folder every job's output goes to, its box and buttons.
// The handlers are the window model's (output_folder.cpp).
#include <string>

#include "app/controls/button.h"
#include "app/controls/edit.h"

namespace app {

struct TOutputFolderPanel {
  std::string OutputFolder;  // FileOutPutPath: the output folder, as shown in the output folder box
  TEdit outputFolderEdit{"outputFolderEdit"};            // Video_OutPut_Folder_Edit, read-only
  TButton browseButton{"browseButton", "浏览"};          // bsSkinButton5
  TButton openFolderButton{"openFolderButton", "打开"};  // bsSkinButton6
};

}  // namespace app
