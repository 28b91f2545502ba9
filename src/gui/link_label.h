#pragma once
// A link in the window's text colour, underlined: the palette's link blue is unreadable on dark skins,
// and a skin's sheet cannot set it.
#include <QLabel>

namespace gui {

class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLinkLabel(QWidget* AParent = nullptr);
  void SetCaption(const QString& ACaption);

 protected:
  void changeEvent(QEvent* AEvent) override;

 private:
  void Render();
  QString caption_;
};

}  // namespace gui
