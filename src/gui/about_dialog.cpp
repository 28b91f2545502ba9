/*
 * Builds the modal about box: the application icon on the left, and on the right the product name
 * in large bold type, the version, a short description and where help is found. A single default
 * "确定" button accepts the dialog. The version comes from VORNEL_VERSION at build time, or a fixed
 * default when the build does not set it.
 */
#include "gui/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window/main_window.h"
#include "gui/resources.h"

#ifndef VORNEL_VERSION
#define VORNEL_VERSION "0.0"
#endif

namespace gui {

QString VersionText() { return QStringLiteral(VORNEL_VERSION); }

TAboutDialog::TAboutDialog(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(QStringLiteral("关于软件"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(12);
  auto* body = new QHBoxLayout;
  body->setSpacing(16);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("aboutPicture"));
  const QIcon icon = AppIcon();
  // A null icon leaves the picture empty; otherwise it is drawn at 72×72 for the screen's pixel
  // ratio, so it stays sharp on high-DPI displays.
  if (!icon.isNull()) picture->setPixmap(icon.pixmap(QSize(72, 72), devicePixelRatioF()));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  body->addWidget(picture);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  auto* name = new QLabel(QString::fromUtf8(app::kProductName), this);
  QFont nameFont = name->font();
  // At 1.8 times the default size, a 9 pt font becomes 16.2 pt.
  nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
  nameFont.setBold(true);
  name->setFont(nameFont);
  texts->addWidget(name);
  texts->addWidget(new QLabel(QStringLiteral("版本 %1").arg(VersionText()), this));
  texts->addWidget(new QLabel(QStringLiteral("视频、音频文件批量转换工具"), this));
  texts->addWidget(new QLabel(QStringLiteral("帮助：菜单“帮助 → 帮助系统”"), this));
  texts->addStretch(1);
  body->addLayout(texts, 1);
  layout->addLayout(body);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // The width is raised to at least 360, while the height stays at the size hint.
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

}  // namespace gui
