#include "gui/add_progress_dialog.h"

#include <QCoreApplication>

#include "base/paths.h"
#include "gui/qt_text.h"

namespace gui {

void TAddProgressDialog::Begin(int ATotal) {
  dialog_ = std::make_unique<QProgressDialog>(owner_);
  dialog_->setObjectName(QStringLiteral("addProgressDialog"));
  dialog_->setWindowTitle(QStringLiteral("添加文件"));
  dialog_->setCancelButtonText(QStringLiteral("取消"));
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setRange(0, ATotal);
  // A short add finishes before the dialog would flash up.
  dialog_->setMinimumDuration(400);
  dialog_->setMinimumWidth(420);
  dialog_->setValue(0);
}

bool TAddProgressDialog::Step(int ADone, int ATotal, const std::string& AFileName) {
  if (!dialog_) return true;
  dialog_->setLabelText(QStringLiteral("正在添加第 %1 个文件，共 %2 个：\n%3")
                            .arg(ADone + 1)
                            .arg(ATotal)
                            .arg(ToQ(base::ExtractFileName(AFileName))));
  dialog_->setValue(ADone);
  // Until the dialog is up, nothing may reach the window beneath it; afterwards the dialog is modal.
  QCoreApplication::processEvents(dialog_->isVisible() ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
  return !dialog_->wasCanceled();
}

void TAddProgressDialog::End() {
  if (!dialog_) return;
  dialog_->close();
  dialog_.reset();
}

}  // namespace gui
