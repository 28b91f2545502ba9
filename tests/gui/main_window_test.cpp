// The main window driven through its widgets: adding a file shows its row, the choosers rewrite the
// selected row, a run fills the progress column to "100%" and writes a playable output, the keyboard
// removes and renames jobs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "app/job_row.h"
#include "base/paths.h"
#include "engine/converter/media_converter.h"
#include "fixtures/media_fixtures.h"
#include "fixtures/temp_folder.h"
#include "gui/log_window.h"
#include "gui/office_combo.h"
#include "gui/video_widget.h"
#include "gui/window_fixture.h"
#include "media/av_probe.h"
#include "support/media_libraries.h"

namespace gui {
namespace {

using testing::PumpUntil;
using testing::Shown;
using testing::TWindowFixture;

// Picks an entry of a combo box the way a user does: open the list, click the entry.
void PickEntry(QComboBox* ABox, int AIndex) {
  ABox->showPopup();
  QAbstractItemView* list = ABox->view();
  PumpUntil([&] { return list->isVisible(); }, 2000);
  const QModelIndex entry = list->model()->index(AIndex, 0);
  list->scrollTo(entry);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
  PumpUntil([&] { return !list->isVisible(); }, 2000);
}

// Long enough that a run is still going when the test acts on it.
std::string LongClip() {
  fixtures::ClipSpec spec;
  spec.name = "gui_close_during_run.avi";
  spec.width = 320;
  spec.height = 240;
  spec.seconds = 30;
  return fixtures::MakeClip(spec);
}

// Types text of any script, one key press per character.
void TypeText(QWidget* AWidget, const QString& AText) {
  for (const QChar c : AText)
    QTest::sendKeyEvent(QTest::Click, AWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST(MainWindow, StartsEmptyWithOnlyAddingAndSettingsEnabled) {
  TWindowFixture f;
  TMainWindow& w = f.Window();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Vornel"));
  EXPECT_EQ(w.size(), QSize(801, 541));
  EXPECT_EQ(w.minimumSize(), QSize(801, 541)) << "the first size is the smallest";
  EXPECT_FALSE(w.JobList()->PictureOverlay()->isHidden());
  const struct {
    app::TButton* model;
    const char* caption;
    bool enabled;
  } buttons[] = {
      {&f.Form().addButton, "添加", true},     {&f.Form().removeButton, "删除", false},
      {&f.Form().clearButton, "清空", false},  {&f.Form().startButton, "开始", false},
      {&f.Form().pauseButton, "暂停", false},  {&f.Form().stopButton, "停止", false},
      {&f.Form().optionsButton, "选项", true}, {&f.Form().skinButton, "皮肤", true},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.caption);
    QToolButton* button = w.ToolButton(*b.model);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(b.caption));
    EXPECT_EQ(button->isEnabled(), b.enabled);
    EXPECT_FALSE(button->toolTip().isEmpty()) << "every toolbar button says what it does";
  }
  // No two buttons of the window share an accessible name: the preview's 暂停 is not the run's.
  std::map<QString, QString> named;
  for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
    if (button->accessibleName().isEmpty() || button->objectName().isEmpty() ||
        button->objectName().startsWith(QLatin1String("qt_")))
      continue;
    const auto [it, fresh] = named.emplace(button->accessibleName(), button->objectName());
    EXPECT_TRUE(fresh) << button->accessibleName().toStdString() << ": " << it->second.toStdString()
                       << " and " << button->objectName().toStdString();
  }
  EXPECT_GE(named.size(), 15u);
  // The resume button shares the pause button's place and starts hidden.
  EXPECT_TRUE(w.ToolButton(f.Form().resumeButton)->isHidden());
  EXPECT_FALSE(w.ToolButton(f.Form().pauseButton)->isHidden());
}

// Every chooser's list opens whole, or shows a scroll bar; an entry in view is never cut by the list's
// edge. The quality levels of an H.265 preset (three entries) and the 30 categories are among them.
TEST(MainWindow, EveryChooserListOpensWholeOrScrollsVisibly) {
  TWindowFixture f;
  f.Window().show();
  f.Form().categoryChooser.SetItemIndex(28);  // 高效视频
  f.Form().presetChooser.SetItemIndex(1);     // H.265 MP4: quality levels instead of bit rates
  QComboBox* choosers[] = {
      f.Window().CategoryChooser(),
      f.Window().PresetChooser(),
      qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().resolutionChooser)),
      qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().videoBitrateChooser)),
      qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().frameRateChooser)),
      qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().audioBitrateChooser)),
      qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().sampleRateChooser)),
      qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().aspectChooser)),
  };
  for (QComboBox* chooser : choosers) {
    ASSERT_NE(chooser, nullptr);
    SCOPED_TRACE(chooser->objectName().toStdString());
    ASSERT_GT(chooser->count(), 0);
    for (const int target : {0, chooser->count() - 1}) {
      chooser->showPopup();
      QAbstractItemView* view = chooser->view();
      ASSERT_TRUE(gui::testing::PumpUntil([&] { return view->isVisible(); }, 5000));
      view->scrollTo(view->model()->index(target, 0));
      QApplication::processEvents();
      const QRect area = view->viewport()->rect();
      int whole = 0;
      for (int row = 0; row < chooser->count(); ++row) {
        const QRect item = view->visualRect(view->model()->index(row, 0));
        if (!item.intersects(area)) continue;
        const bool inside = area.contains(item);
        whole += inside ? 1 : 0;
        // An entry cut at an edge only where the list scrolls.
        if (!inside) {
          EXPECT_TRUE(view->verticalScrollBar()->isVisible()) << row;
        }
      }
      EXPECT_TRUE(area.contains(view->visualRect(view->model()->index(target, 0)))) << "entry " << target;
      EXPECT_TRUE(whole == chooser->count() || view->verticalScrollBar()->isVisible())
          << whole << " of " << chooser->count() << " entries whole and no scroll bar";
      chooser->hidePopup();
    }
  }
  EXPECT_EQ(f.Window().CategoryChooser()->count(), 30);
  EXPECT_EQ(qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().videoBitrateChooser))->count(), 3);
}

TEST(MainWindow, AddedFileShowsItsRowAndEnablesTheJobCommands) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  const std::string clip = fixtures::AviMpeg4Mp3();
  ASSERT_TRUE(f.AddThroughMenu(clip));
  EXPECT_EQ(f.dialogs.titles.back(), "打开文件");
  EXPECT_EQ(f.Cell(0, Shown(app::TJobListColumnId::Input)),
            QString::fromStdString(base::ExtractFileName(clip)));
  EXPECT_EQ(f.Rows().data(f.Rows().index(0, Shown(app::TJobListColumnId::Input)), Qt::ToolTipRole).toString(),
            QString::fromStdString(clip));
  EXPECT_EQ(f.Cell(0, Shown(app::TJobListColumnId::Duration)), QStringLiteral("00:00:02"));
  EXPECT_TRUE(f.Cell(0, Shown(app::TJobListColumnId::Output)).endsWith(QStringLiteral(".avi")));
  EXPECT_TRUE(f.Window().JobList()->PictureOverlay()->isHidden());
  // The list shows the visible columns' table and no more; the job's settings are not among them.
  ASSERT_EQ(f.Rows().columnCount(), static_cast<int>(app::JobListColumns().size()));
  for (int column = 0; column < f.Rows().columnCount(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_FALSE(f.Window().JobList()->isColumnHidden(column));
    EXPECT_EQ(f.Rows().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8(app::JobListColumns()[static_cast<size_t>(column)].Caption));
  }
  for (app::TButton* command : {&f.Form().removeButton, &f.Form().clearButton, &f.Form().startButton})
    EXPECT_TRUE(f.Window().ToolButton(*command)->isEnabled()) << command->Caption();
  // The new row is selected, and the view shows it so.
  EXPECT_EQ(f.Window().JobList()->selectionModel()->selectedRows().size(), 1);
}

TEST(MainWindow, ChangingCategoryAndPresetRewritesTheSelectedRow) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  const struct {
    int category, preset;
    const char* extension;
    const char* storedPreset;
    bool videoChoosers;  // an audio preset disables the picture choosers
  } cases[] = {
      {2, 0, ".mp4", "300", true},
      {0, 5, ".mkv", "105", true},
      {23, 1, ".wma", "2401", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    PickEntry(f.Window().CategoryChooser(), c.category);
    PickEntry(f.Window().PresetChooser(), c.preset);
    EXPECT_EQ(f.Window().CategoryChooser()->currentIndex(), c.category);
    EXPECT_EQ(f.Window().PresetChooser()->currentIndex(), c.preset);
    EXPECT_TRUE(f.Cell(0, Shown(app::TJobListColumnId::Output)).endsWith(QString::fromUtf8(c.extension)))
        << f.Cell(0, 3).toStdString();
    EXPECT_EQ(f.JobText(0, app::jcPresetNumber), QString::fromUtf8(c.storedPreset));
    EXPECT_EQ(f.Window().WidgetOf(f.Form().resolutionChooser)->isEnabled(), c.videoChoosers);
  }
  // A parameter chooser writes its pick into the row's option index string.
  auto* sampleRate = qobject_cast<QComboBox*>(f.Window().WidgetOf(f.Form().sampleRateChooser));
  ASSERT_NE(sampleRate, nullptr);
  ASSERT_GE(sampleRate->count(), 2);
  const int pick = sampleRate->currentIndex() == 0 ? 1 : 0;
  const QString before = f.JobText(0, app::jcOptionIndexes);
  PickEntry(sampleRate, pick);
  EXPECT_EQ(f.Form().sampleRateChooser.ItemIndex(), pick);
  EXPECT_NE(f.JobText(0, app::jcOptionIndexes), before);
  EXPECT_EQ(f.JobText(0, app::jcSampleRate), QString::fromStdString(f.Form().sampleRateChooser.Text()));
}

TEST(MainWindow, RunFillsTheProgressColumnAndWritesThePlayableOutput) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  QToolButton* start = f.Window().ToolButton(f.Form().startButton);
  QTest::mouseClick(start, Qt::LeftButton);
  EXPECT_FALSE(f.Window().ToolButton(f.Form().addButton)->isEnabled()) << "adding is off during a run";
  ASSERT_TRUE(PumpUntil([&] { return f.Form().RunState() == app::TRunState::rsEnded; }, 60000));
  EXPECT_EQ(f.Cell(0, Shown(app::TJobListColumnId::Progress)), QStringLiteral("100%"));
  // The cell paints as a bar with its text (the delegate must not throw the view off).
  EXPECT_FALSE(f.Window().JobList()->grab().isNull());
  EXPECT_TRUE(f.Window().ToolButton(f.Form().clearButton)->isEnabled());
  EXPECT_FALSE(f.Window().ToolButton(f.Form().stopButton)->isEnabled());
  // The after-run action of a first start opens the output folder.
  ASSERT_EQ(f.desktop.folders.size(), 1u);
  EXPECT_EQ(f.desktop.folders[0], f.OutputFolder());

  const std::string output =
      f.OutputFolder() + "/" + f.Cell(0, Shown(app::TJobListColumnId::Output)).toStdString();
  media::TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(output)) << probe.LastErrMsg();
  bool video = false, audio = false;
  for (int i = 0; i < probe.StreamCount(); ++i) {
    video = video || probe.IsVideoStream(i);
    audio = audio || probe.IsAudioStream(i);
  }
  EXPECT_TRUE(video);
  EXPECT_TRUE(audio);
  EXPECT_NEAR(static_cast<double>(probe.FileStreamInfo().Duration) / 1e6, 2.0, 0.3);
}

TEST(MainWindow, PauseAndResumeShareOnePlaceAndClosingAsksThenStopsTheRun) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(LongClip()));
  // Paused at once and closed right after resuming, so the run cannot have ended on its own.
  QTest::mouseClick(f.Window().ToolButton(f.Form().startButton), Qt::LeftButton);
  QToolButton* pause = f.Window().ToolButton(f.Form().pauseButton);
  QToolButton* resume = f.Window().ToolButton(f.Form().resumeButton);
  const struct {
    QToolButton* click;
    bool pauseShown;
    app::TRunState state;
  } steps[] = {{pause, false, app::TRunState::rsPaused}, {resume, true, app::TRunState::rsRunning}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.pauseShown);
    QTest::mouseClick(s.click, Qt::LeftButton);
    // The toolbar shows and hides its buttons at its next layout pass.
    PumpUntil([&] { return pause->isHidden() != s.pauseShown; }, 1000);
    EXPECT_EQ(pause->isHidden(), !s.pauseShown);
    EXPECT_EQ(resume->isHidden(), s.pauseShown);
    EXPECT_EQ(f.Form().RunState(), s.state);
  }
  ASSERT_TRUE(f.Form().Converter().Working());
  // Closing asks first: 继续转换 keeps the window and the run; 停止并退出 stops the run and waits for it.
  f.dialogs.questionAnswer = false;
  EXPECT_FALSE(f.Window().close());
  EXPECT_TRUE(f.Window().isVisible());
  EXPECT_EQ(f.Form().RunState(), app::TRunState::rsRunning);
  f.dialogs.questionAnswer = true;
  EXPECT_TRUE(f.Window().close());
  ASSERT_EQ(f.dialogs.confirmations.size(), 2u);
  EXPECT_TRUE(f.dialogs.confirmations[1].ends_with("|停止并退出|继续转换")) << f.dialogs.confirmations[1];
  EXPECT_TRUE(f.Form().Converter().Terminated()) << "the run was stopped and waited for";
  EXPECT_TRUE(f.dialogs.informations.empty());
  EXPECT_TRUE(f.dialogs.warnings.empty());
  EXPECT_NE(f.Cell(0, Shown(app::TJobListColumnId::Progress)), QStringLiteral("100%"));
}

TEST(MainWindow, TheRowMenuStopsTheSelectedJobOfARun) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(LongClip()));
  QAction* stopJob = nullptr;
  for (QAction* action : f.Window().JobList()->actions())
    if (action->objectName() == QStringLiteral("stopJobItem")) stopJob = action;
  ASSERT_NE(stopJob, nullptr) << "the row menu offers it";
  EXPECT_EQ(stopJob->text(), QStringLiteral("停止此任务"));
  EXPECT_FALSE(stopJob->isEnabled());
  QTest::mouseClick(f.Window().ToolButton(f.Form().startButton), Qt::LeftButton);
  // Paused at once, so the job cannot end before the menu stops it.
  QTest::mouseClick(f.Window().ToolButton(f.Form().pauseButton), Qt::LeftButton);
  f.Form().jobList.SetSelected(0);
  ASSERT_TRUE(stopJob->isEnabled());
  stopJob->trigger();
  EXPECT_FALSE(stopJob->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return f.Form().RunState() == app::TRunState::rsEnded; }, 60000));
  EXPECT_NE(f.Cell(0, Shown(app::TJobListColumnId::Progress)), QStringLiteral("100%"));
  EXPECT_EQ(f.desktop.folders.size(), 1u);  // the run ended as runs end
  media::TAVProbe probe;
  const std::string output =
      f.OutputFolder() + "/" + f.Cell(0, Shown(app::TJobListColumnId::Output)).toStdString();
  ASSERT_TRUE(probe.LoadFile(output)) << probe.LastErrMsg();
  EXPECT_LT(static_cast<double>(probe.FileStreamInfo().Duration) / 1e6, 29.0);
}

// The 状态 column's tool tip says why a job failed, and the status bar how the run ended.
TEST(MainWindow, AFailedRowSaysWhyAndTheStatusBarSaysHowTheRunEnded) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  f.Form().Jobs[0].Settings.VideoCodec = "no_such_encoder";
  QTest::mouseClick(f.Window().ToolButton(f.Form().startButton), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return f.Form().RunState() == app::TRunState::rsEnded; }, 60000));
  const int state = Shown(app::TJobListColumnId::State);
  EXPECT_EQ(f.Cell(0, state), QStringLiteral("失败"));
  EXPECT_TRUE(
      f.Rows().data(f.Rows().index(0, state), Qt::ToolTipRole).toString().contains("no_such_encoder"));
  auto* line = f.Window().findChild<QLabel*>(QStringLiteral("statusLine"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(),
            QString::fromStdString("转换结束：完成 0 个，失败 1 个。输出文件夹：" + f.OutputFolder()));
  EXPECT_TRUE(f.dialogs.warnings.empty());
}

TEST(MainWindow, KeyboardRemovesAndRenamesJobs) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  TJobListView* list = f.Window().JobList();
  f.Window().activateWindow();
  list->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return list->hasFocus(); }, 2000));
  const int row = f.Form().jobList.Selected();
  ASSERT_GE(row, 0);

  // F2 opens the editor over the output column; Escape leaves the name alone.
  const QString original = f.Cell(row, Shown(app::TJobListColumnId::Output));
  QTest::keyClick(list, Qt::Key_F2);
  QLineEdit* editor = list->RenameEditor();
  ASSERT_TRUE(PumpUntil([&] { return editor->isVisible(); }, 2000));
  EXPECT_EQ(editor->geometry().left(),
            list->visualRect(f.Rows().index(row, Shown(app::TJobListColumnId::Output))).left());
  TypeText(editor, QStringLiteral("不要"));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(f.Cell(row, Shown(app::TJobListColumnId::Output)), original);

  // F2 again, a new name and Enter: the row takes it with the preset's extension.
  QTest::keyClick(list, Qt::Key_F2);
  ASSERT_TRUE(PumpUntil([&] { return editor->isVisible(); }, 2000));
  editor->selectAll();
  TypeText(editor, QStringLiteral("新名字"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(f.Cell(row, Shown(app::TJobListColumnId::Output)), QStringLiteral("新名字.avi"));
  EXPECT_TRUE(list->hasFocus()) << "Enter gives the focus back to the list";

  // A name typed and left by moving the focus elsewhere is taken as well.
  QTest::keyClick(list, Qt::Key_F2);
  ASSERT_TRUE(PumpUntil([&] { return editor->isVisible(); }, 2000));
  editor->selectAll();
  TypeText(editor, QStringLiteral("离开"));
  f.Window().WidgetOf(f.Form().outputFolderEdit)->setFocus();
  ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }, 2000));
  EXPECT_EQ(f.Cell(row, Shown(app::TJobListColumnId::Output)), QStringLiteral("离开.avi"));

  // Delete removes the selected job; on the last one the picture comes back.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(f.Rows().rowCount(), 1);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(f.Rows().rowCount(), 0);
  EXPECT_FALSE(list->PictureOverlay()->isHidden());
  EXPECT_FALSE(f.Window().ToolButton(f.Form().removeButton)->isEnabled());
}

TEST(MainWindow, EveryControlHasAnAccessibleName) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  int controls = 0;
  for (QWidget* widget : f.Window().findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
                         qobject_cast<QAbstractItemView*>(widget);
    // Scroll bars and the combo boxes' own pop-up lists are parts of other controls.
    if (!control || qobject_cast<QScrollBar*>(widget) || widget->window() != &f.Window() ||
        qobject_cast<QComboBox*>(widget->parentWidget()) ||
        widget->objectName().startsWith(QLatin1String("qt_")))
      continue;
    ++controls;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  }
  EXPECT_GT(controls, 30);
  // The job list exposes its cells: the header and the row's input file among them.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.Window().JobList());
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->tableInterface(), nullptr);
  EXPECT_EQ(list->tableInterface()->rowCount(), 1);
  QAccessibleInterface* cell = list->tableInterface()->cellAt(0, Shown(app::TJobListColumnId::Output));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), f.Cell(0, Shown(app::TJobListColumnId::Output)));
}

// Ctrl+A in the list selects every row: a preset change rewrites each, 删除 removes them all.
TEST(MainWindow, SeveralSelectedRowsChangeAndGoTogether) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  TJobListView* list = f.Window().JobList();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
  EXPECT_EQ(f.Form().jobList.SelectedRows(), (std::vector<int>{0, 1, 2}));
  PickEntry(f.Window().CategoryChooser(), 0);
  PickEntry(f.Window().PresetChooser(), 5);  // MKV
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(f.Cell(row, Shown(app::TJobListColumnId::Output)).endsWith(QStringLiteral(".mkv"))) << row;
    EXPECT_EQ(f.JobText(row, app::jcPresetNumber), QStringLiteral("105")) << row;
  }
  // Picking one row again selects it alone, and a change then stays with it.
  list->selectionModel()->select(f.Rows().index(1, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(f.Form().jobList.SelectedRows(), (std::vector<int>{1}));
  PickEntry(f.Window().PresetChooser(), 0);
  EXPECT_FALSE(f.Cell(1, Shown(app::TJobListColumnId::Output)).endsWith(QStringLiteral(".mkv")));
  EXPECT_TRUE(f.Cell(0, Shown(app::TJobListColumnId::Output)).endsWith(QStringLiteral(".mkv")));
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  f.Window().ToolButton(f.Form().removeButton)->click();
  EXPECT_EQ(f.Rows().rowCount(), 0);
}

// Enlarged, the window gives the room to the input and output columns and the preview; its size is
// kept for the next start.
TEST(MainWindow, AnEnlargedWindowWidensTheFileColumnsAndIsRemembered) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  QSize previewBefore;
  int inputBefore = 0;
  std::string ini;
  {
    TWindowFixture f;
    ini = f.dir / "option.ini";
    TMainWindow& w = f.Window();
    previewBefore = w.VideoPanel()->size();
    inputBefore = w.JobList()->header()->sectionSize(Shown(app::TJobListColumnId::Input));
    w.resize(1400, 900);
    QApplication::processEvents();
    EXPECT_GT(w.JobList()->header()->sectionSize(Shown(app::TJobListColumnId::Input)), inputBefore + 150);
    EXPECT_GT(w.JobList()->header()->sectionSize(Shown(app::TJobListColumnId::Output)), 80 + 150);
    EXPECT_GT(w.VideoPanel()->width(), previewBefore.width());
    EXPECT_NEAR(double(w.VideoPanel()->width()) / w.VideoPanel()->height(), 200.0 / 124, 0.02);
    // Every visible column still in view: no empty column takes the space.
    int columns = 0;
    for (int c = 0; c < f.Rows().columnCount(); ++c)
      if (!w.JobList()->isColumnHidden(c)) columns += w.JobList()->header()->sectionSize(c);
    EXPECT_LE(columns, w.JobList()->viewport()->width());
    w.close();
    const std::string stored = fixtures::TempFolder::read(ini);
    EXPECT_NE(stored.find("Width=1400"), std::string::npos) << stored;
  }
  TWindowFixture again({{"Window", "Width", "1400"}, {"Window", "Height", "900"}});
  EXPECT_EQ(again.Window().size(), QSize(1400, 900));
  TWindowFixture damaged({{"Window", "Width", "12x"}, {"Window", "Height", "100"}});
  EXPECT_EQ(damaged.Window().size(), QSize(801, 541));
}

// 帮助 → 查看日志 shows why a file was not added, and follows the log while open; it does not block the
// window.
TEST(MainWindow, TheLogWindowShowsTheLogAndFollowsIt) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  const std::string bad = f.dir.write("bad.avi", "not a video");
  EXPECT_FALSE(f.AddThroughMenu(bad));
  f.Window().ActionOf(f.Form().logItem)->trigger();
  TLogWindow* log = f.Window().LogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isVisible());
  EXPECT_FALSE(log->isModal());
  EXPECT_EQ(log->windowTitle(), QStringLiteral("日志"));
  EXPECT_TRUE(log->Text()->isReadOnly());
  EXPECT_TRUE(log->Text()->toPlainText().contains(QStringLiteral("***File load error: ")));
  ASSERT_TRUE(f.AddThroughMenu(fixtures::AviMpeg4Mp3()));
  EXPECT_TRUE(log->Text()->toPlainText().contains(QStringLiteral("***Can do convert.")));
  // Warnings and errors only: the failed add stays, the all-clear and the file's description go, and
  // a line written meanwhile follows the choice; unticked, every line is back.
  const int everything = log->Text()->blockCount();
  log->ProblemsOnly()->setChecked(true);
  EXPECT_TRUE(log->Text()->toPlainText().contains(QStringLiteral("***File load error: ")));
  EXPECT_FALSE(log->Text()->toPlainText().contains(QStringLiteral("***Can do convert.")));
  EXPECT_LT(log->Text()->blockCount(), everything);
  f.Form().FFLoggerLog(7, 5, "an information line");
  f.Form().FFLoggerLog(7, 4, "a warning line");
  EXPECT_FALSE(log->Text()->toPlainText().contains(QStringLiteral("an information line")));
  EXPECT_TRUE(log->Text()->toPlainText().contains(QStringLiteral("#7.4: a warning line")));
  log->ProblemsOnly()->setChecked(false);
  EXPECT_TRUE(log->Text()->toPlainText().contains(QStringLiteral("#7.5: an information line")));
  EXPECT_TRUE(log->Text()->toPlainText().contains(QStringLiteral("***Can do convert.")));
  f.Window().ActionOf(f.Form().logItem)->trigger();
  EXPECT_EQ(f.Window().LogWindow(), log) << "one log window";
}

TEST(MainWindow, FilesOfTheCommandLineBecomeJobs) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  const std::string clip = fixtures::AviMpeg4Mp3();
  f.session->AddFiles({clip, f.dir / "missing.avi", clip});
  EXPECT_EQ(f.Rows().rowCount(), 2) << "a missing file is left out";
  EXPECT_TRUE(f.dialogs.titles.empty()) << "no dialog was asked";
  // The answer was used up: the menu's several-files command asks the user again.
  f.Window().ActionOf(f.Form().addFilesItem)->trigger();
  EXPECT_EQ(f.dialogs.titles.size(), 1u);
}

TEST(MainWindow, DroppedFoldersAndFilesBecomeJobsAndTheCaptionFollowsTheRun) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TWindowFixture f;
  fixtures::TempFolder folder;
  const std::string clip = fixtures::AviMpeg4Mp3();
  std::filesystem::copy_file(clip, folder / "in folder.avi");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.path())),
                QUrl::fromLocalFile(QString::fromStdString(clip))});
  QWidget* list = f.Window().JobList()->viewport();
  const QPoint centre = list->rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &drop);
  ASSERT_EQ(f.Rows().rowCount(), 2);
  EXPECT_TRUE(f.dialogs.titles.empty()) << "no dialog was asked";

  QStringList titles;
  QObject::connect(&f.Window(), &QWidget::windowTitleChanged,
                   [&](const QString& ATitle) { titles << ATitle; });
  QTest::mouseClick(f.Window().ToolButton(f.Form().startButton), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return f.Form().RunState() == app::TRunState::rsEnded; }, 60000));
  ASSERT_FALSE(titles.isEmpty());
  EXPECT_TRUE(titles.first().startsWith(QStringLiteral("Vornel - 0%"))) << titles.first().toStdString();
  EXPECT_EQ(f.Window().windowTitle(), QStringLiteral("Vornel"));
}

}  // namespace
}  // namespace gui
