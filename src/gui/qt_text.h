#pragma once
// The models speak UTF-8 std::string, Qt speaks QString.
#include <QString>
#include <string>

namespace gui {

inline QString ToQ(const std::string& AText) { return QString::fromStdString(AText); }
inline std::string FromQ(const QString& AText) { return AText.toStdString(); }

}  // namespace gui
