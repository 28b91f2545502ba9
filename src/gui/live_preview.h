#pragma once
// The live preview of the converting jobs, inside the main window: the preview pane shows the picture of
// the job converting, or a small grid of them when several convert at once, each with its time. No
// window of its own opens; the live preview switch of the options turns it off.
#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "engine/converter/previewer.h"

namespace gui {

// The latest picture of each previewing task, in the order the tasks began to preview. Main thread.
class TLivePictures : public QObject {
  Q_OBJECT

 public:
  struct TEntry {
    const void* Owner;
    QImage Picture;
    QString Caption;  // the picture's time, "hh:mm:ss.mmm" or "N/A"
  };
  static TLivePictures& Instance();
  void Show(const void* AOwner, QImage APicture, int64_t APTS);
  void Remove(const void* AOwner);
  const std::vector<TEntry>& Entries() const { return entries_; }

 signals:
  void changed();

 private:
  std::vector<TEntry> entries_;
};

// The pane over the main window's video panel while pictures come; hidden when none.
class TLivePreviewPane : public QWidget {
  Q_OBJECT

 public:
  explicit TLivePreviewPane(QWidget* AParent);
  // Where each task's picture is drawn (for tests): one cell per entry, in their order.
  std::vector<QRect> Cells() const;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  void Follow();
  int shownCount_ = -1;
};

// The engine's view of one task's live preview. Called on the worker's thread; the picture is handed
// to the main thread while the worker waits.
class TQtPreviewer : public engine::TPreviewer {
 public:
  TQtPreviewer() = default;
  ~TQtPreviewer() override;
  bool PaintFrame(const engine::TBitmap24& ABitmap, int AFrameNumber, int64_t APTS) override;
};

// Makes every conversion component without a factory of its own show its pictures in the pane.
void InstallLivePreview();

}  // namespace gui
