#pragma once
// A link label in the skin's link colour: the palette's default blue is unreadable on dark skins, and a
// style sheet cannot set a rich-text link's colour.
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
