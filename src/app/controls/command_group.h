#pragma once
// The controls that carry one command (toolbar button, menu items, the drop-down's items): enabling or
// disabling the command means all of them. A view shows a toolbar member's disabled picture while it is
// disabled.
#include <initializer_list>
#include <vector>

#include "app/controls/control.h"

namespace app {

class TCommandGroup {
 public:
  TCommandGroup(std::initializer_list<TControl*> AMembers) : members_(AMembers) {}
  void SetEnabled(bool AEnabled) {
    for (TControl* member : members_) member->SetEnabled(AEnabled);
  }
  // True when every member is enabled.
  bool Enabled() const {
    for (const TControl* member : members_)
      if (!member->Enabled()) return false;
    return true;
  }
  const std::vector<TControl*>& Members() const { return members_; }

 private:
  std::vector<TControl*> members_;
};

}  // namespace app
