/*
 * Mirrors the main window model's position slider and sends the user's moves back. The watch
 * callback copies Max, Increment and Position into the QSlider with mirroring_ set, so the
 * valueChanged they cause is not sent back; pressed_ keeps the model's reports from moving the
 * handle while the user holds it. A left press and its release call PositionSliderPressed and
 * PositionSliderReleased around a drag; each key step calls both around a single SetPosition.
 */
#include "gui/position_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

namespace gui {

TPositionSlider::TPositionSlider(app::TMainWindowModel& AForm, TBindings& ABindings, QWidget* AParent)
    : QSlider(Qt::Horizontal, AParent), form_(AForm) {
  setObjectName(QStringLiteral("positionSlider"));
  setAccessibleName(QStringLiteral("播放位置"));
  setFocusPolicy(Qt::StrongFocus);
  ABindings.Watch(form_.positionSlider, [this] {
    ShowPresence(form_.positionSlider, this);
    // While the user holds the handle, the player's position reports do not move it.
    if (pressed_) return;
    mirroring_ = true;
    setMaximum(form_.positionSlider.Max());
    // A zero or negative Increment still gives a page step of 1.
    setPageStep(std::max(form_.positionSlider.Increment(), 1));
    setValue(form_.positionSlider.Position());
    mirroring_ = false;
  });
  connect(this, &QSlider::valueChanged, this, [this](int AValue) {
    if (!mirroring_) form_.positionSlider.SetPosition(AValue);
  });
}

int TPositionSlider::ValueAt(const QPoint& APoint) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // How far the handle can travel. With a groove 210 wide and a handle 10 wide, span is 200.
  const int span = groove.width() - handle.width();
  // Measured from the handle's centre: a press at 105 in that groove gives x = 100 and, over a
  // range of 0 to 100, value 50. Span is kept at least 1 for a groove no wider than the handle.
  const int x = APoint.x() - groove.left() - handle.width() / 2;
  return QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(span, 1));
}

void TPositionSlider::mousePressEvent(QMouseEvent* AEvent) {
  // Other buttons and a disabled slider get the default behaviour, with no hold.
  if (AEvent->button() != Qt::LeftButton || !isEnabled()) {
    QSlider::mousePressEvent(AEvent);
    return;
  }
  pressed_ = true;
  // The hold comes before setValue, so the SetPosition it triggers arrives while the preview is
  // held.
  form_.PositionSliderPressed();
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // A press beside the handle moves it there first, so it can be dragged on from the same press.
  if (!handle.contains(AEvent->position().toPoint())) setValue(ValueAt(AEvent->position().toPoint()));
  QSlider::mousePressEvent(AEvent);
}

void TPositionSlider::mouseReleaseEvent(QMouseEvent* AEvent) {
  QSlider::mouseReleaseEvent(AEvent);
  // The base handler runs first; a release that started no hold does nothing more.
  if (!pressed_ || AEvent->button() != Qt::LeftButton) return;
  pressed_ = false;
  form_.PositionSliderReleased();
}

void TPositionSlider::keyPressEvent(QKeyEvent* AEvent) {
  const int before = value();
  QSlider::keyPressEvent(AEvent);
  // A key that did not move the slider, such as a step past either end, sends nothing.
  if (value() == before) return;
  // A key step is a whole press and release: hold, move, seek.
  const int target = value();
  form_.PositionSliderPressed();
  form_.positionSlider.SetPosition(target);
  form_.PositionSliderReleased();
}

}  // namespace gui
