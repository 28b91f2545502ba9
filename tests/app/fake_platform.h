#pragma once
// Scripted answers for the window's dialogs and recorders for the desktop services: no test opens a
// window, powers the machine off or plays a sound.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/platform.h"

namespace app::testing {

struct FakeDialogs : TDialogs {
  // Answers, taken in order; an empty queue answers "cancelled".
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::vector<std::string>> filesAnswers;
  std::deque<std::optional<std::string>> folderAnswers;
  std::deque<std::optional<std::string>> pictureAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  std::deque<std::optional<int>> skinAnswers;
  bool questionAnswer = false;
  std::vector<std::string> questions;  // "caption|text" per question asked
  // The add-folder chooser's check box: what it showed each time, and the user's setting (none: left).
  std::vector<bool> subfoldersShown;
  std::optional<bool> subfoldersAnswer;
  // What was shown: "caption|text" per box; titles of the dialogs asked.
  std::vector<std::string> informations, warnings, titles;
  std::string lastFilter;
  int optionsShown = 0, aboutShown = 0;

  // An empty queue gives a value-initialised T: std::nullopt for the optional answers and an empty
  // vector for OpenFiles. Running past the queued answers therefore always reads as a cancel.
  template <typename T>
  static T Take(std::deque<T>& AQueue) {
    if (AQueue.empty()) return T{};
    T answer = AQueue.front();
    AQueue.pop_front();
    return answer;
  }
  std::optional<std::string> OpenFile(const std::string& ATitle, const std::string& AFilter) override {
    titles.push_back(ATitle);
    lastFilter = AFilter;
    return Take(fileAnswers);
  }
  std::vector<std::string> OpenFiles(const std::string& ATitle, const std::string& AFilter) override {
    titles.push_back(ATitle);
    lastFilter = AFilter;
    return Take(filesAnswers);
  }
  std::optional<std::string> ChooseFolder(const std::string& ATitle) override {
    titles.push_back(ATitle);
    return Take(folderAnswers);
  }
  std::optional<std::string> ChooseSourceFolder(const std::string& ATitle,
                                                bool& AIncludeSubfolders) override {
    // The incoming check box value is recorded before subfoldersAnswer may overwrite it, so a test
    // sees what the caller offered. The folder itself then comes from folderAnswers, and the title
    // is recorded as for any ChooseFolder call.
    subfoldersShown.push_back(AIncludeSubfolders);
    if (subfoldersAnswer) AIncludeSubfolders = *subfoldersAnswer;
    return ChooseFolder(ATitle);
  }
  // Unlike the other file dialogs, this records no title, only the filter. The second argument is
  // ignored.
  std::optional<std::string> SavePicture(const std::string& AFilter, const std::string&) override {
    lastFilter = AFilter;
    return Take(pictureAnswers);
  }
  std::optional<std::string> SaveFile(const std::string& ATitle, const std::string& AFilter,
                                      const std::string&) override {
    titles.push_back(ATitle);
    lastFilter = AFilter;
    return Take(saveAnswers);
  }
  void Information(const std::string& ACaption, const std::string& AText) override {
    informations.push_back(ACaption + "|" + AText);
  }
  void Warning(const std::string& ACaption, const std::string& AText) override {
    warnings.push_back(ACaption + "|" + AText);
  }
  bool Question(const std::string& ACaption, const std::string& AText) override {
    questions.push_back(ACaption + "|" + AText);
    return questionAnswer;
  }
  // The two-button question: recorded with its buttons, "caption|text|yes|no", answered as a question.
  std::vector<std::string> confirmations;
  // Confirm shares questionAnswer with Question, so one flag answers every question and
  // confirmation in a test alike.
  bool Confirm(const std::string& ACaption, const std::string& AText, const std::string& AYes,
               const std::string& ANo) override {
    confirmations.push_back(ACaption + "|" + AText + "|" + AYes + "|" + ANo);
    return questionAnswer;
  }
  // The int argument is ignored. An empty queue gives std::nullopt.
  std::optional<int> ChooseSkin(int) override { return Take(skinAnswers); }
  void ShowOptions() override { ++optionsShown; }
  void ShowAbout() override { ++aboutShown; }
};

struct FakeDesktop : TDesktop {
  std::vector<std::string> folders, documents, urls;
  void OpenFolder(const std::string& AFolder) override { folders.push_back(AFolder); }
  void OpenDocument(const std::string& AFile) override { documents.push_back(AFile); }
  void OpenUrl(const std::string& AUrl) override { urls.push_back(AUrl); }
  std::vector<std::string> notifications;  // "title|text" each
  void Notify(const std::string& ATitle, const std::string& AText) override {
    notifications.push_back(ATitle + "|" + AText);
  }
};

struct FakePower : TSystemPower {
  int requests = 0;
  bool allow = true;
  // Every request is counted, refused or not. A refusal fills AReason with a fixed text that a
  // caller can show.
  bool PowerOff(std::string& AReason) override {
    ++requests;
    if (!allow) AReason = "Access denied";
    return allow;
  }
};

struct FakeSound : TSoundPlayer {
  std::vector<std::string> played;
  void Play(const std::string& AFileName) override { played.push_back(AFileName); }
};

struct FakeAddProgress : TAddProgress {
  int begun = 0, ended = 0;
  std::vector<std::string> steps;  // "done/total name"
  int cancelAtStep = -1;           // answer "cancelled" at this step (0-based)
  // The count passed to Begin is ignored; only the number of Begin and End calls is kept.
  void Begin(int) override { ++begun; }
  bool Step(int ADone, int ATotal, const std::string& AFileName) override {
    steps.push_back(std::to_string(ADone) + "/" + std::to_string(ATotal) + " " + AFileName);
    // The step is recorded before it is answered, so a cancelled step still appears in steps. With
    // cancelAtStep = 2, the first two calls return true and the third returns false, since
    // steps.size() - 1 is then 2. The default -1 never matches.
    return static_cast<int>(steps.size()) - 1 != cancelAtStep;
  }
  void End() override { ++ended; }
};

}  // namespace app::testing
