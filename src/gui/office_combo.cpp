/*
 * A combo box whose rows show an icon, a bold title and, when there is one, a fainter description
 * line, kept in step with an app::TOfficeComboBox model. Bind watches the model and calls Mirror,
 * which refills the rows only when their titles or descriptions differ, then sets the index and
 * tooltip with signals blocked. A user's choice goes to the model's Select, and the box returns to
 * whatever index the model keeps. TOfficeItemDelegate reads the description from kDescriptionRole,
 * and its sizeHint and paint share one layout: two lines beside a 32-pixel icon with a
 * description, or one line beside a 20-pixel icon without.
 */
#include "gui/office_combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include "gui/qt_text.h"
#include "gui/skins.h"

namespace gui {

namespace {

// Space kept on every side of a row and between its icon and its text.
constexpr int kPadding = 4;

// A colour between two others; the description is drawn in the text colour faded towards the background
// so it reads as secondary in light and dark skins alike, while keeping its contrast.
QColor Mix(const QColor& AFrom, const QColor& ATo, double AAmount) {
  // Straight per-channel blend: AAmount 0 gives AFrom and 1 gives ATo; black text towards a white
  // base at 0.35 gives grey at 0.35 in each channel. The result is fully opaque whatever the
  // inputs' alpha.
  return QColor::fromRgbF(AFrom.redF() + (ATo.redF() - AFrom.redF()) * AAmount,
                          AFrom.greenF() + (ATo.greenF() - AFrom.greenF()) * AAmount,
                          AFrom.blueF() + (ATo.blueF() - AFrom.blueF()) * AAmount);
}

}  // namespace

// Matches paint's layout. With a 16-pixel font and a description: height max(32, 2*16+2)+8 = 42.
// Without one: max(20, 16)+8 = 28. Width is the icon plus three paddings (left, after the icon,
// right) plus the wider of the bold title and the description.
QSize TOfficeItemDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
  const QFontMetrics metrics(AOption.font);
  const bool twoLines = !AIndex.data(kDescriptionRole).toString().isEmpty();
  const int lines = twoLines ? 2 : 1;
  const int iconSize = twoLines ? 32 : 20;
  const int height = std::max(iconSize, lines * metrics.height() + (lines - 1) * 2) + 2 * kPadding;
  QFont bold = AOption.font;
  bold.setBold(true);
  const int width = iconSize + 3 * kPadding +
                    std::max(QFontMetrics(bold).horizontalAdvance(AIndex.data(Qt::DisplayRole).toString()),
                             metrics.horizontalAdvance(AIndex.data(kDescriptionRole).toString()));
  return {width, height};
}

void TOfficeItemDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                const QModelIndex& AIndex) const {
  // The style draws only the row's background and selection, since text and icon are cleared
  // first; the icon and text are then painted over it by hand.
  QStyleOptionViewItem option = AOption;
  initStyleOption(&option, AIndex);
  const QString title = option.text;
  const QString description = AIndex.data(kDescriptionRole).toString();
  const QIcon icon = option.icon;
  option.text.clear();
  option.icon = QIcon();
  const QWidget* widget = AOption.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);

  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  const QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  const QColor background = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
  const bool twoLines = !description.isEmpty();
  const int iconSize = twoLines ? 32 : 20;
  const QRect area = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const QRect iconRect(area.left(), area.center().y() - iconSize / 2 + 1, iconSize, iconSize);
  if (!icon.isNull())
    icon.paint(APainter, iconRect, Qt::AlignCenter,
               group == QPalette::Disabled ? QIcon::Disabled : QIcon::Normal);
  const QRect textRect = area.adjusted(iconSize + kPadding, 0, 0, 0);

  APainter->save();
  QFont bold = option.font;
  // The title is bold only above a description; a lone title is drawn in the normal weight.
  bold.setBold(twoLines);
  APainter->setFont(bold);
  APainter->setPen(text);
  const QFontMetrics boldMetrics(bold);
  if (!twoLines) {
    APainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       boldMetrics.elidedText(title, Qt::ElideRight, textRect.width()));
  } else {
    const QFontMetrics metrics(option.font);
    // Centres the whole block: the title, a 2-pixel gap, then the description, the same gap
    // sizeHint allows for.
    const int top = area.center().y() - (boldMetrics.height() + 2 + metrics.height()) / 2;
    const QRect titleRect(textRect.left(), top, textRect.width(), boldMetrics.height());
    APainter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                       boldMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));
    APainter->setFont(option.font);
    // The skin's own secondary text colour, which keeps its contrast; on a highlight the text colour.
    const std::optional<QColor> muted = SkinColour(AppliedSkin(), QStringLiteral("muted"));
    // Not selected and the skin has "muted": that colour. Selected: the text blended 0.2 towards
    // the highlight. No "muted": blended 0.35 towards the base.
    APainter->setPen(selected || !muted ? Mix(text, background, selected ? 0.2 : 0.35) : *muted);
    // QRect::bottom is top+height-1, so adding 3 leaves the 2-pixel gap counted in sizeHint and in
    // the centring above.
    const QRect descriptionRect(textRect.left(), titleRect.bottom() + 3, textRect.width(), metrics.height());
    APainter->drawText(descriptionRect, Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(description, Qt::ElideRight, descriptionRect.width()));
  }
  APainter->restore();
}

void UseScrollingList(QComboBox* ACombo) {
  // The popup becomes a plain scrolling list, so maxVisibleItems bounds its height rather than the
  // style sizing it.
  ACombo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  ACombo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ACombo->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// An empty AIconOf is allowed; Mirror then gives each row an empty icon.
TOfficeCombo::TOfficeCombo(TIconOf AIconOf, QWidget* AParent)
    : QComboBox(AParent), iconOf_(std::move(AIconOf)) {
  setItemDelegate(new TOfficeItemDelegate(this));
  setIconSize(QSize(20, 20));
  UseScrollingList(this);
}

void TOfficeCombo::Bind(TBindings& ABindings, app::TOfficeComboBox& AModel) {
  ABindings.Watch(AModel, [this, &AModel] { Mirror(AModel); });
  // activated comes only from the user. If the model keeps another index than the one picked, the
  // box is set back to it with signals blocked, so no second activation reaches the model.
  connect(this, &QComboBox::activated, this, [this, &AModel](int AIndex) {
    AModel.Select(AIndex);
    if (currentIndex() != AModel.ItemIndex()) {
      const QSignalBlocker block(this);
      setCurrentIndex(AModel.ItemIndex());
    }
  });
}

// Rows are compared by title and description, so a model change that leaves them equal does not
// clear and refill the list. The accessible text joins title and description with a full-width
// comma, or is the title alone when the description is empty.
void TOfficeCombo::Mirror(const app::TOfficeComboBox& AModel) {
  const QSignalBlocker block(this);
  ShowPresence(AModel, this);
  const auto& items = AModel.Items();
  bool same = count() == AModel.Count();
  for (int i = 0; same && i < count(); ++i)
    same = itemText(i) == ToQ(items[static_cast<size_t>(i)].Title) &&
           itemData(i, TOfficeItemDelegate::kDescriptionRole).toString() ==
               ToQ(items[static_cast<size_t>(i)].Description);
  if (!same) {
    clear();
    for (const app::TOfficeComboItem& item : items) {
      addItem(iconOf_ ? iconOf_(item.Icon) : QIcon(), ToQ(item.Title));
      setItemData(count() - 1, ToQ(item.Description), TOfficeItemDelegate::kDescriptionRole);
      setItemData(count() - 1, ToQ(item.Title + (item.Description.empty() ? "" : "，" + item.Description)),
                  Qt::AccessibleTextRole);
    }
  }
  setCurrentIndex(AModel.ItemIndex());
  // The tooltip is the current row's description; with no current row, for example an empty list
  // at index -1, it is cleared.
  setToolTip(currentIndex() >= 0 ? itemData(currentIndex(), TOfficeItemDelegate::kDescriptionRole).toString()
                                 : QString());
}

// The popup is at least as wide as the box: a 480 minimum on a 300-pixel box gives 480, on a
// 600-pixel box 600. A minimum of 0 leaves the popup's width alone.
void TOfficeCombo::showPopup() {
  if (popupMinimumWidth_ > 0) view()->setMinimumWidth(std::max(popupMinimumWidth_, width()));
  QComboBox::showPopup();
}

}  // namespace gui
