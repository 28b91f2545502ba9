#pragma once
// The category and preset choosers: a pick-list whose entries carry a picture, a title and a one-line
// description. The drop-down shows each entry as picture, bold title and grey description; the closed
// box shows picture and title.
#include <QComboBox>
#include <QStyledItemDelegate>
#include <functional>

#include "app/controls/office_combo_box.h"
#include "gui/control_binding.h"

namespace gui {

// Draws one drop-down entry: picture, title, and the description below it when there is one.
class TOfficeItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kDescriptionRole = Qt::UserRole + 1;
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override;
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
};

// Every chooser's list opens below its box, whole when its entries fit and with a scroll bar when they
// do not. The style's own pop-up (a menu over the box) shows no scroll bar and covers entries with its
// scroll arrows; and a list made before this choice keeps the style's "no scroll bar", so it is set
// again here.
void UseScrollingList(QComboBox* ACombo);

class TOfficeCombo : public QComboBox {
  Q_OBJECT

 public:
  using TIconOf = std::function<QIcon(int)>;
  // AIconOf gives the picture of an entry's icon number.
  TOfficeCombo(TIconOf AIconOf, QWidget* AParent = nullptr);
  // Mirrors the model and sends the user's picks to it.
  void Bind(TBindings& ABindings, app::TOfficeComboBox& AModel);
  // The drop-down is at least this wide (the descriptions are longer than the box).
  void SetPopupMinimumWidth(int AWidth) { popupMinimumWidth_ = AWidth; }
  void showPopup() override;

 private:
  void Mirror(const app::TOfficeComboBox& AModel);
  TIconOf iconOf_;
  int popupMinimumWidth_ = 0;
};

}  // namespace gui
