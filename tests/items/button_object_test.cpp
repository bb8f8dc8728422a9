// Buttons on screen: every style drawn at zoom 50, 100 and 200 and checked
// at chosen pixels (body, corners, caption, pictures, slices, the hot area),
// the states of draw_face, the slicing of narrow pictures and buttons, the
// hit test and the XOR drag outline.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/vector_canvas.h"
#include "items/button_object.h"
#include "items/image_cache.h"
#include "items/property_dialogs.h"
#include "items_test_support.h"

namespace {

// Colour words 0xBBGGRRAA.
constexpr uint32_t kRed = 0x0000FFFF, kGreen = 0x00FF00FF, kBlue = 0xFF0000FF, kBlack = 0x000000FF;
constexpr uint32_t kYellow = 0x00FFFFFF;

// A white top-down 24-bit page that both the vector canvas and a painter
// draw into, as the editing view and the exports do.
struct Page {
  QImage image;
  VectorCanvas canvas;
  std::unique_ptr<CurrentCanvasScope> scope;
  Page(int w, int h) : image(w, h, QImage::Format_BGR888) {
    image.fill(Qt::white);
    canvas.Attach(image.scanLine(h - 1), w, h, -static_cast<int>(image.bytesPerLine()));
    scope = std::make_unique<CurrentCanvasScope>(&canvas);
  }
  void draw(timeline_object& o, int x_off, int y_off, double zoom) {
    QPainter p(&image);
    o.draw(&p, x_off, y_off, zoom, 1, 0);
  }
  uint32_t rgb(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
  // Pixels of the rectangle whose colour is within 40 of rgb in each channel.
  int count(int l, int t, int r, int b, uint32_t want) const {
    int n = 0;
    for (int y = std::max(t, 0); y < std::min(b, image.height()); ++y)
      for (int x = std::max(l, 0); x < std::min(r, image.width()); ++x) n += close(rgb(x, y), want, 40);
    return n;
  }
  // Pixels where blue stands out over red and green: caption ink over the
  // yellow body or the white page, anti-aliased edges included.
  int blue_ink(int l, int t, int r, int b) const {
    int n = 0;
    for (int y = std::max(t, 0); y < std::min(b, image.height()); ++y)
      for (int x = std::max(l, 0); x < std::min(r, image.width()); ++x) {
        const uint32_t c = rgb(x, y);
        n += int(c & 0xFF) - int((c >> 16) & 0xFF) > 80 && int(c & 0xFF) - int((c >> 8) & 0xFF) > 80;
      }
    return n;
  }
  static bool close(uint32_t got, uint32_t want, int tol = 3) {
    for (int s : {0, 8, 16})
      if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > tol) return false;
    return true;
  }
};

#define EXPECT_PIXEL(page, x, y, want)                                                                     \
  EXPECT_TRUE(Page::close((page).rgb(x, y), want)) << "at " << (x) << "," << (y) << ": " << std::hex \
                                                    << (page).rgb(x, y) << " want " << (want)

std::unique_ptr<button_object> Button(uint8_t style, int x1, int y1, int x2, int y2) {
  auto b = std::make_unique<button_object>(0, 1000);
  b->style = style;
  b->x1 = x1, b->y1 = y1, b->x2 = x2, b->y2 = y2;
  b->fill_color = kYellow;
  b->line_color = kBlack;
  b->line_width = 1;
  b->text_color = kBlue;
  b->font.height = -16;
  return b;
}

// An encoded picture whose pixel (x, y) is colour(x, y) (0xAARRGGBB,
// premultiplied for 32 bits).
std::unique_ptr<image_cache_entry> Picture(int w, int h, int bits, const std::function<uint32_t(int, int)>& colour) {
  Owned<ImageSurface> s(surface_create(w, h, bits, surface_masks::kFileRed, surface_masks::kFileGreen,
                                       surface_masks::kFileBlue));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = s->row(y) + x * (bits / 8);
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
      if (bits == 32) p[3] = uint8_t(c >> 24);
    }
  uint32_t length = 0;
  Owned<EncodedFrame> e(lossless_encode(s.get(), &length, kMethodZlib9));
  auto entry = std::make_unique<image_cache_entry>();
  const auto* b = reinterpret_cast<const uint8_t*>(e.get());
  entry->image_data.assign(b, b + length);
  return entry;
}

// A stock-like picture: left cap red, middle green, right cap blue, opaque.
std::unique_ptr<image_cache_entry> Stock(int w = 64) {
  return Picture(w, 24, 32, [](int x, int) { return x < 16 ? 0xFFFF0000u : x < 48 ? 0xFF00FF00u : 0xFF0000FFu; });
}

TEST(ButtonDrawing, RectangleAndRoundedBodiesWithCaptionAtEachZoom) {
  ScopedObjectProfile profile;
  for (double zoom : {50.0, 100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    const double f = zoom / 100;
    for (uint8_t style : {BUTTON_RECT, BUTTON_ROUNDED}) {
      SCOPED_TRACE(int(style));
      Page page(260, 140);
      auto b = Button(style, 10, 10, 110, 50);
      b->caption = "OK";
      page.draw(*b, 5, 5, zoom);
      const int l = int(5 + 10 * f), t = int(5 + 10 * f), r = int(5 + 110 * f), bt = int(5 + 50 * f);
      EXPECT_PIXEL(page, l + 3, bt - 3, 0xFFFF00);  // fill near the bottom-left corner
      EXPECT_PIXEL(page, l - 2, t + 5, 0xFFFFFF);   // outside
      EXPECT_PIXEL(page, r + 2, t + 5, 0xFFFFFF);
      EXPECT_TRUE(Page::close(page.rgb((l + r) / 2, t), 0x000000, 140)) << "border at the top";
      // The exact corner pixel: covered by the square body, outside the
      // rounded one.
      if (style == BUTTON_RECT)
        EXPECT_FALSE(Page::close(page.rgb(l, t), 0xFFFFFF, 40));
      else
        EXPECT_TRUE(Page::close(page.rgb(l, t), 0xFFFFFF, 90)) << std::hex << page.rgb(l, t);
      // The caption: blue in the middle of the button, scaled with the view,
      // nowhere outside it.
      const int caption = page.blue_ink(l, t, r, bt);
      EXPECT_GT(caption, int(20 * f * f));
      EXPECT_LT(caption, int(600 * f * f));
      EXPECT_EQ(page.blue_ink(0, 0, l - 1, 140), 0);
      EXPECT_EQ(page.blue_ink(l, t, l + int(35 * f), bt), 0) << "the caption is centred";
      EXPECT_EQ(page.blue_ink(r - int(35 * f), t, r, bt), 0) << "the caption is centred";
    }
  }
}

TEST(ButtonDrawing, PicturesStretchedAndSlicedAtEachZoom) {
  ScopedObjectProfile profile;
  auto two = Picture(4, 2, 24, [](int x, int) { return x < 2 ? 0xFF0000u : 0x00FF00u; });
  auto stock = Stock();
  for (double zoom : {50.0, 100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    const double f = zoom / 100;
    {
      Page page(260, 140);
      auto b = Button(BUTTON_IMAGES, 20, 10, 100, 50);
      b->state_images[0] = two.get();
      page.draw(*b, 0, 0, zoom);
      const int l = int(20 * f), r = int(100 * f), m = int(30 * f);
      EXPECT_PIXEL(page, l + 1, m, 0xFF0000);
      EXPECT_PIXEL(page, r - 1, m, 0x00FF00);
      EXPECT_PIXEL(page, r + 1, m, 0xFFFFFF);
      b->state_images[0] = nullptr;
    }
    {
      // 96 x 48: caps of 32 columns at zoom 100.
      Page page(260, 140);
      auto b = Button(BUTTON_STOCK_IMAGES, 10, 20, 106, 68);
      b->state_images[0] = stock.get();
      page.draw(*b, 0, 0, zoom);
      const int l = int(10 * f), r = int(106 * f), y = int(40 * f), cap = int(48 * f) * 16 / 24;
      EXPECT_PIXEL(page, l, y, 0xFF0000);
      EXPECT_PIXEL(page, l + cap - 1, y, 0xFF0000);
      EXPECT_PIXEL(page, l + cap, y, 0x00FF00);
      EXPECT_PIXEL(page, r - cap - 1, y, 0x00FF00);
      EXPECT_PIXEL(page, r - cap, y, 0x0000FF);
      EXPECT_PIXEL(page, r - 1, y, 0x0000FF);
      EXPECT_PIXEL(page, r, y, 0xFFFFFF);
      b->state_images[0] = nullptr;
    }
    {
      Page page(260, 140);
      auto b = Button(BUTTON_HOT_AREA, 10, 10, 60, 40);
      b->caption = "never shown";
      page.draw(*b, 0, 0, zoom);
      // 0x12 of red over white: a faint red area, no caption.
      EXPECT_TRUE(Page::close(page.rgb(int(35 * f), int(25 * f)), 0xFFEDED, 2))
          << std::hex << page.rgb(int(35 * f), int(25 * f));
      EXPECT_EQ(page.count(0, 0, 260, 140, 0x0000FF), 0);
    }
  }
}

TEST(ButtonDrawing, SlicesNeverReadOutsideTheirPictureOrButton) {
  ScopedObjectProfile profile;
  // 48 high: caps 32 wide.
  auto stock = Stock();
  {
    Page page(200, 80);
    auto b = Button(BUTTON_STOCK_IMAGES, 0, 0, 160, 48);
    b->state_images[0] = stock.get();
    page.draw(*b, 0, 0, 100);
    EXPECT_PIXEL(page, 31, 20, 0xFF0000);
    EXPECT_PIXEL(page, 32, 20, 0x00FF00);
    EXPECT_PIXEL(page, 128, 20, 0x0000FF);
    b->state_images[0] = nullptr;
  }
  // Narrower than its two caps: half of each, no middle.
  {
    Page page(200, 80);
    auto b = Button(BUTTON_STOCK_IMAGES, 0, 0, 40, 48);
    b->state_images[0] = stock.get();
    page.draw(*b, 0, 0, 100);
    EXPECT_PIXEL(page, 19, 20, 0xFF0000);
    EXPECT_PIXEL(page, 20, 20, 0x0000FF);
    EXPECT_EQ(page.count(0, 0, 200, 80, 0x00FF00), 0);
    b->state_images[0] = nullptr;
  }
  // A picture narrower than 64 columns is drawn whole.
  {
    auto narrow = Stock(10);  // all red: every column is below 16
    Page page(200, 80);
    auto b = Button(BUTTON_STOCK_IMAGES, 0, 0, 100, 24);
    b->state_images[0] = narrow.get();
    page.draw(*b, 0, 0, 100);
    EXPECT_PIXEL(page, 99, 10, 0xFF0000);
    EXPECT_EQ(page.count(0, 0, 200, 80, 0x0000FF), 0);
    b->state_images[0] = nullptr;
  }
  // Missing pictures, other indexes and unknown styles draw nothing.
  {
    Page page(100, 60);
    auto b = Button(BUTTON_STOCK_IMAGES, 0, 0, 100, 24);
    page.draw(*b, 0, 0, 100);
    QPainter p(&page.image);
    b->draw_image(&p, 0, 0, 100, 0, 4);
    b->draw_image_sliced(&p, 0, 0, 100, 0, -1);
    b->style = 13;
    b->draw(&p, 0, 0, 100, 1, 0);
    p.end();
    EXPECT_EQ(page.count(0, 0, 100, 60, 0xFFFFFF), 100 * 60);
  }
}

TEST(ButtonDrawing, FaceTakesTheStateColoursAndTheDownOffset) {
  ScopedObjectProfile profile;
  auto b = Button(BUTTON_RECT, 10, 10, 50, 30);
  b->line_width = 0;
  b->over_fill_color = kGreen;
  b->down_fill_color = kRed;
  b->down_dx = 5, b->down_dy = 3;
  const struct { int state; uint32_t fill; int dx, dy; } cases[] = {
      {BUTTON_STATE_UP, 0xFFFF00, 0, 0}, {BUTTON_STATE_OVER, 0x00FF00, 0, 0}, {BUTTON_STATE_DOWN, 0xFF0000, 5, 3}};
  for (const auto& c : cases) {
    Page page(80, 60);
    QPainter p(&page.image);
    b->draw_face(&p, 0, 0, 100, false, c.state);
    p.end();
    EXPECT_PIXEL(page, 10 + c.dx, 10 + c.dy, c.fill);
    EXPECT_PIXEL(page, 48 + c.dx, 28 + c.dy, c.fill);
    EXPECT_PIXEL(page, 9 + c.dx, 10 + c.dy, 0xFFFFFF);
  }
  // No fill colour: no fill, whatever the state's fill says.
  b->fill_color = NO_COLOR;
  for (int state : {0, 1, 2}) {
    Page page(80, 60);
    QPainter p(&page.image);
    b->draw_face(&p, 0, 0, 100, false, state);
    p.end();
    EXPECT_EQ(page.count(0, 0, 80, 60, 0xFFFFFF), 80 * 60) << state;
  }
  // The caption in the state's text colour.
  b->caption = "Go";
  b->over_text_color = kRed;
  Page page(80, 60);
  QPainter p(&page.image);
  b->draw_face(&p, 0, 0, 100, true, BUTTON_STATE_OVER);
  p.end();
  EXPECT_GT(page.count(10, 10, 50, 30, 0xFF0000), 5);
}

TEST(ButtonDrawing, RoundedCornerOfLowButtons) {
  // 3 view pixels, half the page height below 6, at most half the shorter
  // side of the view rectangle.
  const int cases[][4] = {{24, 100, 24, 3}, {4, 100, 4, 2}, {5, 100, 5, 2}, {-4, 100, 4, 2},
                          {0, 100, 0, 0},   {24, 4, 24, 2}, {6, 100, 6, 3}};
  for (auto& c : cases) EXPECT_EQ(button_corner_radius(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << "x" << c[2];
}

TEST(ButtonDrawing, HitTestAndDragOutline) {
  ScopedObjectProfile profile;
  auto b = Button(BUTTON_RECT, 50, 40, 10, 20);  // dragged right to left
  EXPECT_TRUE(b->hit_test(10, 20, 0, 0, 100));
  EXPECT_TRUE(b->hit_test(49, 39, 0, 0, 100));
  EXPECT_FALSE(b->hit_test(50, 30, 0, 0, 100));
  EXPECT_FALSE(b->hit_test(9, 30, 0, 0, 100));
  EXPECT_TRUE(b->hit_test(40, 60, 20, 20, 200));

  // The XOR drag outline: drawn, then erased where it was when the button
  // moved on.
  Page page(80, 60);
  QPainter p(&page.image);
  b->draw(&p, 0, 0, 100, 0, 0);
  p.end();
  EXPECT_PIXEL(page, 10, 30, 0x000000);
  b->offset(5, 5);
  QPainter q(&page.image);
  b->draw(&q, 0, 0, 100, 0, 0);
  q.end();
  EXPECT_PIXEL(page, 10, 30, 0xFFFFFF);
  EXPECT_PIXEL(page, 15, 35, 0x000000);
  b->end_drag();
  EXPECT_FALSE(b->outline_on_screen());
}

// The button wizard as a test answers it: edits the copy it is given, then
// finishes or cancels.
class FakeWizard final : public PropertyDialogs {
 public:
  int answer = WIZARD_FINISH;
  const button_object* original = nullptr;
  bool saw_copy = false;
  int RunButtonSheet(ButtonDlgData& data, platform::WindowHandle) override {
    button_object& b = *data.button;
    saw_copy = &b != original;
    b.style = BUTTON_STOCK_IMAGES;
    b.caption = "Edited";
    b.fill_color = 0x11223344;
    b.over_fill_color = 0x55667788;
    b.down_dx = 7;
    b.click.trigger = 2;
    b.click.key_code = 65;
    b.image_names = {"button2_0.tga", "button2_1.tga", "button2_2.tga", ""};
    b.state_images[0] = picture;
    b.font.height = -30;
    b.click.actions.clear();
    auto a = std::make_unique<event_action>();
    a->kind = ACTION_STOP;
    b.click.actions.push_back(std::move(a));
    return answer;
  }
  image_cache_entry* picture = nullptr;
};

std::vector<uint8_t> Stored(button_object& b) {
  auto w = platform::Archive::writer();
  b.serialize(w);
  return w.written();
}

TEST(ButtonEditing, CancelLeavesButtonAndProfileAndFinishTakesOver) {
  ScopedObjectProfile profile;
  image_cache_entry entry;
  entry.path = "c:\\images\\button2_0.tga";
  auto b = Button(BUTTON_RECT, 10, 10, 90, 40);
  b->caption = "Old";
  FakeWizard wizard;
  wizard.original = b.get();
  wizard.picture = &entry;
  PropertyDialogs* previous = set_property_dialogs(&wizard);

  const std::vector<uint8_t> before = Stored(*b);
  wizard.answer = platform::IDCANCEL;
  EXPECT_FALSE(b->edit_properties(0));
  EXPECT_TRUE(wizard.saw_copy) << "the wizard works on a copy";
  EXPECT_EQ(Stored(*b), before);
  EXPECT_EQ(b->state_images[0], nullptr);
  EXPECT_EQ(b->wizard_done, 0u);
  for (const char* key : {"button_type", "button_fillcolor", "button_fcolor", "button_offx", "button_name0",
                          "button_item0", "button_fHeight"})
    EXPECT_FALSE(profile.profile().contains("config", key)) << key;

  wizard.answer = PropertyDialogs::WIZARD_FINISH;
  EXPECT_TRUE(b->edit_properties(0));
  EXPECT_EQ(b->wizard_done, 1u);
  EXPECT_EQ(b->style, BUTTON_STOCK_IMAGES);
  EXPECT_EQ(b->caption, "Edited");
  EXPECT_EQ(b->fill_color, 0x11223344u);
  EXPECT_EQ(b->down_dx, 7);
  EXPECT_EQ(b->click.trigger, 2);
  EXPECT_EQ(b->click.key_code, 65);
  EXPECT_EQ(b->state_images[0], &entry);
  EXPECT_EQ(b->font.height, -30);
  ASSERT_EQ(b->click.actions.size(), 1u);
  EXPECT_EQ(b->click.actions.front()->kind, ACTION_STOP);
  EXPECT_EQ(b->x2, 90);
  // The style becomes the default of new buttons: "_fcolor" is the over fill,
  // "_fillcolor" the normal one.
  EXPECT_EQ(profile_int("button", "_type", -1), BUTTON_STOCK_IMAGES);
  EXPECT_EQ(profile_word("button", "_fillcolor", 0), 0x11223344u);
  EXPECT_EQ(profile_word("button", "_fcolor", 0), 0x55667788u);
  EXPECT_EQ(profile_int("button", "_offx", 0), 7);
  EXPECT_EQ(profile_text("button", "_name1", ""), "button2_1.tga");
  EXPECT_EQ(profile_text("button", "_item0", ""), entry.path);
  EXPECT_FALSE(profile.profile().contains("config", "button_item1"));
  button_object fresh(0, 100);
  EXPECT_EQ(fresh.style, BUTTON_STOCK_IMAGES);
  EXPECT_EQ(fresh.font.height, -30);
  EXPECT_EQ(fresh.image_names[2], "button2_2.tga");

  // Without the dialogs nothing changes.
  set_property_dialogs(nullptr);
  const std::vector<uint8_t> now = Stored(*b);
  EXPECT_FALSE(b->edit_properties(0));
  EXPECT_EQ(Stored(*b), now);
  b->state_images = {};
  set_property_dialogs(previous);
}

}  // namespace
