/*
 * Builds the real main window for a test inside a temporary folder, driven through fake dialogs,
 * desktop, power and sound services. The constructor seeds option.ini, points the session's
 * default output, snapshot, library, sound and help paths into that folder, starts the session,
 * then lets events run briefly. The read helpers go through the job list view's model for what is
 * shown, or through the window model's job list for each job's own column text. AddThroughMenu
 * queues an answer on the fake dialogs before firing the add-file action, then waits for the row.
 */
#include "gui/window_fixture.h"

#include <QAction>

#include "base/ini_file.h"

namespace gui::testing {

// App() comes first so the application object exists before any window is built; the seed entries
// are written before the session reads option.ini.
TWindowFixture::TWindowFixture(std::initializer_list<std::array<const char*, 3>> ASeedIni) {
  App();
  base::TIniFile seed(dir / "option.ini");
  for (const auto& [section, key, value] : ASeedIni) seed.WriteString(section, key, value);
  app::TMainWindowPaths paths;
  paths.DefaultOutputFolder = OutputFolder();
  paths.DefaultSnapshotFolder = dir / "home/Vornel视频软件/快照";
  paths.LibraryFolder = dir / "LibAV";
  paths.SoundFile = dir / "ring001.wav";
  paths.HelpFile = dir / "help/index.html";
  // The session gets the fixture's fakes by address, so they must live as long as the session
  // does; being declared before it, they are destroyed after it.
  session = std::make_unique<TSession>(dir / "option.ini", paths,
                                       TSessionServices{&dialogs, &desktop, &power, &sound});
  session->Start();
  // The predicate is never true, so this simply pumps events for the full timeout of 50 to let
  // start-up work settle.
  PumpUntil([] { return false; }, 50);
}

QString TWindowFixture::Cell(int ARow, int AColumn) {
  return Rows().data(Rows().index(ARow, AColumn), Qt::DisplayRole).toString();
}

QString TWindowFixture::JobText(int ARow, int AColumn) {
  return QString::fromStdString(app::JobRowCell(Form().Jobs.at(static_cast<size_t>(ARow)), AColumn));
}

bool TWindowFixture::AddThroughMenu(const std::string& AFile) {
  const int before = Rows().rowCount();
  // The answer is queued before the action fires, so the open dialog that the action shows takes
  // it from the fake.
  dialogs.fileAnswers.push_back(AFile);
  Window().ActionOf(Form().addFileItem)->trigger();
  // Waits up to 5000 for exactly one more row than before; a timeout, or a failed add, returns
  // false.
  return PumpUntil([&] { return Rows().rowCount() == before + 1; }, 5000);
}

}  // namespace gui::testing
