#pragma once
// The real main window over a fresh folder (option.ini, output and snapshot folders inside it), with
// scripted dialogs and recording desktop services; every widget is the real one.
#include <QAbstractItemModel>
#include <array>
#include <memory>

#include "app/fake_platform.h"
#include "app/job_list_columns.h"
#include "app/job_row.h"
#include "fixtures/temp_folder.h"
#include "gui/gui_test_app.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/session.h"

namespace gui::testing {

// Where the list shows a job's part.
inline int Shown(app::TJobListColumnId AId) { return app::JobListColumnIndex(AId); }

struct TWindowFixture {
  fixtures::TempFolder dir;
  app::testing::FakeDialogs dialogs;
  app::testing::FakeDesktop desktop;
  app::testing::FakePower power;
  app::testing::FakeSound sound;
  std::unique_ptr<TSession> session;

  // ASeedIni: values written to option.ini before the window starts ("Section", "Key", "Value").
  explicit TWindowFixture(std::initializer_list<std::array<const char*, 3>> ASeedIni = {});

  TMainWindow& Window() { return session->Window(); }
  app::TMainWindowModel& Form() { return session->WindowModel(); }
  QAbstractItemModel& Rows() { return *Window().JobList()->model(); }
  // What the list shows in a cell.
  QString Cell(int ARow, int AColumn);
  // A job's text in one of the original list's 25 columns (app/job_row.h), shown or not.
  QString JobText(int ARow, int AColumn);
  std::string OutputFolder() const { return dir / "home/Vornel视频软件/输出"; }
  // Adds one file through the file menu, answering the open dialog with it; true when a row came.
  bool AddThroughMenu(const std::string& AFile);
};

}  // namespace gui::testing
