#pragma once
// A track bar: a position from 0 to Max, moved by the user (press, drag, release) or by code.
#include "app/controls/control.h"

namespace app {

class TSlider : public TControl {
 public:
  using TControl::TControl;

  int Position() const { return position_; }
  // Kept within 0..Max.
  void SetPosition(int APosition) {
    Assign(position_, APosition < 0 ? 0 : APosition > max_ ? max_ : APosition);
  }
  int Max() const { return max_; }
  void SetMax(int AMax) {
    Assign(max_, AMax < 0 ? 0 : AMax);
    if (position_ > max_) SetPosition(max_);
  }
  int Increment() const { return increment_; }
  void SetIncrement(int AIncrement) { Assign(increment_, AIncrement); }

 private:
  int position_ = 0;
  int max_ = 100;
  int increment_ = 1;
};

// A caption-only control.
class TLabel : public TControl {
 public:
  using TControl::TControl;
};

}  // namespace app
