#pragma once
// One run of the program: the settings file, the options and main-window models, their windows and the
// desktop services they use. The program makes one; tests make one with stand-ins for some services.
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/main_window.h"
#include "app/options_model.h"
#include "base/ini_file.h"
#include "gui/add_progress_dialog.h"
#include "gui/desktop_services.h"
#include "gui/qt_dialogs.h"

namespace gui {

class TMainWindow;

// Stand-ins for the services of a session; null ones are the real ones.
struct TSessionServices {
  app::TDialogs* Dialogs = nullptr;
  app::TDesktop* Desktop = nullptr;
  app::TSystemPower* Power = nullptr;
  app::TSoundPlayer* Sound = nullptr;
};

class TSession {
 public:
  TSession(const std::string& AIniFile, app::TMainWindowPaths APaths, TSessionServices AServices = {});
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // The creation sequence (main window, then the options), then the window shown, the last session's
  // list offered back, and the given files and folders added as jobs in their order.
  void Start(const std::vector<std::string>& AFiles = {}, bool AShow = true);
  // Adds files as jobs, as the several-files command would after the user chose them.
  void AddFiles(const std::vector<std::string>& AFiles);

  app::TMainWindowModel& WindowModel() { return *windowModel_; }
  app::TOptionsModel& Options() { return options_; }
  TMainWindow& Window() { return *window_; }
  TAddProgressDialog& AddProgress() { return progress_; }
  base::TIniFile& Ini() { return ini_; }

 private:
  base::TIniFile ini_;
  app::TOptionsModel options_;
  TQtDialogs qtDialogs_;
  TPreparedDialogs dialogs_;
  TQtDesktop desktop_;
  TLogindPower power_;
  TSdlSound sound_;
  TAddProgressDialog progress_;
  std::unique_ptr<app::TMainWindowModel> windowModel_;
  std::unique_ptr<TMainWindow> window_;
};

}  // namespace gui
