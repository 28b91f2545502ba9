#pragma once
// The preview's position slider. A press anywhere on it holds the preview and moves the handle there; the
// release seeks to where the handle ended. Keyboard steps seek at once.
#include <QSlider>

#include "app/main_window/main_window.h"
#include "gui/control_binding.h"

namespace gui {

class TPositionSlider : public QSlider {
  Q_OBJECT

 public:
  TPositionSlider(app::TMainWindowModel& AForm, TBindings& ABindings, QWidget* AParent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

 private:
  int ValueAt(const QPoint& APoint) const;
  app::TMainWindowModel& form_;
  bool mirroring_ = false;
  bool pressed_ = false;
};

}  // namespace gui
