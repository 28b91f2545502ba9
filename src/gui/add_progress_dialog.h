#pragma once
// The progress of adding many files: the count and the file being probed, with "取消". The window keeps
// repainting between files; the user's input goes only to the progress dialog while it is up.
#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "app/platform.h"

namespace gui {

class TAddProgressDialog : public app::TAddProgress {
 public:
  void SetOwner(QWidget* AOwner) { owner_ = AOwner; }
  void Begin(int ATotal) override;
  bool Step(int ADone, int ATotal, const std::string& AFileName) override;
  void End() override;
  // The dialog while an add is under way (for tests).
  QProgressDialog* Dialog() const { return dialog_.get(); }

 private:
  QPointer<QWidget> owner_;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace gui
