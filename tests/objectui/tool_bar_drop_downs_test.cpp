// The tool bar's drop-downs on the offscreen platform: the colour panel's
// grid, a transparency drag step by step, picks that reach every button of
// a command, the custom colour, tool tips, the line-width panel, and the
// note button's click against its hold.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "objectui/colour_conversions.h"
#include "objectui/ui/bcg_color_menu_button.h"
#include "objectui/ui/bcg_line_type_menu_button.h"
#include "objectui/ui/more_colors_dlg.h"
#include "objectui/ui/switch_button.h"
#include "qt_app_environment.h"

using namespace colours;

namespace {

const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

QAction* Command(QObject* parent, int id) {
  auto* a = new QAction(QStringLiteral("command %1").arg(id), parent);
  a->setData(id);
  return a;
}

void Move(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

QPoint Centre(const platform::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class DropDowns : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->close();
  }
  QWidget host;
};

}  // namespace

TEST_F(DropDowns, ColourGridFollowsThePalette) {
  QAction* fill = Command(&host, 32819);
  CBCGColorMenuButton plain(fill, QString(), nullptr, &host);
  plain.SetAutomaticButton(QStringLiteral("Transparency"), 0x030201, true);
  plain.SetOtherButton(QStringLiteral("Custom "), true, true);
  std::unique_ptr<CColorPopupBar> bar(plain.MakePopup());
  EXPECT_EQ(bar->columns(), 5);
  EXPECT_EQ(bar->rows(), 4);
  EXPECT_EQ(bar->size(), QSize(93, 122));
  ASSERT_EQ(bar->cells().size(), 22u);
  // Nothing chosen yet: the transparency cell is the selected one.
  EXPECT_TRUE(bar->cells()[0].selected);

  std::vector<uint32_t> sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[size_t(i)] = Rgb(i * 16, 0, 0);
  sixteen[0] = Rgb(255, 128, 0);
  CBCGColorMenuButton small(Command(&host, 32818), QString(), &sixteen, &host);
  small.SetAutomaticButton(QStringLiteral("Transparency"), 0x030201, true);
  bar.reset(small.MakePopup());
  EXPECT_EQ(bar->columns(), 5);  // integer square root 4, plus one
  EXPECT_EQ(bar->rows(), 4);
  EXPECT_EQ(bar->size(), QSize(93, 68 + 25 + 8));
  // Tool tips: the colour's bytes, and the slider's label.
  EXPECT_EQ(bar->TooltipText(bar->CellAt(Centre(bar->cells()[1].rect))), QStringLiteral("Hex={FF,80,00}"));
  EXPECT_EQ(bar->TooltipText(bar->CellAt({10, 10})), QStringLiteral("Transparency"));
  EXPECT_EQ(bar->TooltipText(bar->CellAt({1, 1})), QString());
}

TEST_F(DropDowns, ATransparencyDragReportsEachStepBeforeAnyCommand) {
  QAction* fill = Command(&host, 32819);
  CBCGColorMenuButton button(fill, QString(), nullptr, &host);
  button.SetAutomaticButton(QStringLiteral("Transparency"), 0x030201, true);
  button.SetColor(Rgb(0, 0, 255), false);
  std::vector<std::pair<int, int>> reports;
  int commands = 0;
  QObject::connect(&button, &CBCGColorMenuButton::transparencyPicked,
                   [&](int command, int alpha) { reports.emplace_back(command, alpha); });
  QObject::connect(fill, &QAction::triggered, [&] { ++commands; });
  button.ShowDropDown();
  CColorPopupBar* bar = button.popup()->bar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(button.popup()));
  // The slider is (4, 4) - (89, 27): level = 1 - (x - 4) / 85.
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(reports.empty());  // a press alone is no step
  Move(bar, {20, 10});           // 1 - 16/85 -> 207
  Move(bar, {46, 10});           // 1 - 42/85 -> 129
  Move(bar, {300, 10});          // out past the right: 0, and the drag ends
  Move(bar, {320, 12});          // outside again: no step
  Move(bar, {4, 10});            // back at the left edge: opaque
  const std::vector<std::pair<int, int>> want = {{32819, 207}, {32819, 129}, {32819, 0}, {32819, 255}};
  EXPECT_EQ(reports, want);
  EXPECT_EQ(commands, 0);
  EXPECT_EQ(button.GetTransparency(), 255);  // the button changes on the click
  Move(bar, {46, 10});
  // Released over the slider: a click on it, which keeps the colour.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(46, 10));
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(button.GetTransparency(), 129);
  EXPECT_EQ(button.GetColor(), Rgb(0, 0, 255));
  EXPECT_FALSE(button.popup()->isVisible());
}

TEST_F(DropDowns, APaletteClickReachesEveryButtonOfItsCommandButACustomColourDoesNot) {
  QAction* fill = Command(&host, 32819);
  CBCGColorMenuButton first(fill, QString(), nullptr, &host);
  first.SetColor(Rgb(1, 1, 1), false);
  CBCGColorMenuButton second(fill, QString(), nullptr, &host);  // takes the colour of the first
  EXPECT_EQ(second.GetColor(), Rgb(1, 1, 1));
  CBCGColorMenuButton line(Command(&host, 32818), QString(), nullptr, &host);
  for (CBCGColorMenuButton* b : {&first, &second, &line}) {
    b->SetAutomaticButton(QStringLiteral("Transparency"), 0x030201, true);
    b->SetOtherButton(QStringLiteral("Custom "), true, true);
  }
  QSignalSpy triggered(fill, &QAction::triggered);
  first.SetTransparency(200);
  first.ShowDropDown();
  CColorPopupBar* bar = first.popup()->bar();
  ASSERT_NE(bar, nullptr);
  // Red is the 14th colour of the default palette: row 2, column 3.
  const PopupCell& red = bar->cells()[1 + 13];
  ASSERT_EQ(red.colour, Rgb(255, 0, 0));
  QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(red.rect));
  EXPECT_EQ(first.GetColor(), Rgb(255, 0, 0));
  EXPECT_EQ(second.GetColor(), Rgb(255, 0, 0));
  EXPECT_EQ(line.GetColor(), kNoColour);
  EXPECT_EQ(first.GetTransparency(), 200);
  EXPECT_EQ(triggered.count(), 1);

  // "Custom ": the dialog opens with the button's colour and transparency;
  // its choice goes to this button only.
  first.ShowDropDown();
  bar = first.popup()->bar();
  const PopupCell custom = bar->cells().back();
  ASSERT_EQ(custom.kind, PopupCell::kCustom);
  int opened_with_alpha = -1;
  uint32_t opened_with = 0;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<MoreColorsDlg*>(QApplication::activeModalWidget());
    if (!dlg) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<MoreColorsDlg*>(w); d && d->isVisible()) dlg = d;
    }
    ASSERT_NE(dlg, nullptr);
    opened_with_alpha = dlg->alpha;
    opened_with = dlg->GetCurrentColor();
    dlg->CustomPage()->red->setValue(10);
    dlg->CustomPage()->green->setValue(20);
    dlg->CustomPage()->blue->setValue(30);
    dlg->CustomPage()->alpha->setValue(77);
    dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
  });
  QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(custom.rect));
  EXPECT_EQ(opened_with_alpha, 200);
  EXPECT_EQ(opened_with, Rgb(255, 0, 0));
  EXPECT_EQ(first.GetColor(), Rgb(10, 20, 30));
  EXPECT_EQ(first.GetTransparency(), 77);
  EXPECT_EQ(second.GetColor(), Rgb(255, 0, 0));
  EXPECT_EQ(triggered.count(), 2);

  // Cancelled: no command, nothing changes.
  first.ShowDropDown();
  bar = first.popup()->bar();
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<MoreColorsDlg*>(w); d && d->isVisible()) d->reject();
  });
  QTest::mouseClick(bar, Qt::LeftButton, {}, Centre(bar->cells().back().rect));
  EXPECT_EQ(first.GetColor(), Rgb(10, 20, 30));
  EXPECT_EQ(triggered.count(), 2);
}

TEST_F(DropDowns, TheLineWidthPanel) {
  QAction* width = Command(&host, 32821);
  CBCGLineTypeMenuButton button(width, QString(), &host);
  QSignalSpy triggered(width, &QAction::triggered);
  EXPECT_EQ(button.GetLineWidth(), 1);
  button.ShowDropDown();
  CLinePopupBar* bar = button.popup()->bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->size(), QSize(60, 104));
  ASSERT_EQ(bar->cells().size(), 6u);
  EXPECT_EQ(bar->cells()[2], (platform::Rect{4, 36, 56, 52}));
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(30, 44));
  EXPECT_EQ(button.GetLineWidth(), 3);
  EXPECT_EQ(triggered.count(), 1);
  EXPECT_FALSE(button.popup()->isVisible());
  // Something other than a row stores 0.
  button.ShowDropDown();
  button.popup()->bar()->OnCellClicked(-1);
  EXPECT_EQ(button.GetLineWidth(), 0);
}

TEST_F(DropDowns, TheNoteButtonClickedOrHeld) {
  host.show();
  QAction* note = Command(&host, 32796);
  QAction* colourful = Command(&host, 32981);
  CSwitchButton button(note, QStringLiteral("..."), &host);
  button.show();
  QMenu menu;
  menu.addAction(note);
  menu.addAction(colourful);
  button.SetDropDown(&menu);
  QSignalSpy notes(note, &QAction::triggered), colourfuls(colourful, &QAction::triggered);

  // Pressed and released at once: a note, and the timer that still fires
  // opens nothing.
  QTest::mousePress(&button, Qt::LeftButton);
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(notes.count(), 1);
  QTRY_VERIFY(!button.HoldPending());
  EXPECT_FALSE(menu.isVisible());

  // Held: the menu opens and the release sends nothing.
  QTest::mousePress(&button, Qt::LeftButton);
  EXPECT_FALSE(menu.isVisible());
  QTRY_VERIFY(menu.isVisible());
  EXPECT_TRUE(button.OpenedByHold());
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(notes.count(), 1);
  EXPECT_EQ(colourfuls.count(), 0);
  // The menu's second item is the colourful note.
  menu.actions()[1]->trigger();
  EXPECT_EQ(colourfuls.count(), 1);
}
