// The "Colors" dialog on the offscreen platform: what it opens with, what
// typing, clicking and the arrow keys change, and what it returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "objectui/colour_conversions.h"
#include "objectui/ui/color_picker_ctrl.h"
#include "objectui/ui/more_colors_dlg.h"
#include "platform/message_service.h"
#include "qt_app_environment.h"
#include "test_support.h"

using namespace colours;

namespace {

const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

uint32_t PixelAt(QWidget* w, QPoint p) {
  const QColor c = w->grab().toImage().pixelColor(p);
  return Rgb(c.red(), c.green(), c.blue());
}

}  // namespace

class MoreColors : public ::testing::Test {
 protected:
  MoreColors() : dlg(Rgb(0, 0, 128), 0, nullptr) {
    dlg.alpha = 128;
    dlg.OnInitDialog();
    page = dlg.CustomPage();
    hex = dlg.StandardPage()->hex;
    grey = dlg.StandardPage()->grey;
  }
  MoreColorsDlg dlg;
  CColorPage2* page = nullptr;
  ColorPickerCtrl* hex = nullptr;
  ColorPickerCtrl* grey = nullptr;
};

TEST_F(MoreColors, OpensOnTheStandardPageWithTheCurrentColour) {
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  testsupport::TempDir dir;
  const auto png = dir / "more-colours.png";
  ASSERT_TRUE(dlg.grab().save(QString::fromStdString(png.string())));
  testsupport::keep_artefact(png, "more-colours.png");

  EXPECT_EQ(dlg.Sheet()->currentIndex(), 0);
  EXPECT_EQ(dlg.Sheet()->tabText(0), QStringLiteral("Standard"));
  EXPECT_EQ(dlg.Sheet()->tabText(1), QStringLiteral("Custom"));
  // The preview: New above Current, both navy until something is picked.
  ColorPickerCtrl* preview = dlg.Preview();
  EXPECT_EQ(PixelAt(preview, {37, 10}), Rgb(0, 0, 128));
  EXPECT_EQ(PixelAt(preview, {37, 55}), Rgb(0, 0, 128));
  // The honeycomb: white in the middle, the first ring cell to its right.
  EXPECT_EQ(PixelAt(hex, {107, 80}), Rgb(255, 255, 255));
  EXPECT_EQ(PixelAt(hex, {120, 80}), Rgb(255, 233, 233));
  // The custom page shows the colour and the alpha it was opened with:
  // navy is H 170 (2/3), S 255, L 64.
  EXPECT_EQ(page->blue->value(), 128);
  EXPECT_EQ(page->alpha->value(), 128);
  EXPECT_EQ(page->hue->value(), 170);
  EXPECT_EQ(page->sat->value(), 255);
  EXPECT_EQ(page->lum_value->value(), 64);
}

TEST_F(MoreColors, TypingRedShowsItsHueSaturationAndLuminance) {
  page->green->setValue(0);
  page->blue->setValue(0);
  page->red->setValue(255);
  EXPECT_EQ(page->hue->value(), 0);
  EXPECT_EQ(page->sat->value(), 255);
  EXPECT_EQ(page->lum_value->value(), 128);
  EXPECT_EQ(dlg.GetColor(), Rgb(255, 0, 0));
  // Both honeycombs now hold red; neither has a cell of exactly that colour.
  EXPECT_EQ(hex->GetColor(), Rgb(255, 0, 0));
  EXPECT_EQ(hex->SelectedCell(), -1);
  EXPECT_EQ(grey->GetColor(), Rgb(255, 0, 0));
  // A typed alpha is the dialog's.
  page->alpha->setValue(40);
  EXPECT_EQ(dlg.alpha, 40);

  // A typed hue of 0 is half a step, not 0; luminance 128 and saturation
  // 255 give back pure red through the unit form.
  page->hue->setValue(5);
  page->hue->setValue(0);
  EXPECT_DOUBLE_EQ(page->field->GetHLS().h, 0.5 / 255);
  EXPECT_DOUBLE_EQ(page->lum->GetHLS().h, 0.5 / 255);
  EXPECT_EQ(page->red->value(), 255);
  EXPECT_EQ(dlg.GetColor(), Rgb(page->red->value(), page->green->value(), page->blue->value()));
}

TEST_F(MoreColors, AStandardPickKeepsTheAlphaAndADoubleClickIsOK) {
  QSignalSpy changed(hex, &ColorPickerCtrl::changed);
  // Between the centre cell and the first ring cell: nothing at all.
  QTest::mouseClick(hex, Qt::LeftButton, {}, QPoint(100, 75));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(dlg.GetColor(), Rgb(0, 0, 128));

  QTest::mouseClick(hex, Qt::LeftButton, {}, QPoint(120, 80));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(dlg.GetColor(), Rgb(255, 233, 233));
  EXPECT_EQ(hex->SelectedCell(), 1);
  EXPECT_EQ(page->red->value(), 255);
  EXPECT_EQ(page->green->value(), 233);
  EXPECT_EQ(page->alpha->value(), 128);  // still what it opened with
  EXPECT_EQ(grey->GetColor(), Rgb(255, 233, 233));

  // A grey gives trunc(L x 255) of the grey clicked: 180 is the fifth, on
  // row A at x 51 + 4 x 8 = 83, y 15, and comes back as 179.
  QTest::mouseClick(grey, Qt::LeftButton, {}, QPoint(83, 15));
  EXPECT_EQ(dlg.GetColor(), Rgb(179, 179, 179));
  EXPECT_EQ(page->red->value(), 179);
  EXPECT_EQ(hex->GetColor(), Rgb(179, 179, 179));

  // Back to the pink cell, then a double click closes the dialog with OK.
  QTimer::singleShot(0, &dlg, [this] {
    QTest::mouseClick(hex, Qt::LeftButton, {}, QPoint(120, 80));
    QTest::mouseDClick(hex, Qt::LeftButton, {}, QPoint(120, 80));
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  EXPECT_EQ(dlg.GetColor(), Rgb(255, 233, 233));
  EXPECT_EQ(dlg.alpha, 128);
}

TEST_F(MoreColors, CancelAndTheOkButton) {
  QTimer::singleShot(0, &dlg, [this] { dlg.findChild<QPushButton*>(QStringLiteral("2"))->click(); });
  EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
  QTimer::singleShot(0, &dlg, [this] {
    page->red->setValue(10);
    dlg.findChild<QPushButton*>(QStringLiteral("1"))->click();
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  EXPECT_EQ(dlg.GetColor(), Rgb(10, 0, 128));
}

TEST_F(MoreColors, ArrowKeysStepByAFifthOfATenthAndStopAtTheEnds) {
  ColorPickerCtrl* lum = page->lum;
  ColorPickerCtrl* field = page->field;
  QSignalSpy lum_changed(lum, &ColorPickerCtrl::changed);
  lum->SetHLS(0, 0.98, 1, false);
  QTest::keyClick(lum, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(lum->GetHLS().l, 1.0);
  QTest::keyClick(lum, Qt::Key_Up);  // already at the top: nothing
  EXPECT_EQ(lum_changed.count(), 1);
  // The field took the bar's luminance: white.
  EXPECT_EQ(dlg.GetColor(), Rgb(255, 255, 255));
  lum->SetHLS(-1, 0.03, -1, false);
  QTest::keyClick(lum, Qt::Key_Down);
  EXPECT_DOUBLE_EQ(lum->GetHLS().l, 0.0);
  EXPECT_EQ(lum_changed.count(), 2);

  QSignalSpy field_changed(field, &ColorPickerCtrl::changed);
  field->SetHLS(0.0, 0.5, 1.0, false);
  QTest::keyClick(field, Qt::Key_Left);  // hue already 0
  QTest::keyClick(field, Qt::Key_Up);    // saturation already 1
  EXPECT_EQ(field_changed.count(), 0);
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_NEAR(field->GetHLS().h, 0.05, 1e-12);
  EXPECT_EQ(field_changed.count(), 1);
  // The bar follows the field's hue; the numbers show it.
  EXPECT_NEAR(lum->GetHLS().h, 0.05, 1e-12);
  EXPECT_EQ(page->hue->value(), 13);  // trunc(12.75 + 0.5)
}

TEST_F(MoreColors, DraggingTheLuminanceBarPastItsEndsStaysWithinBlackAndWhite) {
  ColorPickerCtrl* lum = page->lum;
  // Above the coloured rows: white, not a grey wrapped round a byte.
  QTest::mousePress(lum, Qt::LeftButton, {}, QPoint(5, 1));
  QTest::mouseRelease(lum, Qt::LeftButton, {}, QPoint(5, 1));
  EXPECT_DOUBLE_EQ(lum->GetHLS().l, 1.0);
  EXPECT_EQ(dlg.GetColor(), Rgb(255, 255, 255));
  QTest::mousePress(lum, Qt::LeftButton, {}, QPoint(5, 114));
  QTest::mouseRelease(lum, Qt::LeftButton, {}, QPoint(5, 114));
  EXPECT_EQ(dlg.GetColor(), Rgb(0, 0, 0));
}
