#pragma once
// The file chooser's type column ("类型") in the program's language. Qt's Chinese translation has no
// text for it, so folders would read "Folder" and files "mp4 File".
#include <QFileIconProvider>

namespace gui {

class TFileTypeNames : public QFileIconProvider {
 public:
  // "文件夹" for a folder, "MP4 文件" for a file with an extension, "文件" for one without.
  QString type(const QFileInfo& AInfo) const override;
};

}  // namespace gui
