// vornel: the desktop application.
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>

#include "base/paths.h"
#include "gui/live_preview.h"
#include "gui/main_thread_pump.h"
#include "gui/main_window.h"
#include "gui/program_files.h"
#include "gui/qt_translations.h"
#include "gui/resources.h"
#include "gui/session.h"
#include "gui/stop_signals.h"

namespace {

// Without a display Qt would abort with a message about platform plugins; say what to do instead.
bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int main(int argc, char** argv) {
  // The media libraries expect floating-point exceptions masked.
  fedisableexcept(FE_ALL_EXCEPT);
  // The window handles the stop signals itself; SDL's own handlers would turn them into events that no
  // one reads. Set before any thread starts, as the environment is not safe to change later.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "vornel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set). To run it without one: "
                 "xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }
  // Every skin is a sheet made for Fusion; set before the first window is made.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vornel"));
  QApplication::setDesktopFileName(QStringLiteral("vornel"));
  gui::InstallQtTranslations(application);
  gui::InitResources();
  QApplication::setWindowIcon(gui::AppIcon());
  QFont font(QStringLiteral("Noto Sans CJK SC"), 9);
  QApplication::setFont(font);
  gui::ServeMainThreadFromQt();
  gui::InstallLivePreview();  // conversions with the live preview on show their pictures

  std::vector<std::string> files;
  for (const QString& argument : QApplication::arguments().mid(1))
    if (!argument.startsWith(QLatin1Char('-'))) files.push_back(argument.toStdString());

  const std::string optionIni = base::OptionIniPath();
  base::SeedOptionIni(optionIni, base::ExecutableFolder() + "/option.ini");
  gui::TSession session(optionIni, gui::ProgramPaths());
  gui::CloseOnStopSignals(&session.Window());
  session.Start(files);
  // A stop signal during the start (the restore question up) has closed the window already.
  if (session.WindowModel().Closed()) return 0;
  return QApplication::exec();
}
