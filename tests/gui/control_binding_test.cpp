// The widgets follow their models and send the user's input to them, so the models' rules hold in the
// window: a disabled command does nothing, a pick-list reports only a new text, radio groups stay
// exclusive, typing reaches the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "gui/control_binding.h"
#include "gui/gui_test_app.h"
#include "gui/resources.h"

namespace gui {
namespace {

TEST(ControlBinding, ButtonsFollowTheirModelAndClickOnlyWhenEnabled) {
  testing::App();
  const struct {
    const char* name;
    TBindings::TLabel label;
    bool picture;
    const char* text;  // what the button shows
  } cases[] = {
      {"captioned", TBindings::TLabel::Caption, false, "开始"},
      {"picture only, picture missing", TBindings::TLabel::Hint, false, "播放"},
      {"picture only", TBindings::TLabel::Hint, true, ""},
      {"picture and hint", TBindings::TLabel::HintText, true, "播放"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* button = new QToolButton(&window);
    if (c.picture) {
      QPixmap square(16, 16);
      square.fill(Qt::red);
      button->setIcon(QIcon(square));
    }
    app::TButton model("button", "开始");
    model.SetHint("播放");
    int clicks = 0;
    model.OnClick = [&] { ++clicks; };
    {
      TBindings bindings;
      bindings.Button(model, button, c.label);
      window.show();
      EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
      EXPECT_EQ(button->accessibleName(),
                QString::fromUtf8(c.label == TBindings::TLabel::Caption ? "开始" : "播放"));
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(clicks, 1);
      model.SetEnabled(false);
      EXPECT_FALSE(button->isEnabled());
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_EQ(clicks, 1) << "a disabled command does nothing";
      model.SetEnabled(true);
      model.SetVisible(false);
      EXPECT_TRUE(button->isHidden());
      model.SetVisible(true);
      model.SetCaption("停止");
      EXPECT_EQ(button->text(),
                c.label == TBindings::TLabel::Caption ? QStringLiteral("停止") : QString::fromUtf8(c.text));
    }
    // Once the bindings are gone the model's changes no longer reach the widget.
    model.SetEnabled(false);
    EXPECT_TRUE(button->isEnabled());
  }
}

TEST(ControlBinding, MenuItemsAndRadioItems) {
  testing::App();
  app::TMenuItem item("item", "开始转换");
  int clicks = 0;
  item.OnClick = [&] { ++clicks; };
  app::TRadioGroup group;
  app::TRadioButton bmp("bmp", "BMP文件", group), png("png", "PNG文件", group);
  bmp.SetChecked(true);
  QAction itemAction, bmpAction, pngAction;
  TBindings bindings;
  bindings.Action(item, &itemAction);
  bindings.RadioAction(bmp, &bmpAction);
  bindings.RadioAction(png, &pngAction);
  EXPECT_EQ(itemAction.text(), QStringLiteral("开始转换"));
  itemAction.trigger();
  item.SetEnabled(false);
  EXPECT_FALSE(itemAction.isEnabled());
  itemAction.trigger();  // a disabled action does not trigger
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(bmpAction.isChecked());
  pngAction.trigger();
  EXPECT_TRUE(png.Checked());
  EXPECT_FALSE(bmp.Checked());
  EXPECT_FALSE(bmpAction.isChecked());
  // Triggering the checked item again leaves it checked, as the model does.
  pngAction.trigger();
  EXPECT_TRUE(pngAction.isChecked());
  EXPECT_TRUE(png.Checked());
}

TEST(ControlBinding, PickListReportsOnlyANewText) {
  testing::App();
  app::TComboBox model("chooser");
  for (const char* entry : {"25.00", "29.97", "25.00"}) model.Add(entry);
  model.SetItemIndex(0);
  int changes = 0;
  model.OnChange = [&] { ++changes; };
  QComboBox box;
  TBindings bindings;
  bindings.ComboBox(model, &box);
  ASSERT_EQ(box.count(), 3);
  EXPECT_EQ(box.currentIndex(), 0);
  const struct {
    int pick;
    int changes;  // after the pick
    int index;
  } steps[] = {
      {1, 1, 1},  // a new text
      {1, 1, 1},  // the same entry again
      {0, 2, 0},
      {2, 2, 2},  // another entry with the text already shown
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.pick);
    box.setCurrentIndex(s.pick);
    emit box.activated(s.pick);
    EXPECT_EQ(changes, s.changes);
    EXPECT_EQ(model.ItemIndex(), s.index);
    EXPECT_EQ(box.currentIndex(), s.index);
  }
  // Refilled by code: the box shows the new entries and selection, and raises nothing itself.
  model.Clear();
  model.Add("44100");
  model.SetItemIndex(0);
  EXPECT_EQ(box.count(), 1);
  EXPECT_EQ(box.currentText(), QStringLiteral("44100"));
  // A disabled chooser ignores the user's pick.
  model.Add("48000");
  model.SetEnabled(false);
  emit box.activated(1);
  EXPECT_EQ(model.ItemIndex(), 0);
  EXPECT_EQ(box.currentIndex(), 0);
}

TEST(ControlBinding, ChoicesAndTextFollowTheUser) {
  testing::App();
  QWidget window;
  app::TRadioGroup group;
  app::TRadioButton first("first", "自动打开输出文件夹", group), second("second", " 播放提示音乐", group);
  first.SetChecked(true);
  app::TCheckBox box("box", "转换时进行实时视频预览");
  app::TEdit edit("edit");
  auto* firstButton = new QRadioButton(&window);
  auto* secondButton = new QRadioButton(&window);
  auto* check = new QCheckBox(&window);
  auto* line = new QLineEdit(&window);
  TBindings bindings;
  bindings.RadioButton(first, firstButton);
  bindings.RadioButton(second, secondButton);
  bindings.CheckBox(box, check);
  bindings.Edit(edit, line);
  window.show();
  EXPECT_EQ(secondButton->text(), QStringLiteral(" 播放提示音乐"));
  EXPECT_EQ(secondButton->accessibleName(), QStringLiteral("播放提示音乐"));
  secondButton->click();
  EXPECT_TRUE(second.Checked());
  EXPECT_FALSE(first.Checked());
  EXPECT_FALSE(firstButton->isChecked());
  secondButton->click();  // clicking the checked choice keeps it
  EXPECT_TRUE(secondButton->isChecked());
  check->click();
  EXPECT_TRUE(box.Checked());
  box.SetChecked(false);
  EXPECT_FALSE(check->isChecked());
  line->setFocus();
  QTest::keyClicks(line, QStringLiteral("clip"));
  EXPECT_EQ(edit.Text(), "clip");
  edit.SetReadOnly(true);
  EXPECT_TRUE(line->isReadOnly());
  edit.SetText("/输出");
  EXPECT_EQ(line->text(), QStringLiteral("/输出"));
}

}  // namespace
}  // namespace gui
