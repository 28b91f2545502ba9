#pragma once
// What the main window needs of the desktop it runs on: dialogs and message boxes, the file manager and
// browser, power-off, the after-run sound and the progress of a long add. The Qt application implements
// these; tests answer them with scripted fakes, so no test opens a window, powers anything off or plays
// a sound.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // The one-file open dialog (chosen files must exist); nothing when cancelled. AFilter is the
  // "description|patterns|..." text of the file-type filter, its first entry selected.
  virtual std::optional<std::string> OpenFile(const std::string& ATitle, const std::string& AFilter) = 0;
  // The several-files open dialog; empty when cancelled.
  virtual std::vector<std::string> OpenFiles(const std::string& ATitle, const std::string& AFilter) = 0;
  // A folder chooser; nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& ATitle) = 0;
  // The folder chooser of the add-folder command, with a "包含子文件夹" check box shown as
  // AIncludeSubfolders says and the user's choice written back to it; nothing when cancelled. Without a
  // check box of its own it is the plain folder chooser.
  virtual std::optional<std::string> ChooseSourceFolder(const std::string& ATitle, bool& AIncludeSubfolders) {
    (void)AIncludeSubfolders;
    return ChooseFolder(ATitle);
  }
  // A save dialog for a picture (overwrite prompt, path must exist); nothing when cancelled.
  virtual std::optional<std::string> SavePicture(const std::string& AFilter,
                                                 const std::string& ADefaultExt) = 0;
  // A save dialog for a file of the filter's type (overwrite prompt, path must exist; ADefaultExt added to
  // a name without an extension); nothing when cancelled.
  virtual std::optional<std::string> SaveFile(const std::string& ATitle, const std::string& AFilter,
                                              const std::string& ADefaultExt) = 0;
  // An information box (a user's mistake), OK button.
  virtual void Information(const std::string& ACaption, const std::string& AText) = 0;
  // A warning box (a run's error), OK button.
  virtual void Warning(const std::string& ACaption, const std::string& AText) = 0;
  // A yes/no question; true for yes.
  virtual bool Question(const std::string& ACaption, const std::string& AText) = 0;
  // A question whose two buttons say what they do; true for AYes. Without buttons of its own it is
  // the yes/no question.
  virtual bool Confirm(const std::string& ACaption, const std::string& AText, const std::string& AYes,
                       const std::string& ANo) {
    (void)AYes, (void)ANo;
    return Question(ACaption, AText);
  }
  // The skin chooser with the current skin marked: the confirmed skin, nothing when cancelled.
  virtual std::optional<int> ChooseSkin(int ACurrent) = 0;
  // The options dialog and the about box, shown modally.
  virtual void ShowOptions() = 0;
  virtual void ShowAbout() = 0;
};

// The desktop's default handlers. A handler that cannot be found or fails is reported later, on the UI
// thread, through OnOpenFailed with the path and the reason, so the user can open it by hand.
class TDesktop {
 public:
  virtual ~TDesktop() = default;
  std::function<void(const std::string& APath, const std::string& AReason)> OnOpenFailed;
  virtual void OpenFolder(const std::string& AFolder) = 0;  // the file manager
  virtual void OpenDocument(const std::string& AFile) = 0;  // help pages
  virtual void OpenUrl(const std::string& AUrl) = 0;        // the web site
  // A desktop notification, shown only while none of the program's windows is active (a person
  // looking at the window reads its status bar).
  virtual void Notify(const std::string& ATitle, const std::string& AText) { (void)ATitle, (void)AText; }
};

class TSystemPower {
 public:
  virtual ~TSystemPower() = default;
  // Asks the system to power off. False, with the reason in AReason, when the request was refused.
  virtual bool PowerOff(std::string& AReason) = 0;
};

class TSoundPlayer {
 public:
  virtual ~TSoundPlayer() = default;
  // Plays a sound file once and returns at once; a missing or unplayable file is ignored.
  virtual void Play(const std::string& AFileName) = 0;
};

// The progress of an add operation that works through many files. The window keeps repainting while it
// is shown.
class TAddProgress {
 public:
  virtual ~TAddProgress() = default;
  // Before the first file, with the number of files to go through.
  virtual void Begin(int ATotal) = 0;
  // Before each file: ADone files are through, AFileName is next. False when the user cancelled; the
  // add then ends before that file (the files added so far stay).
  virtual bool Step(int ADone, int ATotal, const std::string& AFileName) = 0;
  // After the last file, or when the add ended early.
  virtual void End() = 0;
};

// The services a main window is created with; each must outlive it.
struct TPlatform {
  TDialogs& Dialogs;
  TDesktop& Desktop;
  TSystemPower& Power;
  TSoundPlayer& Sound;
  TAddProgress& AddProgress;
};

}  // namespace app
