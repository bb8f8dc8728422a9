#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

#include "hook/cursor_id.h"
#include "hook/hook_events.h"
#include "recorder/hook_receiver.h"
#include "res/private_messages.h"

using namespace tarnhook;

namespace {

struct Step {
  uint32_t tick;
  bool posted;
};

// Runs mouse events at the given ticks through a fresh record; checks which
// are posted and that every one is counted.
void expect_throttle(std::vector<Step> steps, uint32_t start_count = 0) {
  HookInputInfo info{};
  info.event_count = start_count;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "event " << i << " at " << steps[i].tick);
    EXPECT_EQ(record_mouse_event(info, RN_KIND_CLIENT, false, steps[i].tick, 7, 1, 2), steps[i].posted);
    EXPECT_EQ(info.event_count, start_count + i + 1);
    EXPECT_EQ(info.event_tick, steps[i].tick);
    EXPECT_EQ(info.last_event_tick, steps[i].tick);
  }
}

}  // namespace

TEST(HookThrottle, ReleasesLessThanTenMillisecondsApartAreCountedButNotPosted) {
  expect_throttle({{1000, true}, {1009, false}});
  expect_throttle({{1000, true}, {1010, true}});
  // The gap is measured to the last recorded event, posted or not.
  expect_throttle({{1000, true}, {1009, false}, {1018, false}, {1028, true}});
  // Same millisecond.
  expect_throttle({{5000, true}, {5000, false}});
  // Across the 32-bit wrap of the tick.
  expect_throttle({{0xFFFFFFFAu, true}, {3, false}});
  expect_throttle({{0xFFFFFFFAu, true}, {4, true}});
  // The count carries on from earlier recordings.
  expect_throttle({{200, true}}, 41);
}

TEST(HookThrottle, RecordHoldsTheLastEventAndAHiddenCursorStoresKindFour) {
  HookInputInfo info{};
  EXPECT_TRUE(record_mouse_event(info, RN_KIND_NONCLIENT, false, 500, 0xABCD, -5, 1200));
  EXPECT_EQ(info.event_kind, RN_KIND_NONCLIENT);
  EXPECT_EQ(info.event_cursor, 0xABCDu);
  EXPECT_EQ(info.event_x, -5);
  EXPECT_EQ(info.event_y, 1200);
  // Hidden: 4 is stored, the event still posts (with its own kind, which
  // the caller sends).
  EXPECT_TRUE(record_mouse_event(info, RN_KIND_CLIENT, true, 600, 0, 3, 4));
  EXPECT_EQ(info.event_kind, RN_KIND_HIDDEN);
  const HookInputInfo snap = rn_read_input_info(&info);
  EXPECT_EQ(snap.event_count, 2u);
  EXPECT_EQ(snap.event_tick, 600u);
  EXPECT_EQ(snap.last_event_tick, 600u);
}

TEST(HookFilters, OnlyLeftAndRightReleasesAndNonModifierKeysReport) {
  for (unsigned b = 0; b <= 9; ++b) EXPECT_EQ(button_reports(b), b == 1 || b == 3) << "button " << b;

  const unsigned long silent[] = {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L,
                                  XK_Alt_R,   XK_Meta_L,  XK_Meta_R,    XK_ISO_Level3_Shift, XK_Mode_switch,
                                  XK_F1,      XK_F2,      XK_F3,        XK_F4,       XK_F5,
                                  XK_F6,      XK_F7,      XK_F8,        XK_F9,       XK_F10,
                                  XK_F11,     XK_F12};
  for (unsigned long k : silent) EXPECT_FALSE(key_reports(k)) << std::hex << k;
  const unsigned long reporting[] = {XK_a, XK_c, XK_A, XK_space, XK_Return, XK_Escape, XK_F13, XK_Super_L,
                                     XK_Caps_Lock, XK_Tab, XK_KP_Enter, XK_Delete, XK_1, 0 /* NoSymbol */};
  for (unsigned long k : reporting) EXPECT_TRUE(key_reports(k)) << std::hex << k;
}

// The recorder's hot keys: key code, modifiers down, lock masks that may be
// on besides (Lock 0x02, Num Lock 0x10 here); buttons held do not matter.
TEST(HookFilters, TheRecordingHotKeysAreSkipped) {
  const uint32_t keys[] = {39u | (0x08u << 8) | (0x12u << 16),   // Alt+S
                           33u | (0x0Du << 8) | (0x12u << 16)};  // Ctrl+Shift+Alt+P
  const struct {
    unsigned keycode, state;
    bool skipped;
  } cases[] = {
      {39, 0x08, true},   {39, 0x08 | 0x02, true}, {39, 0x08 | 0x10 | 0x02, true}, {39, 0x08 | 0x100, true},
      {39, 0x00, false},  {39, 0x09, false},       {39, 0x0C, false},              {40, 0x08, false},
      {33, 0x0D, true},   {33, 0x08, false},       {33, 0x0D | 0x40, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_skipped(keys, 2, c.keycode, c.state), c.skipped) << c.keycode << " state " << std::hex << c.state;
  EXPECT_FALSE(key_skipped(keys, 0, 39, 0x08));
}

TEST(HookClock, ServerTimesKeepTheirGapsOnTheLocalBase) {
  ServerClock c;
  // Synced: server time 500 was seen between local 10004 and 10006.
  c.sync(500, 10004, 10006);
  EXPECT_EQ(c.to_tick(500, 10005), 10005u);
  // Events that take their time to arrive keep their server gaps.
  EXPECT_EQ(c.to_tick(509, 10030), 10014u);
  EXPECT_EQ(c.to_tick(519, 10025), 10024u);
  // Arriving 1 ms "early" is truncation of the two clocks, not news.
  EXPECT_EQ(c.to_tick(600, 10104), 10105u);
  // Earlier than that: the offset was too large; never a tick later than
  // the moment of arrival.
  EXPECT_EQ(c.to_tick(700, 10200), 10200u);
  EXPECT_EQ(c.to_tick(709, 10250), 10209u);

  // Without a sync the first event counts as "now".
  ServerClock n;
  EXPECT_EQ(n.to_tick(500, 10010), 10010u);
  EXPECT_EQ(n.to_tick(509, 10030), 10019u);
  // Server and local counts wrap independently.
  ServerClock w;
  w.sync(0xFFFFFFF0u, 20, 20);
  EXPECT_EQ(w.to_tick(0xFFFFFFF0u, 25), 20u);
  EXPECT_EQ(w.to_tick(5, 60), 41u);
  c.reset();
  EXPECT_EQ(c.to_tick(700, 99999), 99999u);
}

TEST(HookCursorId, IdDependsOnPixelsSizeAndHotSpotOnly) {
  const unsigned long a[4] = {0xFF000000, 0x00000000, 0xFFFFFFFF, 0x80102030};
  unsigned long b[4] = {0xFF000000, 0x00000000, 0xFFFFFFFF, 0x80102030};
  const uint32_t id = rn_cursor_content_id(2, 2, 0, 0, a);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(rn_cursor_content_id(2, 2, 0, 0, b), id);
  // Bits above the 32 ARGB bits of a pixel are not part of the image.
  b[1] |= 0xDEAD00000000ul;
  EXPECT_EQ(rn_cursor_content_id(2, 2, 0, 0, b), id);
  b[1] = 1;
  EXPECT_NE(rn_cursor_content_id(2, 2, 0, 0, b), id);
  EXPECT_NE(rn_cursor_content_id(2, 2, 1, 0, a), id);
  EXPECT_NE(rn_cursor_content_id(2, 2, 0, 1, a), id);
  EXPECT_NE(rn_cursor_content_id(4, 1, 0, 0, a), id);
  EXPECT_NE(rn_cursor_content_id(1, 4, 0, 0, a), id);
  EXPECT_NE(rn_cursor_content_id(0, 0, 0, 0, nullptr), 0u);
}

TEST(HookReceiver, DecodesOnlyHookReports) {
  const unsigned long atom = 300;
  HookMessageReceiver::Report r{};
  const long mouse[5] = {kMsgHookMouse, 11, 123456, 0, 0};
  ASSERT_TRUE(HookMessageReceiver::decode(atom, atom, 32, mouse, &r));
  EXPECT_EQ(r.msg, uint32_t{kMsgHookMouse});
  EXPECT_EQ(r.wparam, 11u);
  EXPECT_EQ(r.lparam, 123456);
  // Ticks and cursor ids use all 32 bits and stay unsigned.
  const long key[5] = {kMsgHookKey, static_cast<long>(0xFFFFFFF0ul), static_cast<long>(0xFFFFFFFEul), 0, 0};
  ASSERT_TRUE(HookMessageReceiver::decode(atom, atom, 32, key, &r));
  EXPECT_EQ(r.msg, uint32_t{kMsgHookKey});
  EXPECT_EQ(r.wparam, 0xFFFFFFF0u);
  EXPECT_EQ(r.lparam, static_cast<intptr_t>(0xFFFFFFFEu));
  // Sign-extended longs from the wire lose their upper bits.
  const long neg[5] = {kMsgHookKey, -1, -2, 0, 0};
  ASSERT_TRUE(HookMessageReceiver::decode(atom, atom, 32, neg, &r));
  EXPECT_EQ(r.wparam, 0xFFFFFFFFu);
  EXPECT_EQ(r.lparam, static_cast<intptr_t>(0xFFFFFFFEu));

  const long other[5] = {kMsgInput1, 1, 2, 0, 0};
  EXPECT_FALSE(HookMessageReceiver::decode(atom, atom, 32, other, &r));
  EXPECT_FALSE(HookMessageReceiver::decode(atom + 1, atom, 32, mouse, &r));
  EXPECT_FALSE(HookMessageReceiver::decode(atom, atom, 8, mouse, &r));
  EXPECT_FALSE(HookMessageReceiver::decode(0, 0, 32, mouse, &r));
}
