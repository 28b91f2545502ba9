/*
 * Implements app::TDialogs with Qt file dialogs and message boxes parented to owner_, converting
 * text with ToQ and FromQ. The file dialogs and message boxes run with exec; a cancelled file
 * dialog gives nullopt or an empty list. TPreparedDialogs answers one OpenFiles call with the
 * files given to Prepare and passes every other call to the dialogs it wraps.
 */
#include "gui/qt_dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include "gui/about_dialog.h"
#include "gui/file_filter.h"
#include "gui/options_dialog.h"
#include "gui/qt_text.h"
#include "gui/skin_dialog.h"

namespace gui {

namespace {

// The open dialogs show the descriptions as they are; the patterns are for Qt only.
void SetupOpenDialog(QFileDialog& ADialog, const std::string& AFilter, QAbstractFileIconProvider* ATypes) {
  ADialog.setIconProvider(ATypes);
  const QStringList filters = QtNameFilters(AFilter);
  ADialog.setOption(QFileDialog::HideNameFilterDetails);
  ADialog.setNameFilters(filters);
  // The first filter is selected so the list opens filtered by it.
  if (!filters.isEmpty()) ADialog.selectNameFilter(filters.first());
}

void Box(QWidget* AOwner, QMessageBox::Icon AIcon, const std::string& ACaption, const std::string& AText) {
  QMessageBox box(AIcon, ToQ(ACaption), ToQ(AText), QMessageBox::NoButton, AOwner);
  // The box's only button; exec returns once it is pressed or the box is closed.
  box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace

std::optional<std::string> TQtDialogs::OpenFile(const std::string& ATitle, const std::string& AFilter) {
  QFileDialog dialog(owner_, ToQ(ATitle));
  dialog.setFileMode(QFileDialog::ExistingFile);
  SetupOpenDialog(dialog, AFilter, &typeNames_);
  // Cancelling or selecting nothing gives nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(dialog.selectedFiles().first());
}

std::vector<std::string> TQtDialogs::OpenFiles(const std::string& ATitle, const std::string& AFilter) {
  QFileDialog dialog(owner_, ToQ(ATitle));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  SetupOpenDialog(dialog, AFilter, &typeNames_);
  std::vector<std::string> files;
  // Cancelling gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& file : dialog.selectedFiles()) files.push_back(FromQ(file));
  return files;
}

std::optional<std::string> TQtDialogs::ChooseFolder(const std::string& ATitle) {
  QFileDialog dialog(owner_, ToQ(ATitle));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setIconProvider(&typeNames_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FromQ(dialog.selectedFiles().first());
}

std::optional<std::string> TQtDialogs::ChooseSourceFolder(const std::string& ATitle,
                                                          bool& AIncludeSubfolders) {
  QFileDialog dialog(owner_, ToQ(ATitle));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // Qt's own dialog, so the check box can sit below the folder list.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&typeNames_);
  auto* subfolders = new QCheckBox(QStringLiteral("包含子文件夹"), &dialog);
  subfolders->setObjectName(QStringLiteral("includeSubfolders"));
  subfolders->setChecked(AIncludeSubfolders);
  // The check box takes a new row under the dialog's grid, spanning all its columns.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(subfolders, grid->rowCount(), 0, 1, grid->columnCount());
  // A cancelled dialog leaves AIncludeSubfolders as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  AIncludeSubfolders = subfolders->isChecked();
  return FromQ(dialog.selectedFiles().first());
}

std::optional<std::string> TQtDialogs::SavePicture(const std::string& AFilter,
                                                   const std::string& ADefaultExt) {
  // An empty title keeps the dialog's default title.
  return SaveFile("", AFilter, ADefaultExt);
}

std::optional<std::string> TQtDialogs::SaveFile(const std::string& ATitle, const std::string& AFilter,
                                                const std::string& ADefaultExt) {
  QFileDialog dialog(owner_);
  if (!ATitle.empty()) dialog.setWindowTitle(ToQ(ATitle));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setIconProvider(&typeNames_);
  dialog.setNameFilters(QtNameFilters(AFilter));
  // Added when the typed name has no suffix of its own.
  dialog.setDefaultSuffix(ToQ(ADefaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The folder must exist; the overwrite question is the dialog's own.
  const QString file = dialog.selectedFiles().first();
  // A path whose folder does not exist gives nullopt, as a cancel would.
  if (!QFileInfo(file).absoluteDir().exists()) return std::nullopt;
  return FromQ(file);
}

void TQtDialogs::Information(const std::string& ACaption, const std::string& AText) {
  Box(owner_, QMessageBox::Information, ACaption, AText);
}

void TQtDialogs::Warning(const std::string& ACaption, const std::string& AText) {
  Box(owner_, QMessageBox::Warning, ACaption, AText);
}

bool TQtDialogs::Question(const std::string& ACaption, const std::string& AText) {
  QMessageBox box(QMessageBox::Question, ToQ(ACaption), ToQ(AText), QMessageBox::NoButton, owner_);
  QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
  box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  box.exec();
  // True only for the Yes button; any other way out gives false.
  return box.clickedButton() == yes;
}

bool TQtDialogs::Confirm(const std::string& ACaption, const std::string& AText, const std::string& AYes,
                         const std::string& ANo) {
  QMessageBox box(QMessageBox::Question, ToQ(ACaption), ToQ(AText), QMessageBox::NoButton, owner_);
  QPushButton* yes = box.addButton(ToQ(AYes), QMessageBox::AcceptRole);
  QPushButton* no = box.addButton(ToQ(ANo), QMessageBox::RejectRole);
  // The safe answer is the default and the Escape key's: going on.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  // Only the AYes button gives true.
  return box.clickedButton() == yes;
}

std::optional<int> TQtDialogs::ChooseSkin(int ACurrent) { return TSkinDialog::Choose(ACurrent, owner_); }

void TQtDialogs::ShowOptions() {
  TOptionsDialog dialog(options_, owner_);
  // Run shows the model and leaves it cancelled however the dialog ends.
  dialog.Run();
}

void TQtDialogs::ShowAbout() {
  TAboutDialog dialog(owner_);
  dialog.exec();
}

std::vector<std::string> TPreparedDialogs::OpenFiles(const std::string& ATitle, const std::string& AFilter) {
  // With nothing prepared, the real dialog asks.
  if (!prepared_) return inner_.OpenFiles(ATitle, AFilter);
  std::vector<std::string> files = std::move(*prepared_);
  // Reset after the move, so the next call asks again.
  prepared_.reset();
  return files;
}

}  // namespace gui
