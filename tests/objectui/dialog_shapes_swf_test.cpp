// A still project whose rectangle and ellipse got their fill through their
// property dialogs (red at alpha 128, picked in the "Colors" dialog), then
// exported: the movie's two shapes fill with that colour, as swf-parser
// reads them. The movie is kept as dialog-shapes.swf.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QSpinBox>
#include <QTimer>

#include "export/swf_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/object_profile.h"
#include "items/shape_objects.h"
#include "movie/vistrel.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/more_colors_dlg.h"
#include "objectui/ui/shape_dlgs.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "swf_test_util.h"
#include "test_support.h"

namespace {

// The dialogs for real; OK after the fill colour was picked.
class PickRedFill final : public PropertyDialogs {
 public:
  // Puts itself in place of the current property dialogs for as long as it lives and hands the
  // previous ones back when destroyed, so it belongs in a block around the edit_properties calls.
  PickRedFill() { previous_ = set_property_dialogs(this); }
  ~PickRedFill() override { set_property_dialogs(previous_); }
  int RunRectDlg(RectDlgData& d, platform::WindowHandle) override { return Run<CRectDlg>(d); }
  int RunEllipsDlg(EllipsDlgData& d, platform::WindowHandle) override { return Run<CEllipsDlg>(d); }

 private:
  // Works on the dialog's own copy of the data and copies it back on OK alone, so a cancelled
  // dialog leaves the caller's values as they were.
  template <class Dlg, class Data>
  int Run(Data& data) {
    Dlg dlg(nullptr);
    dlg.data = data;
    // The steps are queued first because DoModal returns only when the dialog is closed. The inner
    // timer has to be set before the click for the same reason: the click opens the colour dialog,
    // and the inner steps run while that one is waiting.
    QTimer::singleShot(0, &dlg, [&] {
      QTimer::singleShot(0, [] {
        // Nothing here holds a pointer to the colour dialog, so it is looked for among the
        // top-level windows. The visibility test passes over one that exists but isn't open.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* colours = dynamic_cast<MoreColorsDlg*>(w); colours && colours->isVisible()) {
            colours->CustomPage()->red->setValue(255);
            colours->CustomPage()->green->setValue(0);
            colours->CustomPage()->blue->setValue(0);
            colours->CustomPage()->alpha->setValue(128);
            colours->accept();
          }
      });
      dlg.template findChild<CColorButton*>(QStringLiteral("1076"))->click();
      // Reached after the colour dialog has closed, so the picked fill is in the data that OK
      // hands back.
      dlg.accept();
    });
    const int result = dlg.DoModal();
    if (result == platform::IDOK) data = dlg.data;
    return result;
  }
  PropertyDialogs* previous_;
};

// Gives the movie one recorded frame: a single rectangle covering w x h, stored as losslessly
// packed 32-bit pixels.
void AddGreyFrame(vistrel& movie, int w, int h) {
  auto record = std::make_unique<rect_item>();
  Owned<ImageSurface> surface(surface_create(w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = surface->row(y) + x * 4;
      px[0] = px[1] = px[2] = 0xC0;
      px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(surface.get(), &length, kMethodLzo);
  record->rects[0] = {0, 0, w, h};
  record->entry_kind[0] = ENTRY_ENCODED;
  record->set_image(0, encoded, length);
  record->count = 1;
  // The temporary lock lasts to the end of this statement, so the frame list is held while the
  // record is moved into it.
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(record));
}

}  // namespace

TEST(DialogShapesSwf, FillsPickedInTheDialogsReachTheMovie) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  // The dialogs reach the profile through a plain pointer to this local object, which is why it is
  // set to null again once they are done.
  platform::Profile profile(dir / "objects.ini");
  set_object_profile(&profile);

  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->screen_rect = movie->capture_rect = {0, 0, 160, 120};
  movie->control_bar_kind = 0;
  movie->track.show_pointer = 0;
  movie->canvas_color = 0xFFFFFF;
  // Grey 0xC0 frames and a white canvas can't be mistaken for the red fills counted at the end.
  AddGreyFrame(*movie, 160, 120);
  movie->end_ms = 1000;

  auto* rect = new rect_object(0, 1000);
  rect->x1 = 10, rect->y1 = 20, rect->x2 = 70, rect->y2 = 80;
  auto* ellipse = new ellipse_object(0, 1000);
  ellipse->x1 = 90, ellipse->y1 = 20, ellipse->x2 = 150, ellipse->y2 = 100;
  // The movie takes the objects over; the plain pointers stay in use for the edits and checks
  // below while the movie lives.
  movie->objects.add_object(ObjectPtr(rect));
  movie->objects.add_object(ObjectPtr(ellipse));
  {
    PickRedFill dialogs;
    ASSERT_TRUE(rect->edit_properties(0));
    ASSERT_TRUE(ellipse->edit_properties(0));
  }
  set_object_profile(nullptr);
  // RGB(255, 0, 0) at 128: COLORREF 0x0000FF shifted up, alpha below.
  EXPECT_EQ(rect->fill_color, 0x0000FF80u);
  // The red byte sits directly above alpha; pure blue at the same alpha would be 0xFF000080.
  EXPECT_EQ(ellipse->fill_color, 0x0000FF80u);

  const auto path = dir / "dialog-shapes.swf";
  ASSERT_EQ(ExportProjectAsSwf(*movie, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "dialog-shapes.swf");

  int red_fills = 0;
  for (const QJsonObject& tag : swftest::TagsOfType(swftest::ParseSwf(path), "DefineShape"))
    for (const QJsonValue& fill : tag["shape"].toObject()["initialStyles"].toObject()["fill"].toArray()) {
      const QJsonObject c = fill.toObject()["color"].toObject();
      // Each match adds 1. A fill without a colour reads as 0 in all four parts and fails the test
      // for red, so it isn't counted.
      red_fills += c["r"].toInt() == 255 && c["g"].toInt() == 0 && c["b"].toInt() == 0 && c["a"].toInt() == 128;
    }
  // One fill for each shape: a lost fill and one written twice both show.
  EXPECT_EQ(red_fills, 2);
}
