#include "gui/log_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/qt_text.h"

namespace gui {

TLogWindow::TLogWindow(app::TMainWindowModel& AForm, QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("logWindow"));
  setWindowTitle(QStringLiteral("日志"));
  setModal(false);
  resize(640, 400);
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("logText"));
  text_->setAccessibleName(QStringLiteral("日志内容"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = text_->font();
  mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
  text_->setFont(mono);
  layout->addWidget(text_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton(QStringLiteral("复制全部"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  QStringList lines;
  for (const std::string& line : AForm.LogLines) lines << ToQ(line);
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
  bindings_.Connect(AForm.LogAppended, [this](const std::string& ALine) { Append(ALine); });
}

void TLogWindow::Append(const std::string& ALine) {
  // The newest line stays in view unless the user scrolled back to read an older one.
  QScrollBar* bar = text_->verticalScrollBar();
  const bool atEnd = bar->value() == bar->maximum();
  text_->appendPlainText(ToQ(ALine));
  if (atEnd) bar->setValue(bar->maximum());
}

}  // namespace gui
