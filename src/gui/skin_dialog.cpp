/*
 * Builds the modal skin chooser and runs it. The constructor lists every skin, marks the current
 * one and previews each highlighted row by restyling the whole application at once. Choose runs
 * the dialog, then either returns the confirmed row or reapplies the skin that was current when it
 * opened, so a cancelled preview leaves no trace.
 */
#include "gui/skin_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/skins.h"

namespace gui {

TSkinDialog::TSkinDialog(int ACurrent, QWidget* AParent) : QDialog(AParent), current_(ACurrent) {
  setObjectName(QStringLiteral("skinDialog"));
  setWindowTitle(QStringLiteral("软件皮肤"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(QStringLiteral("选择软件皮肤："), this);
  layout->addWidget(caption);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("skinList"));
  list_->setAccessibleName(QStringLiteral("软件皮肤"));
  caption->setBuddy(list_);
  // Each row reads "name（当前） — description" for the current skin and "name — description" for the
  // others, and it carries its index in Qt::UserRole.
  for (int i = 0; i < kSkinCount; ++i) {
    const TSkinInfo skin = SkinInfo(i);
    auto* item = new QListWidgetItem(
        QStringLiteral("%1%2 — %3")
            .arg(skin.Name, i == ACurrent ? QStringLiteral("（当前）") : QString(), skin.Description),
        list_);
    item->setData(Qt::UserRole, i);
  }
  // An out-of-range current index highlights row 0. The highlight is set before the preview
  // connection exists, so opening the dialog does not restyle anything.
  list_->setCurrentRow(ACurrent >= 0 && ACurrent < kSkinCount ? ACurrent : 0);
  layout->addWidget(list_);
  connect(list_, &QListWidget::currentRowChanged, this, [](int ARow) {
    // ApplySkin returns early for the skin already applied, so going back to a row already
    // previewed does no work.
    if (ARow >= 0) ApplySkin(ARow);
  });
  // Double-click or Enter on a row confirms it, just as OK does.
  connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(420, 360);
}

std::optional<int> TSkinDialog::Choose(int ACurrent, QWidget* AParent) {
  TSkinDialog dialog(ACurrent, AParent);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  const int chosen = dialog.list_->currentRow();
  if (confirmed && chosen >= 0) return chosen;
  // Reached on Cancel, on closing the window or when no row is highlighted. It undoes whatever
  // skin was previewed last.
  ApplySkin(dialog.current_);
  return std::nullopt;
}

}  // namespace gui
