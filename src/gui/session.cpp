#include "gui/session.h"

#include "base/paths.h"
#include "gui/main_window.h"
#include "gui/skins.h"

namespace gui {

TSession::TSession(const std::string& AIniFile, app::TMainWindowPaths APaths, TSessionServices AServices)
    : ini_(AIniFile),
      options_(ini_),
      qtDialogs_(options_),
      dialogs_(AServices.Dialogs ? *AServices.Dialogs : qtDialogs_) {
  const app::TPlatform platform{dialogs_, AServices.Desktop ? *AServices.Desktop : desktop_,
                                AServices.Power ? *AServices.Power : power_,
                                AServices.Sound ? *AServices.Sound : sound_, progress_};
  windowModel_ = std::make_unique<app::TMainWindowModel>(ini_, std::move(APaths), options_, platform);
  window_ = std::make_unique<TMainWindow>(*windowModel_);
  window_->OnFilesDropped = [this](const std::vector<std::string>& APaths) {
    windowModel_->AddDroppedPaths(APaths);
  };
  qtDialogs_.SetOwner(window_.get());
  progress_.SetOwner(window_.get());
}

TSession::~TSession() {
  windowModel_->Close();
  window_.reset();
  windowModel_.reset();
}

void TSession::Start(const std::vector<std::string>& AFiles, bool AShow) {
  windowModel_->Start();
  options_.LoadOptions();
  ApplySkin(windowModel_->SkinIndex());
  window_->RestoreSize();
  if (AShow) window_->show();
  windowModel_->RestoreJobJournal();
  // Files and folders named on the command line join the list as dropped ones do, in the order given.
  if (!AFiles.empty() && !windowModel_->Closed()) windowModel_->AddDroppedPaths(AFiles);
}

void TSession::AddFiles(const std::vector<std::string>& AFiles) {
  std::vector<std::string> files;
  for (const std::string& file : AFiles)
    if (base::FileExists(file)) files.push_back(file);
  if (files.empty()) return;
  dialogs_.Prepare(files);
  windowModel_->addFilesItem.Click();
  // Not asked when adding is disabled (during a run): the answer must not reach a later dialog.
  dialogs_.Forget();
}

}  // namespace gui
