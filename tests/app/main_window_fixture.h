#pragma once
// A main window and options dialog over a fresh folder: option.ini and the default output and snapshot
// folders live inside it, so nothing outside the test's own folder is touched. Dialogs and desktop
// services are scripted fakes.
#include "app/job_row.h"
#include "app/main_window/main_window.h"
#include "app/options_model.h"
#include "base/ini_file.h"
#include "catalogue/catalogue.h"
#include "fake_platform.h"
#include "fixtures/temp_folder.h"

namespace app {

// A job's text in one of the 25 columns of the original job list (app/job_row.h).
inline std::string JobCell(const TMainWindowModel& AForm, int ARow, int AColumn) {
  return JobRowCell(AForm.Jobs.at(static_cast<size_t>(ARow)), AColumn);
}
// Puts a text into that part of the job, as a list of that time held it, and shows the job again.
inline void SetJobCell(TMainWindowModel& AForm, int ARow, int AColumn, const std::string& AText) {
  SetJobRowCell(AForm.Jobs.at(static_cast<size_t>(ARow)), AColumn, AText);
  AForm.RefreshJobRow(ARow);
}

}  // namespace app

namespace app::testing {

struct MainWindowFixture {
  fixtures::TempFolder dir;
  base::TIniFile ini{dir / "option.ini"};
  std::string defaultOutput = dir / "home/Vornel视频软件/输出";
  std::string defaultSnapshots = dir / "home/Vornel视频软件/快照";
  std::string journal = dir / "state/vornel/joblist.journal";
  FakeDialogs dialogs;
  FakeDesktop desktop;
  FakePower power;
  FakeSound sound;
  FakeAddProgress progress;
  TOptionsModel options{ini};
  TMainWindowModel form{ini,
                        TMainWindowPaths{.DefaultOutputFolder = defaultOutput,
                                         .DefaultSnapshotFolder = defaultSnapshots,
                                         .LibraryFolder = dir / "LibAV",
                                         .SoundFile = dir / "sounds/ring001.wav",
                                         .HelpFile = dir / "help/index.html",
                                         .JournalFile = journal,
                                         .HomeFolder = dir / "home"},
                        options, TPlatform{dialogs, desktop, power, sound, progress}};

  // The start sequence as the program runs it: the window, the options, then the journal's question.
  void Start() {
    form.Start();
    options.LoadOptions();
    form.RestoreJobJournal();
  }
  // Selects the preset with this key through both choosers (as the user would).
  void SelectPreset(int key) {
    const catalogue::TCategory* category = catalogue::CategoryByCode(key / 100 - 1);
    form.categoryChooser.SetItemIndex(category->Index);
    form.presetChooser.SetItemIndex(key % 100);
  }
  // Appends a job of this input, nothing else set.
  int AddJob(const std::string& AInput) {
    TJob job = EmptyJob();
    job.InputFile = AInput;
    return form.AppendJob(std::move(job));
  }
  // Appends a job with the given output name and option index string and selects it.
  int AddSelectedRow(const std::string& outputName, const std::string& optionIndexes) {
    TJob job = EmptyJob();
    job.InputFile = "/v/clip.avi";
    job.OutputName = outputName;
    job.OptionIndexes = optionIndexes;
    const int row = form.AppendJob(std::move(job));
    form.jobList.SetSelected(row);
    return row;
  }
};

// The window after its start sequence, as most tests of the parts begin.
struct StartedWindow : MainWindowFixture {
  StartedWindow() { Start(); }
};

}  // namespace app::testing
