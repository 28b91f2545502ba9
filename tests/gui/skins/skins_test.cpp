// Every skin as the program applies it: Qt parses the sheet without a warning, the pictures it points at
// exist, and the widgets come out in the colours palette.tsv declares (the contrast checks rest on them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QSvgRenderer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "gui/skins/qt_app.h"
#include "gui/skins/skin_palette.h"

namespace skins_test {
namespace {

// Used both as the test parameter range and as the length the chooser list must have.
constexpr int kSkinCount = 11;

QString SheetPath(int skin) { return QString(":/skins/skin%1.qss").arg(skin); }

std::string Hex(const QColor& colour) { return colour.name().toStdString(); }

// VORNEL_SKIN_SHOTS=<folder> keeps the painted window with its menu, pop-up and message box side by side as
// one PNG file for a person to look at.
void KeepShots(const QString& name, QPixmap window, QList<QPixmap> others) {
  const QString folder = qEnvironmentVariable("VORNEL_SKIN_SHOTS");
  // The sheet is written only when the variable names a folder that exists or can be created.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  // Compose in device pixels, so a high-DPI run shows its real sharpness.
  window.setDevicePixelRatio(1);
  // The other pictures are stacked in one column with an 8 px gap after each; the column is as
  // wide as the widest of them.
  int width = 0, height = 0;
  for (QPixmap& other : others) {
    other.setDevicePixelRatio(1);
    width = std::max(width, other.width());
    height += other.height() + 8;
  }
  // Window, gap, then the column. For example, a 801x541 window with others of 200x300 and 150x100
  // gives a 1009x541 sheet.
  QPixmap sheet(window.width() + 8 + width, std::max(window.height(), height));
  // The grey shows through the gaps and wherever one side is shorter than the other.
  sheet.fill(Qt::gray);
  QPainter painter(&sheet);
  painter.drawPixmap(0, 0, window);
  int y = 0;
  for (const QPixmap& other : others) {
    painter.drawPixmap(window.width() + 8, y, other);
    y += other.height() + 8;
  }
  painter.end();
  sheet.save(folder + "/" + name + ".png");
}

// A window with one of every widget class the program shows, laid out like the main window.
struct Zoo {
  QMainWindow window;
  // These pointers refer to widgets the window owns through the layouts, tool bar and menu bar;
  // the tests read them after construction.
  QMenu* menu = nullptr;
  QComboBox* combo = nullptr;
  QLineEdit* edit = nullptr;
  QTreeView* list = nullptr;
  QLabel* disabledLabel = nullptr;
  QWidget* plainArea = nullptr;
  // The model is a member shared by the tree and the table, not owned by either view.
  QStandardItemModel model{3, 3};

  Zoo() {
    // The same menu serves as the menu bar's first menu and as the tool button's drop-down.
    QMenu* file = menu = window.menuBar()->addMenu("文件");
    file->addAction("添加文件");
    // A disabled and a checked entry make the sheet's rules for those menu states get painted.
    file->addAction("退出")->setEnabled(false);
    QAction* checkable = file->addAction("转换完成后关机");
    checkable->setCheckable(true);
    checkable->setChecked(true);
    QToolBar* tools = window.addToolBar("工具");
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->addAction(QIcon(":/icons/toolbar/start.svg"), "开始");
    tools->addAction(QIcon(":/icons/toolbar/stop.svg"), "停止")->setEnabled(false);
    auto* add = new QToolButton;
    add->setText("添加");
    add->setMenu(file);
    add->setPopupMode(QToolButton::MenuButtonPopup);
    tools->addWidget(add);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    list = new QTreeView;
    list->setModel(&model);
    list->setAlternatingRowColors(true);
    model.setHorizontalHeaderLabels({"输入文件", "视频时间", "转换进度"});
    for (int row = 0; row < 3; ++row)
      model.setItem(row, 0, new QStandardItem(QString("clip%1.avi").arg(row)));
    // Row 1 is selected, so the selection colours appear in the grab.
    list->selectionModel()->select(model.index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    layout->addWidget(list);
    auto* table = new QTableView;
    table->setModel(&model);
    table->setFixedHeight(60);
    layout->addWidget(table);

    auto* group = new QGroupBox("预置选项");
    auto* row = new QHBoxLayout(group);
    combo = new QComboBox;
    combo->addItems({"保持原分辨率", "1920*1080"});
    row->addWidget(combo);
    auto* disabledCombo = new QComboBox;
    disabledCombo->addItem("128 kbps");
    disabledCombo->setEnabled(false);
    row->addWidget(disabledCombo);
    edit = new QLineEdit;
    row->addWidget(edit);
    auto* check = new QCheckBox("覆盖");
    check->setChecked(true);
    row->addWidget(check);
    row->addWidget(new QRadioButton("关机"));
    layout->addWidget(group);

    auto* controls = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    controls->addWidget(slider);
    auto* progress = new QProgressBar;
    progress->setValue(60);
    controls->addWidget(progress);
    controls->addWidget(new QPushButton("浏览"));
    auto* disabledButton = new QPushButton("打开");
    disabledButton->setEnabled(false);
    controls->addWidget(disabledButton);
    controls->addWidget(new QLabel("输出目录："));
    // Kept so the colour test can read the Disabled WindowText colour the sheet gives it.
    disabledLabel = new QLabel("视频缩放：");
    disabledLabel->setEnabled(false);
    controls->addWidget(disabledLabel);
    controls->addWidget(new QScrollBar(Qt::Horizontal));
    layout->addLayout(controls);
    // An empty fixed-height widget, so its centre shows the bare window background.
    plainArea = new QWidget;
    plainArea->setFixedHeight(20);
    layout->addWidget(plainArea);
    window.setCentralWidget(central);
    window.resize(801, 541);
  }
};

class SkinTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Drains messages left by earlier tests, so each skin's checks see only its own.
    TakeQtWarnings();
    sheet_ = ResourceText(SheetPath(GetParam()));
    // ResourceText returns empty for a missing resource, so a missing sheet stops the test here.
    ASSERT_FALSE(sheet_.isEmpty()) << SheetPath(GetParam()).toStdString();
    // Set on the application, so every widget created afterwards is styled by it.
    qApp->setStyleSheet(sheet_);
  }
  // Cleared, so the next test starts from plain Fusion with no sheet.
  void TearDown() override { qApp->setStyleSheet({}); }

  QString sheet_;
};

TEST_P(SkinTest, QtParsesItAndPaintsEveryWidgetWithoutAWarning) {
  Zoo zoo;
  zoo.window.show();
  const QPixmap window = zoo.window.grab();
  // Each pop-up is shown and grabbed, so its style rules are actually painted and any parse or
  // paint warning is logged.
  zoo.menu->popup({10, 10});
  const QPixmap menu = zoo.menu->grab();
  zoo.menu->hide();
  zoo.combo->showPopup();
  const QPixmap popup = zoo.combo->view()->window()->grab();
  zoo.combo->hidePopup();
  QMessageBox box(QMessageBox::Warning, "Vornel", "转换失败");
  KeepShots(QString("skin%1").arg(GetParam()), window, {menu, popup, box.grab()});
  QProgressDialog progress("正在添加文件", "取消", 0, 10);
  progress.setValue(3);
  // The picture is not used; grabbing paints the dialog so its warnings are logged.
  progress.grab();
  const QStringList warnings = TakeQtWarnings();
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_P(SkinTest, EveryPictureItPointsAtIsAValidSvg) {
  // Captures everything between "url(" and the next ")". It is static so the pattern is compiled
  // once for all skins.
  static const QRegularExpression url(R"(url\(([^)]+)\))");
  for (auto it = url.globalMatch(sheet_); it.hasNext();) {
    const QString path = it.next().captured(1);
    // An assertion, so the first missing file stops the test before the SVG check.
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QSvgRenderer(path).isValid()) << path.toStdString();
  }
}

// Pixels read back from the painted widgets: what the contrast figures were computed for is what Qt shows.
TEST_P(SkinTest, WidgetsShowTheDeclaredColours) {
  const int skin = GetParam();
  Zoo zoo;
  zoo.window.show();
  const QImage window = zoo.window.grab().toImage();
  // Grabs are in device pixels; widget positions in logical ones.
  const QPoint plain =
      zoo.plainArea->mapTo(&zoo.window, zoo.plainArea->rect().center()) * window.devicePixelRatio();
  EXPECT_EQ(Hex(window.pixelColor(plain)), Hex(SkinColour(skin, "window"))) << "window";

  const QImage edit = zoo.edit->grab().toImage();
  EXPECT_EQ(Hex(edit.pixelColor(edit.rect().center())), Hex(SkinColour(skin, "base"))) << "edit field";

  const QImage list = zoo.list->viewport()->grab().toImage();
  // 3 px above the viewport's bottom lies below the three short rows, so the pixel is the list's
  // base colour rather than a row or the alternate row colour.
  const QPoint belowRows(list.width() / 2, list.height() - 3);
  EXPECT_EQ(Hex(list.pixelColor(belowRows)), Hex(SkinColour(skin, "base"))) << "job list";

  // Colours the style draws text with come from the sheet through the widgets' palettes.
  EXPECT_EQ(Hex(zoo.edit->palette().color(QPalette::Highlight)), Hex(SkinColour(skin, "selection")));
  EXPECT_EQ(Hex(zoo.edit->palette().color(QPalette::HighlightedText)),
            Hex(SkinColour(skin, "selection_text")));
  EXPECT_EQ(Hex(zoo.disabledLabel->palette().color(QPalette::Disabled, QPalette::WindowText)),
            Hex(SkinColour(skin, "disabled")));
  EXPECT_EQ(Hex(zoo.list->palette().color(QPalette::Text)), Hex(SkinColour(skin, "base_text")));
}

// Runs every SkinTest once for each skin 0 to 10, named skin0 to skin10.
INSTANTIATE_TEST_SUITE_P(AllSkins, SkinTest, testing::Range(0, kSkinCount),
                         [](const testing::TestParamInfo<int>& info) {
                           return "skin" + std::to_string(info.param);
                         });

TEST(SkinList, NamesElevenSkinsInOrderEachWithItsSheet) {
  const QVector<SkinEntry> entries = SkinEntries();
  // An assertion, so the loop below never indexes past the end of entries.
  ASSERT_EQ(entries.size(), kSkinCount);
  const QStringList names = {"默认", "经典", "深色",   "午夜蓝", "石墨",  "清新绿",
                             "樱花", "琥珀", "高对比", "海洋",   "紫罗兰"};
  for (int i = 0; i < kSkinCount; ++i) {
    EXPECT_EQ(entries[i].index, i);
    EXPECT_EQ(entries[i].name, names[i]);
    // Each listed index must also have its sheet resource, the same file SkinTest loads.
    EXPECT_TRUE(QFile::exists(SheetPath(i))) << i;
  }
}

}  // namespace
}  // namespace skins_test
