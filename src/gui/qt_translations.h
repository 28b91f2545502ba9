#pragma once
// Qt's own texts (the file chooser's buttons and labels, standard dialog buttons) in the program's
// language, Simplified Chinese, from the system's Qt translations when they are installed.
class QCoreApplication;

namespace gui {

// Installs the translator on the application; false (Qt's texts stay English) when the system has no
// Chinese translation of Qt.
bool InstallQtTranslations(QCoreApplication& AApplication);

}  // namespace gui
