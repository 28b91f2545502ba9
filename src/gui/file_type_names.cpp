/*
 * Picks the type text from the QFileInfo alone: folders first, then files, split by whether their
 * suffix is empty.
 */
#include "gui/file_type_names.h"

#include <QFileInfo>

namespace gui {

QString TFileTypeNames::type(const QFileInfo& AInfo) const {
  if (AInfo.isDir()) return QStringLiteral("文件夹");
  const QString suffix = AInfo.suffix();
  if (suffix.isEmpty()) return QStringLiteral("文件");
  return suffix.toUpper() + QStringLiteral(" 文件");
}

}  // namespace gui
