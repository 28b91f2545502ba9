#pragma once
// The main window's dialogs and message boxes, as Qt dialogs over the window.
#include <QPointer>
#include <QWidget>

#include "app/options_model.h"
#include "app/platform.h"
#include "gui/file_type_names.h"

namespace gui {

class TQtDialogs : public app::TDialogs {
 public:
  explicit TQtDialogs(app::TOptionsModel& AOptions) : options_(AOptions) {}
  // The window the dialogs belong to (centred on, modal for).
  void SetOwner(QWidget* AOwner) { owner_ = AOwner; }

  std::optional<std::string> OpenFile(const std::string& ATitle, const std::string& AFilter) override;
  std::vector<std::string> OpenFiles(const std::string& ATitle, const std::string& AFilter) override;
  std::optional<std::string> ChooseFolder(const std::string& ATitle) override;
  std::optional<std::string> ChooseSourceFolder(const std::string& ATitle, bool& AIncludeSubfolders) override;
  std::optional<std::string> SavePicture(const std::string& AFilter, const std::string& ADefaultExt) override;
  std::optional<std::string> SaveFile(const std::string& ATitle, const std::string& AFilter,
                                      const std::string& ADefaultExt) override;
  void Information(const std::string& ACaption, const std::string& AText) override;
  void Warning(const std::string& ACaption, const std::string& AText) override;
  bool Question(const std::string& ACaption, const std::string& AText) override;
  bool Confirm(const std::string& ACaption, const std::string& AText, const std::string& AYes,
               const std::string& ANo) override;
  std::optional<int> ChooseSkin(int ACurrent) override;
  void ShowOptions() override;
  void ShowAbout() override;

 private:
  app::TOptionsModel& options_;
  QPointer<QWidget> owner_;
  TFileTypeNames typeNames_;  // outlives every file dialog, which only borrows it
};

// Answers the several-files dialog with files known beforehand (the command line, a drop on the window)
// instead of asking; everything else goes to the dialogs it wraps.
class TPreparedDialogs : public app::TDialogs {
 public:
  explicit TPreparedDialogs(app::TDialogs& AInner) : inner_(AInner) {}
  // The next OpenFiles answers with these files, without a dialog. Cleared by that call or by Forget.
  void Prepare(std::vector<std::string> AFiles) { prepared_ = std::move(AFiles); }
  void Forget() { prepared_.reset(); }

  std::optional<std::string> OpenFile(const std::string& ATitle, const std::string& AFilter) override {
    return inner_.OpenFile(ATitle, AFilter);
  }
  std::vector<std::string> OpenFiles(const std::string& ATitle, const std::string& AFilter) override;
  std::optional<std::string> ChooseFolder(const std::string& ATitle) override {
    return inner_.ChooseFolder(ATitle);
  }
  std::optional<std::string> ChooseSourceFolder(const std::string& ATitle,
                                                bool& AIncludeSubfolders) override {
    return inner_.ChooseSourceFolder(ATitle, AIncludeSubfolders);
  }
  std::optional<std::string> SavePicture(const std::string& AFilter,
                                         const std::string& ADefaultExt) override {
    return inner_.SavePicture(AFilter, ADefaultExt);
  }
  std::optional<std::string> SaveFile(const std::string& ATitle, const std::string& AFilter,
                                      const std::string& ADefaultExt) override {
    return inner_.SaveFile(ATitle, AFilter, ADefaultExt);
  }
  void Information(const std::string& ACaption, const std::string& AText) override {
    inner_.Information(ACaption, AText);
  }
  void Warning(const std::string& ACaption, const std::string& AText) override {
    inner_.Warning(ACaption, AText);
  }
  bool Question(const std::string& ACaption, const std::string& AText) override {
    return inner_.Question(ACaption, AText);
  }
  bool Confirm(const std::string& ACaption, const std::string& AText, const std::string& AYes,
               const std::string& ANo) override {
    return inner_.Confirm(ACaption, AText, AYes, ANo);
  }
  std::optional<int> ChooseSkin(int ACurrent) override { return inner_.ChooseSkin(ACurrent); }
  void ShowOptions() override { inner_.ShowOptions(); }
  void ShowAbout() override { inner_.ShowAbout(); }

 private:
  app::TDialogs& inner_;
  std::optional<std::vector<std::string>> prepared_;
};

}  // namespace gui
