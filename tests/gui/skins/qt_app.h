#pragma once
// A QApplication for the whole test run (offscreen, Fusion: the program's own style) and the messages Qt
// printed meanwhile, so a test can fail on a warning that Qt only logs.
#include <QString>
#include <QStringList>

namespace skins_test {

// Warnings and errors Qt logged since the last call, without the offscreen platform's own notices.
QStringList TakeQtWarnings();

// The text of a compiled-in resource; empty when it does not exist.
QString ResourceText(const QString& path);

}  // namespace skins_test
