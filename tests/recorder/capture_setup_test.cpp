// The capture set-up without widgets: hot-key names and codes, the engine
// mapping and the automatic choice, the rectangle tracker, the area overlay's
// mouse handling and the capture settings page's profile values.
#include <gtest/gtest.h>

#include <string>

#include "app/translation.h"
#include "platform/profile.h"
#include "recorder/area_selection.h"
#include "recorder/capture_settings.h"
#include "recorder/capture_setup.h"
#include "recorder/hotkey_names.h"
#include "recorder/rect_tracker.h"
#include "test_support.h"

// With the German file the modifiers read as a German keyboard prints them;
// the key names stay.
TEST(HotKeyNames, ModifiersInTheUsersLanguage) {
  testsupport::TempDir dir;
  ASSERT_TRUE(LoadTranslationTable(testsupport::source_dir() / "data" / "german.res", dir / "german.res"));
  EXPECT_EQ(HotKeyText(3, 122), "Strg+Alt+F11");
  EXPECT_EQ(HotKeyText(7, 33), "Strg+Umschalt+Alt+PageUp");
  EXPECT_EQ(HotKeyEditText(true, true, false, 80), "Strg+Umschalt+P");
  CloseTranslationTable();
}

TEST(HotKeyNames, TableTextsAndCodes) {
  EXPECT_STREQ(hotkey_key_names[0].text, "A");
  EXPECT_EQ(hotkey_key_names[61].key, 8);
  EXPECT_STREQ(HotKeyKeyName(120), "F9");
  EXPECT_STREQ(HotKeyKeyName(34), "PageDown");
  EXPECT_EQ(HotKeyKeyName(37), nullptr);  // the left arrow is no hot key
  const char* const prefixes[] = {"", "Ctrl+", "Alt+", "Ctrl+Alt+", "Shift+", "Ctrl+Shift+", "Shift+Alt+",
                                  "Ctrl+Shift+Alt+"};
  for (int code = 0; code < 8; ++code) EXPECT_STREQ(HotKeyModifierText(code), prefixes[code]) << code;
  EXPECT_STREQ(HotKeyModifierText(9), "");
  EXPECT_EQ(HotKeyText(2, 83), "Alt+S");
  EXPECT_EQ(HotKeyText(6, 80), "Shift+Alt+P");
  EXPECT_EQ(HotKeyText(1, 200), "Ctrl+");
  // The edit names Shift before Alt, whatever the stored order.
  EXPECT_EQ(HotKeyEditText(true, true, false, 80), "Ctrl+Shift+P");
  EXPECT_EQ(HotKeyEditText(true, true, true, 116), "Ctrl+Shift+Alt+F5");
  EXPECT_EQ(HotKeyModifierCode(false, true, true), 6);
  EXPECT_EQ(HotKeyModifierCode(true, true, true), 7);
  EXPECT_EQ(HotKeyModifierCode(false, false, true), 4);
  EXPECT_EQ(HotKeyModifierCode(true, false, true), 5);
}

TEST(HotKeyNames, FinishPageMendsWhatItCannotShow) {
  struct Case {
    int modifier, key;
    bool pause;
    int want_modifier, want_key;
    const char* text;
  } cases[] = {
      {9, 83, false, 3, 83, "Ctrl+Alt+S"}, {-1, 120, false, 3, 120, "Ctrl+Alt+F9"},
      {2, 200, false, 2, 122, "Alt+F11"},  {6, 200, true, 6, 123, "Shift+Alt+F12"},
      {0, 19, true, 0, 19, "Pause"},
  };
  for (const Case& c : cases) {
    int modifier = c.modifier, key = c.key;
    EXPECT_EQ(NormaliseRecordHotKey(&modifier, &key, c.pause), c.text);
    EXPECT_EQ(modifier, c.want_modifier);
    EXPECT_EQ(key, c.want_key);
  }
}

TEST(CaptureSetup, EngineRadiosAndRate) {
  EXPECT_EQ(CaptureTypeRadio(0), 1195);
  EXPECT_EQ(CaptureTypeRadio(1), 1196);
  EXPECT_EQ(CaptureTypeRadio(2), 1198);  // a quarter: the second hidden radio
  EXPECT_EQ(CaptureTypeRadio(3), 1197);
  EXPECT_EQ(CaptureTypeRadio(7), 1197);
  EXPECT_EQ(CaptureTypeRadio(-1), 1197);
  EXPECT_EQ(CaptureTypeForRadio(1195), 0);
  EXPECT_EQ(CaptureTypeForRadio(1196), 1);
  EXPECT_EQ(CaptureTypeForRadio(1197), 3);
  EXPECT_EQ(CaptureTypeForRadio(1198), 2);
  EXPECT_EQ(CaptureTypeForRadio(0), 2);  // none checked
  EXPECT_EQ(LeadingNumber("12"), 12);
  EXPECT_EQ(LeadingNumber(" 7 fps"), 7);
  EXPECT_EQ(LeadingNumber("fast"), 0);
  EXPECT_EQ(LeadingNumber("99999999999"), 0x7fffffff);
}

TEST(CaptureSetup, AutomaticChoice) {
  // DirectDraw could not start: GDI, and nothing to warn about.
  CaptureEngineChoice c = ChooseCaptureEngine({false, 0, 0, false, 0});
  EXPECT_EQ(c.radio, 1196);
  EXPECT_FALSE(c.warn);
  // A tie keeps the shared-memory capture; GDI must be faster.
  EXPECT_EQ(ChooseCaptureEngine({true, 100, 5, true, 100}).radio, 1195);
  EXPECT_EQ(ChooseCaptureEngine({true, 100, 5, true, 99}).radio, 1196);
  // GDI could not start: the shared memory stays.
  EXPECT_EQ(ChooseCaptureEngine({true, 100, 5, false, 0}).radio, 1195);
  // 3 x 100 / 20 = 15: a round of 16 ms warns, 15 does not.
  EXPECT_TRUE(ChooseCaptureEngine({true, 100, 16, true, 200}).warn);
  EXPECT_FALSE(ChooseCaptureEngine({true, 100, 15, true, 200}).warn);
}

TEST(RectTracker, HandlesMapToTheCornersUnderThemInEverySwap) {
  // Handles of the rectangle (100,100)-(200,160), by position; codes for
  // the plain, x-swapped, y-swapped and both-swapped corner order.
  struct Handle {
    int x, y;
    int codes[4];
  } handles[] = {
      {100, 100, {0, 1, 2, 3}}, {194, 100, {1, 0, 3, 2}}, {100, 154, {2, 3, 0, 1}}, {194, 154, {3, 2, 1, 0}},
      {147, 100, {4, 4, 5, 5}}, {147, 154, {5, 5, 4, 4}}, {100, 127, {6, 7, 6, 7}}, {194, 127, {7, 6, 7, 6}},
  };
  const int corners[4][4] = {{100, 100, 200, 160}, {200, 100, 100, 160}, {100, 160, 200, 100}, {200, 160, 100, 100}};
  for (int swap = 0; swap < 4; ++swap) {
    for (int h = 0; h < 8; ++h) {
      RectTracker t;
      t.SetCorners(corners[swap][0], corners[swap][1], corners[swap][2], corners[swap][3]);
      ASSERT_TRUE(t.HitTest(handles[h].x, handles[h].y)) << swap << " " << h;
      EXPECT_EQ(t.grab_code(), handles[h].codes[swap]) << "swap " << swap << " handle " << h;
      EXPECT_EQ(t.grabbed_handle(), h);
      // Dragging moves exactly the stored coordinates the code names.
      EXPECT_TRUE(t.Drag(50, 40));
      int v[4];
      t.GetCorners(&v[0], &v[1], &v[2], &v[3]);
      const int code = t.grab_code();
      const bool moves_x1 = code == 0 || code == 2 || code == 6, moves_x2 = code == 1 || code == 3 || code == 7;
      const bool moves_y1 = code == 0 || code == 1 || code == 4, moves_y2 = code == 2 || code == 3 || code == 5;
      EXPECT_EQ(v[0], moves_x1 ? 50 : corners[swap][0]);
      EXPECT_EQ(v[1], moves_y1 ? 40 : corners[swap][1]);
      EXPECT_EQ(v[2], moves_x2 ? 50 : corners[swap][2]);
      EXPECT_EQ(v[3], moves_y2 ? 40 : corners[swap][3]);
    }
  }
}

TEST(RectTracker, SquaresAreHalfOpenCentreAndCursor) {
  RectTracker t;
  t.SetCorners(100, 100, 200, 160);
  EXPECT_TRUE(t.HitTest(105, 105));
  EXPECT_FALSE(t.HitTest(106, 100));  // right edge of the top-left square is out
  EXPECT_EQ(t.grab_code(), 8);
  EXPECT_FALSE(t.HitTest(150, 130));  // the centre box
  EXPECT_EQ(t.grab_code(), 10);
  EXPECT_TRUE(t.Drag(0, 0));          // repaints, moves nothing
  int x1, y1, x2, y2;
  t.GetCorners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{100, 100, 200, 160}));
  EXPECT_FALSE(t.EndDrag());
  EXPECT_EQ(t.grab_code(), 8);
  EXPECT_FALSE(t.Drag(0, 0));
  // The cursor follows the handle and leaves the grab code alone.
  t.HitTest(194, 100);
  EXPECT_EQ(t.UpdateCursor(100, 100), RectTracker::Cursor::kSizeNwse);
  EXPECT_EQ(t.UpdateCursor(194, 100), RectTracker::Cursor::kSizeNesw);
  EXPECT_EQ(t.UpdateCursor(147, 100), RectTracker::Cursor::kSizeNs);
  EXPECT_EQ(t.UpdateCursor(100, 127), RectTracker::Cursor::kSizeWe);
  EXPECT_EQ(t.UpdateCursor(150, 130), RectTracker::Cursor::kMove);
  EXPECT_EQ(t.UpdateCursor(10, 10), RectTracker::Cursor::kCross);
  EXPECT_EQ(t.grab_code(), 1);
  // Dragging the left edge past the right swaps x1 and x2.
  t.HitTest(100, 127);
  t.Drag(260, 127);
  t.GetCorners(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 260);
  EXPECT_EQ(x2, 200);
  t.EndDrag();
  EXPECT_TRUE(t.HitTest(254, 127));  // now the right handle holds x1
  EXPECT_EQ(t.grab_code(), 6);
}

TEST(AreaSelection, DragNormalisesAndPlacesTheOkButton) {
  AreaSelection s(1280, 1024);
  s.Begin();
  s.ButtonDown(400, 300);
  EXPECT_EQ(s.state(), AreaSelection::kDrawing);
  EXPECT_TRUE(s.MouseMove(300, 250));
  EXPECT_TRUE(s.MouseMove(200, 150));
  EXPECT_EQ(s.RubberBand(), (platform::Rect{200, 150, 400, 300}));
  EXPECT_EQ(s.size_values()[4], 200);
  EXPECT_EQ(s.size_values()[5], 150);
  s.ButtonUp(200, 150);
  EXPECT_EQ(s.state(), AreaSelection::kHaveRect);
  int x1, y1, x2, y2;
  s.Corners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{200, 150, 400, 300}));
  EXPECT_TRUE(s.ok_visible());
  EXPECT_EQ(s.ok_rect(), (platform::Rect{268, 209, 332, 241}));

  // A narrow rectangle still gets the button centred: it overhangs.
  s.ButtonDown(500, 500);
  s.MouseMove(520, 560);
  s.ButtonUp(520, 560);
  EXPECT_EQ(s.ok_rect(), (platform::Rect{478, 514, 542, 546}));

  // A handle drag hides the button until it ends.
  s.ButtonDown(514, 554);  // bottom right handle
  EXPECT_TRUE(s.handle_drag());
  EXPECT_FALSE(s.ok_visible());
  EXPECT_TRUE(s.MouseMove(600, 580));
  s.ButtonUp(600, 580);
  EXPECT_FALSE(s.handle_drag());
  s.Corners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{500, 500, 600, 580}));
  EXPECT_TRUE(s.ok_visible());
}

TEST(AreaSelection, AClickAloneSelectsNothing) {
  AreaSelection s(1280, 1024);
  s.Begin();
  // Before any rectangle the tracker is the whole screen: Esc takes that.
  int x1, y1, x2, y2;
  s.Corners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{0, 0, 1280, 1024}));
  s.ButtonDown(50, 60);
  s.ButtonUp(50, 60);
  EXPECT_EQ(s.state(), AreaSelection::kWaiting);
  EXPECT_FALSE(s.ok_visible());
  s.Corners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{0, 0, 1280, 1024}));
  // With a rectangle, a click elsewhere keeps it.
  s.ButtonDown(10, 10);
  s.MouseMove(110, 90);
  s.ButtonUp(110, 90);
  s.ButtonDown(700, 700);
  s.ButtonUp(700, 700);
  EXPECT_EQ(s.state(), AreaSelection::kHaveRect);
  EXPECT_TRUE(s.ok_visible());
  s.Corners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{10, 10, 110, 90}));
  // The next use of the overlay starts without a rectangle but keeps it for Esc.
  s.Begin();
  EXPECT_EQ(s.state(), AreaSelection::kWaiting);
  s.Corners(&x1, &y1, &x2, &y2);
  EXPECT_EQ((platform::Rect{x1, y1, x2, y2}), (platform::Rect{10, 10, 110, 90}));
}

class CaptureSettingsTest : public testing::Test {
 protected:
  testsupport::TempDir dir_;
  platform::Profile profile_{dir_ / "p.ini"};
};

TEST_F(CaptureSettingsTest, LevelsAndTheTrackbar) {
  profile_.write_int("config", "acceleration_level", 3);
  CaptureSettings s(profile_, -1);
  s.Load();
  EXPECT_TRUE(s.trackbar_enabled());
  EXPECT_EQ(s.position(), 2);
  EXPECT_EQ(std::string(s.description()), AccelerationLevelText(3));
  s.SetPosition(5);
  s.Ok();
  EXPECT_EQ(profile_.get_int("config", "acceleration_level", -9), 0);

  // No valid level: the trackbar is off, level 0's text shows, OK writes nothing.
  for (int stored : {7, -1}) {
    profile_.write_int("config", "acceleration_level", stored);
    CaptureSettings t(profile_, 2);
    t.Load();
    EXPECT_FALSE(t.trackbar_enabled()) << stored;
    EXPECT_EQ(std::string(t.description()), AccelerationLevelText(0));
    t.SetPosition(4);
    t.Ok();
    EXPECT_EQ(profile_.get_int("config", "acceleration_level", -9), stored);
  }
  // Nothing stored and no driver level (X11).
  profile_.remove("config", "acceleration_level");
  CaptureSettings u(profile_, -1);
  u.Load();
  EXPECT_FALSE(u.trackbar_enabled());
  u.Ok();
  EXPECT_FALSE(profile_.contains("config", "acceleration_level"));
}

TEST_F(CaptureSettingsTest, SwitchesWriteAtOnceAndCancelRestoresAll) {
  profile_.write_int("config", "gradient_bar", 1);
  CaptureSettings s(profile_, -1);
  s.Load();
  const int defaults[8] = {0, 1, 1, 1, 1, 1, 1, 1};  // gradient_bar (index 5) stored as 1
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.value(i), defaults[i]) << i;
  EXPECT_TRUE(s.others_enabled());
  s.SetSwitch(0, true);
  EXPECT_FALSE(s.others_enabled());
  EXPECT_EQ(profile_.get_int("config", "all_effects", -1), 1);
  for (int i = 1; i < 8; ++i) s.SetSwitch(i, false);
  EXPECT_EQ(profile_.get_int("config", "menu_fade", -1), 0);
  s.Cancel();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(profile_.get_int("config", kCaptureEffectSwitches[i].key, -1), defaults[i]) << i;
}
