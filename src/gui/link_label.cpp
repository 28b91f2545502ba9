/*
 * Draws its caption as one rich-text link coloured with the palette's foreground colour. The link
 * is rebuilt when the caption, style, palette or enabled state changes, so a skin change recolours
 * it.
 */
#include "gui/link_label.h"

#include <QEvent>

#include "gui/skins.h"

namespace gui {

TLinkLabel::TLinkLabel(QWidget* AParent) : QLabel(AParent) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::SetCaption(const QString& ACaption) {
  caption_ = ACaption;
  setAccessibleName(ACaption);
  Render();
}

void TLinkLabel::changeEvent(QEvent* AEvent) {
  QLabel::changeEvent(AEvent);
  if (AEvent->type() == QEvent::StyleChange || AEvent->type() == QEvent::PaletteChange ||
      AEvent->type() == QEvent::EnabledChange)
    Render();
}

void TLinkLabel::Render() {
  const QColor colour =
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
  const QString html = QStringLiteral("<a href=\"#\" style=\"color:%1; text-decoration:underline;\">%2</a>")
                           .arg(colour.name(), caption_.toHtmlEscaped());
  // Skipping an equal text avoids a needless relayout.
  if (text() != html) setText(html);
}

}  // namespace gui
