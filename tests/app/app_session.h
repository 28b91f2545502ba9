#pragma once
// A main window with real libraries, real media files and a memory video panel: the tests drive it the
// way a user drives the window, answering its dialogs from scripts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/job_list_columns.h"
#include "app/job_row.h"
#include "base/main_thread.h"
#include "fixtures/media_fixtures.h"
#include "main_window_fixture.h"
#include "player/output/memory_video_sink.h"
#include "support/media_libraries.h"

namespace app::testing {

// Small clips for the window's tests, made once per run.
inline std::string AppClip(const std::string& AName, double ASeconds = 1.0) {
  return fixtures::MakeClip({.name = "app_" + AName, .width = 160, .height = 120, .seconds = ASeconds});
}
inline std::string AppAudioClip(const std::string& AName) {
  return fixtures::MakeClip({.name = "app_" + AName, .format = "mp3", .seconds = 1.0, .video_codec = ""});
}

struct AppSession : MainWindowFixture {
  player::TMemoryVideoSink panel{TMainWindowModel::kVideoPanelWidth, TMainWindowModel::kVideoPanelHeight};

  // ALeftJournal: the journal an earlier session left behind, there before this one starts;
  // ARestore: the answer to the question whether to restore it.
  explicit AppSession(const std::string& ALeftJournal = {}, bool ARestore = false) {
    dialogs.questionAnswer = ARestore;
    EXPECT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
    form.SetVideoPanel(&panel);
    if (!ALeftJournal.empty()) {
      std::filesystem::create_directories(std::filesystem::path(journal).parent_path());
      std::ofstream(journal, std::ios::binary) << ALeftJournal;
    }
    Start();
  }
  ~AppSession() { form.Close(); }

  // The user picks these files in the several-files dialog.
  void AddFiles(const std::vector<std::string>& AFiles) {
    dialogs.filesAnswers.push_back(AFiles);
    form.addFilesItem.Click();
  }
  void AddFile(const std::string& AFile) {
    dialogs.fileAnswers.push_back(AFile);
    form.addFileItem.Click();
  }
  // Serves the notifications until the whole-run notification has arrived.
  bool WaitForRunEnd(std::chrono::seconds ATimeout = std::chrono::seconds(120)) {
    return base::MainThread::waitUntil([this] { return form.RunState() == TRunState::rsEnded; }, ATimeout);
  }
  std::string Cell(int ARow, int AColumn) const { return JobCell(form, ARow, AColumn); }
  // The output the row names, as the list shows it (a stopped one's unfinished name).
  std::string OutputPath(int ARow) const {
    return form.OutputFolder + "/" + form.jobList.Cell(ARow, JobListColumnIndex(TJobListColumnId::Output));
  }
  bool LogHas(const std::string& ALine) const {
    for (const std::string& line : form.LogLines)
      if (line.find(ALine) != std::string::npos) return true;
    return false;
  }
};

}  // namespace app::testing
