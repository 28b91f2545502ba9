/*
 * Shows the window model's log lines in a read-only text box, filtered by the problems-only check
 * box. ShowAll rebuilds the whole text from form_.LogLines when the window is made and whenever
 * the filter changes. Append adds each line the model announces through LogAppended. Both apply
 * the same filter through Shown.
 */
#include "gui/log_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/log_line.h"
#include "gui/qt_text.h"

namespace gui {

TLogWindow::TLogWindow(app::TMainWindowModel& AForm, QWidget* AParent) : QDialog(AParent), form_(AForm) {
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
  // Monospaced families in order of preference, the second covering Chinese text.
  mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
  text_->setFont(mono);
  layout->addWidget(text_);
  auto* bottom = new QHBoxLayout;
  problemsOnly_ = new QCheckBox(QStringLiteral("只显示警告和错误"), this);
  problemsOnly_->setObjectName(QStringLiteral("problemsOnly"));
  bottom->addWidget(problemsOnly_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* copy = buttons->addButton(QStringLiteral("复制全部"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  bottom->addWidget(buttons, 1);
  layout->addLayout(bottom);
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(text_->toPlainText()); });
  // close hides the non-modal dialog; the main window keeps it and shows it again.
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(problemsOnly_, &QCheckBox::toggled, this, [this] { ShowAll(); });

  ShowAll();
  bindings_.Connect(AForm.LogAppended, [this](const std::string& ALine) { Append(ALine); });
}

bool TLogWindow::Shown(const std::string& ALine) const {
  // With the box unchecked, every line is shown.
  return !problemsOnly_->isChecked() || app::IsProblemLogLine(ALine);
}

void TLogWindow::ShowAll() {
  QStringList lines;
  for (const std::string& line : form_.LogLines)
    if (Shown(line)) lines << ToQ(line);
  // One setPlainText call for all the lines, rather than appending each one.
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  // Opens scrolled to the newest line.
  text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

void TLogWindow::Append(const std::string& ALine) {
  if (!Shown(ALine)) return;
  // The newest line stays in view unless the user scrolled back to read an older one.
  QScrollBar* bar = text_->verticalScrollBar();
  // Checked before the append, since appending raises the maximum.
  const bool atEnd = bar->value() == bar->maximum();
  text_->appendPlainText(ToQ(ALine));
  if (atEnd) bar->setValue(bar->maximum());
}

}  // namespace gui
