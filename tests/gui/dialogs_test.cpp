// The window's dialogs as the user meets them: the options dialog writes option.ini on OK only, the
// message boxes carry their captions, the open dialog its title and file types, the add-folder dialog
// its subfolder box and Qt's own buttons in Chinese, the skin chooser shows and restores skins, a
// chosen skin restyles the window and is stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <span>

#include "app/file_types.h"
#include "app/options_model.h"
#include "base/ini_file.h"
#include "fixtures/temp_folder.h"
#include "gui/options_dialog.h"
#include "gui/qt_dialogs.h"
#include "gui/skin_dialog.h"
#include "gui/skins.h"
#include "gui/window_fixture.h"

namespace gui {
namespace {

using testing::App;
using testing::PumpUntil;

// Runs AStep on the modal window that the next call opens, once it is up.
void WhenModalOpens(std::function<void(QWidget*)> AStep) {
  // The zero-delay timer runs the step from the event loop, so it runs only after the caller's
  // next, blocking call has entered its modal loop. Run directly, the step would find no dialog
  // yet.
  QTimer::singleShot(0, [AStep = std::move(AStep)] {
    // Waits up to 5000 for the dialog to become the active modal widget before looking for it.
    PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
    // Held in a QPointer so that a dialog deleted by the step reads as null below, rather than
    // leaving a dangling pointer for the visibility check.
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    // ASSERT only returns from this lambda; the test body keeps running, and the checked and seen
    // flags in the tests report the skipped step.
    ASSERT_NE(modal, nullptr);
    AStep(modal);
    // A step that failed half-way must not leave the test waiting on an open dialog.
    if (modal && modal->isVisible()) {
      ADD_FAILURE() << "the dialog stayed open";
      modal->close();
    }
  });
}

template <typename T>
T* Child(QWidget* AParent, const char* AName) {
  // Searches every descendant by object name. On a miss, a non-fatal failure names the child and
  // null is returned, so a caller that dereferences the result must check it first.
  T* child = AParent->findChild<T*>(QString::fromLatin1(AName));
  EXPECT_NE(child, nullptr) << AName;
  return child;
}

// A check or radio button reacts to clicks on its box and caption only, not on the empty rest of its row.
void ClickChoice(QAbstractButton* AButton) {
  // Clicks 8 pixels in from the left at half the height, the point where the box or circle sits.
  QTest::mouseClick(AButton, Qt::LeftButton, {}, QPoint(8, AButton->height() / 2));
}

// Each case closes the same edited dialog a different way. Only OK and Enter should reach
// option.ini, while every way keeps the edits in the model.
TEST(Dialogs, OptionsAreWrittenOnlyWhenConfirmed) {
  App();
  const struct {
    const char* how;
    std::function<void(QWidget*)> close;
    bool saved;
  } cases[] = {
      {"确定 clicked",
       [](QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "okButton"), Qt::LeftButton); }, true},
      {"Enter", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }, true},
      {"取消 clicked",
       [](QWidget* d) { QTest::mouseClick(Child<QPushButton>(d, "cancelButton"), Qt::LeftButton); }, false},
      {"Escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {"window closed", [](QWidget* d) { d->close(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // A fresh folder for each case, so the ini file starts empty and no case sees another's saved
    // values.
    fixtures::TempFolder dir;
    base::TIniFile ini(dir / "option.ini");
    app::TOptionsModel form(ini);
    form.LoadOptions();
    TQtDialogs dialogs(form);
    bool checked = false;
    // Set up before ShowOptions, because that call blocks until the dialog closes.
    WhenModalOpens([&](QWidget* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("选项"));
      EXPECT_EQ(d->size(), QSize(561, 537));
      ClickChoice(Child<QRadioButton>(d, "powerOffChoice"));
      ClickChoice(Child<QRadioButton>(d, "idlePriorityChoice"));
      ClickChoice(Child<QCheckBox>(d, "previewSwitch"));
      QComboBox* threads = Child<QComboBox>(d, "threadCountChooser");
      // Setting the index by code does not emit activated, which is the signal for a user's pick,
      // so it is emitted by hand. Index 3 is the count 4 checked below.
      threads->setCurrentIndex(3);
      emit threads->activated(3);
      // One choice per group: the one clicked turned the first off.
      EXPECT_FALSE(Child<QRadioButton>(d, "openFolderChoice")->isChecked());
      EXPECT_FALSE(Child<QRadioButton>(d, "normalPriorityChoice")->isChecked());
      // Proves the step ran at all; if the dialog never opened, ShowOptions would return with
      // nothing checked.
      checked = true;
      c.close(d);
    });
    dialogs.ShowOptions();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(form.Showing());
    // The choices hold for this run of the program either way.
    EXPECT_EQ(form.AfterRunAction(), app::TAfterRunAction::PowerOff);
    EXPECT_EQ(form.ThreadPriority(), engine::TThreadPriority::tpIdle);
    EXPECT_EQ(form.ThreadCount(), 4);
    EXPECT_TRUE(form.ShowPreview());
    // "Error" is the fallback for a missing key. The unconfirmed cases read back other values, so
    // the keys exist either way, and only their values show whether OK wrote them.
    const auto stored = [&](const char* key) { return ini.ReadString("Options", key, "Error"); };
    EXPECT_EQ(stored("After_Done"), c.saved ? "1" : "0");
    EXPECT_EQ(stored("Thread_Priority"), c.saved ? "0" : "3");
    EXPECT_EQ(stored("Thread_Count"), c.saved ? "4" : "0");
    EXPECT_EQ(stored("Show_Preview"), c.saved ? "1" : "0");
  }
}

// Every setting of the table stands in its box with its captions; boxes of one line side by side.
TEST(Dialogs, OptionsDialogShowsTheSettingsTable) {
  App();
  fixtures::TempFolder dir;
  base::TIniFile ini(
      dir.write("option.ini", "[Options]\nThread_Count=6\nAfter_Done=2\nHardware_Encoding=1\n"));
  app::TOptionsModel form(ini);
  form.LoadOptions();
  TOptionsDialog dialog(form, nullptr);
  dialog.show();
  // Direct children only, so any group box nested inside another is not counted, and the order
  // lines up with the table's indices.
  const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
  const std::span<const app::TOptionBox> table = app::OptionBoxes();
  ASSERT_EQ(static_cast<size_t>(boxes.size()), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(boxes[i]->title(), QString::fromUtf8(table[i].Caption));
    if (i > 0) {
      // Two neighbouring boxes share a y exactly when their table rows share a Line.
      EXPECT_EQ(boxes[i]->y() == boxes[i - 1]->y(), table[i].Line == table[i - 1].Line) << table[i].Caption;
    }
  }
  const auto text = [](const char* AText) { return QString::fromUtf8(AText); };
  for (const app::TSettingRow& row : app::OptionSettings()) {
    // Rows without a Key are traced by their Control name instead.
    SCOPED_TRACE(row.Key != nullptr ? row.Key : row.Control);
    QGroupBox* box = boxes[row.Box];
    switch (row.Kind) {
      case app::TSettingKind::skChoice:
        for (size_t i = 0; i < row.Choices.size(); ++i) {
          auto* button = Child<QRadioButton>(box, row.Choices[i].Control);
          ASSERT_NE(button, nullptr);
          EXPECT_EQ(button->text(), text(row.Choices[i].Caption));
          // Each radio button mirrors the checked state of the matching button in the model's
          // group for this row.
          EXPECT_EQ(button->isChecked(), form.Group(row.Id).Buttons()[i]->Checked());
        }
        if (row.Caption != nullptr) {
          auto* line = Child<QWidget>(box, row.Control);
          ASSERT_NE(line, nullptr);
          EXPECT_EQ(line->toolTip(), text(row.Hint));
          EXPECT_NE(line->findChild<QLabel*>(), nullptr);
          // A captioned choice row holds a label reading the caption followed by a full-width
          // colon.
          EXPECT_EQ(line->findChild<QLabel*>()->text(), text(row.Caption) + QStringLiteral("："));
        }
        break;
      case app::TSettingKind::skSwitch: {
        // A switch never shown has no widget a screen reader could meet.
        auto* check = box->findChild<QCheckBox*>(QString::fromLatin1(row.Control));
        // The check box exists exactly when the row is Shown.
        ASSERT_EQ(check != nullptr, row.Shown);
        if (check != nullptr) {
          EXPECT_EQ(check->text(), text(row.Caption));
          EXPECT_TRUE(check->isVisible());
        }
        break;
      }
      case app::TSettingKind::skCount: {
        auto* list = Child<QComboBox>(box, row.Control);
        ASSERT_NE(list, nullptr);
        // The chooser offers Max entries.
        EXPECT_EQ(list->count(), row.Max);
        EXPECT_EQ(list->currentText(), QStringLiteral("6"));
        EXPECT_EQ(list->accessibleName(), text(row.Hint));
        const QList<QLabel*> labels = box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        // The caption label's buddy is the list itself, so the caption belongs to that chooser and
        // not just to the box.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* ALabel) {
          return ALabel->buddy() == list && ALabel->text() == text(row.Caption) + QStringLiteral("：");
        }));
        break;
      }
    }
  }
  dialog.close();
}

TEST(Dialogs, MessageBoxesCarryTheirCaptionAndText) {
  App();
  fixtures::TempFolder dir;
  base::TIniFile ini(dir / "option.ini");
  app::TOptionsModel form(ini);
  TQtDialogs dialogs(form);
  const struct {
    const char* name;
    std::function<void()> show;
    const char* caption;
    QMessageBox::Icon icon;
  } cases[] = {
      {"information", [&] { dialogs.Information("提示", "请先选择您需要删除的项目！"); }, "提示",
       QMessageBox::Information},
      {"warning", [&] { dialogs.Warning("Vornel", "请先选择您需要删除的项目！"); }, "Vornel",
       QMessageBox::Warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool seen = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
      EXPECT_EQ(box->text(), QStringLiteral("请先选择您需要删除的项目！"));
      EXPECT_EQ(box->icon(), c.icon);
      seen = true;
      // Return closes the box, which lets c.show() below return.
      QTest::keyClick(box, Qt::Key_Return);
    });
    c.show();
    EXPECT_TRUE(seen);
  }
}

TEST(Dialogs, OpenDialogHasItsTitleAndTheFileTypes) {
  App();
  fixtures::TempFolder dir;
  // A real file, so that typing its path and pressing Enter accepts it.
  const std::string clip = dir.write("片段.avi", "x");
  base::TIniFile ini(dir / "option.ini");
  app::TOptionsModel form(ini);
  TQtDialogs dialogs(form);
  WhenModalOpens([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("打开文件"));
    const QStringList filters = dialog->nameFilters();
    EXPECT_EQ(filters.size(), 44);
    // The first entry is selected, shown without the patterns added for Qt.
    EXPECT_TRUE(filters.value(0).startsWith(dialog->selectedNameFilter()));
    EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("所有文件格式 (*.*)"));
    // The user types the file's path and presses Enter.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(clip));
    QTest::keyClick(name, Qt::Key_Return);
  });
  // Returns the path typed into the name field in the step above.
  const std::optional<std::string> chosen = dialogs.OpenFile("打开文件", app::FileTypeFilterText());
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, clip);
}

TEST(Dialogs, AddFolderDialogOffersSubfolders) {
  App();
  fixtures::TempFolder dir;
  base::TIniFile ini(dir / "option.ini");
  app::TOptionsModel form(ini);
  TQtDialogs dialogs(form);
  // Runs once with the box starting unchecked and once starting checked. The step flips it each
  // time, and the in-out flag must come back flipped.
  for (const bool shown : {false, true}) {
    WhenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择目录"));
      auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("includeSubfolders"));
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("包含子文件夹"));
      EXPECT_EQ(box->isChecked(), shown);
      // Qt's own buttons speak the program's language too.
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
      EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
      // So does the type column, which Qt's translation leaves English.
      ASSERT_NE(dialog->iconProvider(), nullptr);
      EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(QString::fromStdString(dir.path()))),
                QStringLiteral("文件夹"));
      EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(QStringLiteral("/tmp/片段.mp4"))),
                QStringLiteral("MP4 文件"));
      EXPECT_EQ(dialog->iconProvider()->type(QFileInfo(QStringLiteral("/tmp/README"))),
                QStringLiteral("文件"));
      box->setChecked(!shown);
      dialog->setDirectory(QString::fromStdString(dir.path()));
      static_cast<QDialog*>(dialog)->accept();  // the "Choose" button
    });
    // Passed in as the starting state of the subfolder box and written back with the user's
    // choice.
    bool subfolders = shown;
    const std::optional<std::string> chosen = dialogs.ChooseSourceFolder("选择目录", subfolders);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.path());
    EXPECT_EQ(subfolders, !shown);
  }
}

TEST(Dialogs, SkinChooserShowsTheHighlightedSkinAndRestoresOnCancel) {
  App();
  // Starts from skin 0 so that the cancelled case has a known skin to restore.
  ApplySkin(0);
  const struct {
    const char* how;
    bool confirm;
    std::optional<int> result;
    int appliedAfter;
  } cases[] = {{"confirmed", true, 3, 3}, {"cancelled", false, std::nullopt, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ApplySkin(0);
    int appliedWhileOpen = -1;
    WhenModalOpens([&](QWidget* modal) {
      auto* dialog = qobject_cast<TSkinDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->List()->count(), kSkinCount);
      EXPECT_EQ(dialog->List()->currentRow(), 0);
      // Highlighting a row applies that skin at once, while the chooser is still open.
      dialog->List()->setCurrentRow(3);
      appliedWhileOpen = AppliedSkin();
      if (c.confirm)
        static_cast<QDialog*>(dialog)->accept();  // the "Choose" button
      else
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Confirming returns the highlighted skin, 3. Cancelling returns nullopt and puts back skin 0,
    // the skin passed in.
    EXPECT_EQ(TSkinDialog::Choose(0, nullptr), c.result);
    EXPECT_EQ(appliedWhileOpen, 3);
    EXPECT_EQ(AppliedSkin(), c.appliedAfter);
  }
}

TEST(Dialogs, ChosenSkinRestylesTheWindowAndIsStored) {
  testing::TWindowFixture f;
  QToolButton* skinButton = f.Window().ToolButton(f.Form().skinButton);
  ASSERT_NE(skinButton, nullptr);
  for (const int skin : {2, 8, 1, 0}) {
    SCOPED_TRACE(skin);
    // Skin 1 may have an empty style sheet. An empty sheet for any other skin means the skins were
    // not built in, and the rest of the test is skipped.
    if (SkinStyleSheet(skin).isEmpty() && skin != 1) GTEST_SKIP() << "the skins are not built in";
    const QImage before = f.Window().grab().toImage();
    // Queued in the fixture's dialogs as the answer the skin chooser will give to this click.
    f.dialogs.skinAnswers.push_back(skin);
    QTest::mouseClick(skinButton, Qt::LeftButton);
    // The predicate never holds, so this just pumps events for 20 to let the restyle take effect.
    PumpUntil([] { return false; }, 20);
    // The choice is stored under Skin/SetSkin. The grab comparison below shows the window really
    // changed.
    EXPECT_EQ(f.session->Ini().ReadString("Skin", "SetSkin", "Error"), std::to_string(skin));
    EXPECT_EQ(AppliedSkin(), skin);
    EXPECT_EQ(qApp->styleSheet(), SkinStyleSheet(skin));
    EXPECT_NE(f.Window().grab().toImage(), before) << "the window looks the same";
  }
}

TEST(Dialogs, EmptyListHintIsReadableInEverySkin) {
  testing::TWindowFixture f;
  // The overlay shows because the list starts with no jobs.
  QWidget* overlay = f.Window().JobList()->PictureOverlay();
  ASSERT_FALSE(overlay->isHidden());
  for (int skin = 0; skin < kSkinCount; ++skin) {
    SCOPED_TRACE(skin);
    const std::optional<QColor> text = SkinColour(skin, QStringLiteral("text"));
    const std::optional<QColor> base = SkinColour(skin, QStringLiteral("base"));
    // A skin without both colours means the skins are not built in.
    if (!text || !base) GTEST_SKIP() << "the skins are not built in";
    ApplySkin(skin);
    PumpUntil([] { return false; }, 20);
    // The hint's letters in the skin's text colour stand on the list's own background.
    const QImage shown = f.Window().JobList()->viewport()->grab().toImage();
    int letters = 0, background = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb pixel = shown.pixel(x, y);
        // Counts pixels near the skin's text colour as letters and pixels near its base colour as
        // background.
        letters += testing::NearColour(pixel, text->rgb(), 24);
        background += testing::NearColour(pixel, base->rgb(), 8);
      }
    // At least 300 letter pixels and a background covering more than half the viewport mean the
    // hint is drawn in the text colour on the list's own base.
    EXPECT_GT(letters, 300);
    EXPECT_GT(background, shown.width() * shown.height() / 2);
  }
}

}  // namespace
}  // namespace gui
