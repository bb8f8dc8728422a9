/*
 * Holds key grabs on the root window over a private X connection and turns the key presses that
 * arrive there into the caller's ids. The constructor connects and reads which modifier bits the
 * locks and Alt use; Register, Ungrab and ReadPressed all depend on those bits, so they must not
 * change while a grab is held. Register translates a virtual key to a key symbol, then to a key
 * code, and grabs it once per lock combination. Without a display the connection stays null and no
 * grab is ever stored.
 */
#include "platform/x11/hot_keys.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/x11/xcb_display.h"

namespace platform {

struct X11HotKeys::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  struct Grab {
    xcb_keycode_t keycode;
    uint16_t modifiers;
  };
  // Per id: the key code and the modifiers, grabbed with every lock mask.
  std::map<int, Grab> grabs;
  uint16_t num_lock = 0, scroll_lock = 0, alt = XCB_MOD_MASK_1;

  // Every combination of the lock bits, 0 included. With Caps Lock 0x02, Num Lock 0x10 and no
  // Scroll Lock the list grows from {0} to {0, 0x02} to {0, 0x02, 0x10, 0x12}.
  std::vector<uint16_t> LockMasks() const {
    std::vector<uint16_t> masks{0};
    for (uint16_t lock : {uint16_t(XCB_MOD_MASK_LOCK), num_lock, scroll_lock}) {
      if (!lock) continue;
      // The size is taken before the loop because push_back lengthens the list being read.
      const size_t n = masks.size();
      for (size_t i = 0; i < n; ++i) masks.push_back(static_cast<uint16_t>(masks[i] | lock));
    }
    return masks;
  }
  // The key code of a key symbol, and the modifier bits of the keys that
  // give Num Lock, Scroll Lock and Alt.
  xcb_keycode_t Keycode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)), nullptr);
    // 0 can mean "none" because X key codes start at 8.
    if (!r) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    const int per = r->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    // The unshifted symbol first, then any column.
    for (int column = 0; column < per && !found; ++column)
      for (int k = 0; k < count && !found; ++k)
        if (syms[k * per + column] == keysym) found = static_cast<xcb_keycode_t>(first + k);
    std::free(r);
    return found;
  }
  void ReadModifierMap() {
    const xcb_keycode_t num = Keycode(XK_Num_Lock), scroll = Keycode(XK_Scroll_Lock), alt_l = Keycode(XK_Alt_L);
    xcb_get_modifier_mapping_reply_t* r = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!r) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
    const int per = r->keycodes_per_modifier;
    for (int m = 0; m < 8; ++m) {
      for (int i = 0; i < per; ++i) {
        const xcb_keycode_t k = codes[m * per + i];
        // Empty slots hold 0, and so does a key that Keycode did not find; skipping them keeps the
        // two from matching.
        if (!k) continue;
        const uint16_t mask = static_cast<uint16_t>(1u << m);
        if (k == num) num_lock = mask;
        if (k == scroll) scroll_lock = mask;
        // Rows 0 to 2 are Shift, Lock and Control, so Alt is taken from Mod1 (row 3, mask 0x08)
        // upwards. Without a match it keeps the Mod1 default.
        if (k == alt_l && m >= 3) alt = mask;
      }
    }
    std::free(r);
  }
  void Ungrab(const Grab& g) {
    for (uint16_t lock : LockMasks()) xcb_ungrab_key(c, g.keycode, root, static_cast<uint16_t>(g.modifiers | lock));
    // The ungrab requests are only buffered until this flush sends them.
    xcb_flush(c);
  }
};

X11HotKeys::X11HotKeys() : impl_(std::make_unique<Impl>()) {
  xcb_window_t root = 0;
  xcb_connection_t* c = x11::ConnectDefaultScreen(&root);
  if (!c) return;
  impl_->c = c;
  impl_->root = root;
  impl_->ReadModifierMap();
}

X11HotKeys::~X11HotKeys() {
  if (!impl_->c) return;
  for (const auto& [id, grab] : impl_->grabs) impl_->Ungrab(grab);
  xcb_disconnect(impl_->c);
}

bool X11HotKeys::ok() const { return impl_->c != nullptr; }

int X11HotKeys::fd() const { return impl_->c ? xcb_get_file_descriptor(impl_->c) : -1; }

uint32_t X11HotKeys::KeysymForVirtualKey(int vk) {
  // Letters give the lower-case symbol, the one in a key's unshifted column: 'C' (67) becomes XK_a
  // + 2, which is XK_c.
  if (vk >= 'A' && vk <= 'Z') return XK_a + static_cast<uint32_t>(vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + static_cast<uint32_t>(vk - '0');
  if (vk >= 112 && vk <= 123) return XK_F1 + static_cast<uint32_t>(vk - 112);
  switch (vk) {
    case 42: return XK_Print;
    case 20: return XK_Caps_Lock;
    case 19: return XK_Pause;
    case 45: return XK_Insert;
    case 36: return XK_Home;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 46: return XK_Delete;
    case 35: return XK_End;
    case 13: return XK_Return;
    case 9: return XK_Tab;
    case 32: return XK_space;
    case 27: return XK_Escape;
    case 8: return XK_BackSpace;
    default: return 0;
  }
}

int X11HotKeys::Register(int id, int modifier_code, int virtual_key) {
  Unregister(id);
  if (!impl_->c) return -1;
  const uint32_t keysym = KeysymForVirtualKey(virtual_key);
  // Symbol 0 must not be looked up: unused columns of the keyboard mapping hold 0 and would match
  // some unrelated key.
  const xcb_keycode_t keycode = keysym ? impl_->Keycode(keysym) : 0;
  if (!keycode) return -1;
  uint16_t modifiers = 0;
  if (modifier_code & 1) modifiers |= XCB_MOD_MASK_CONTROL;
  if (modifier_code & 2) modifiers |= impl_->alt;
  if (modifier_code & 4) modifiers |= XCB_MOD_MASK_SHIFT;
  const Impl::Grab grab{keycode, modifiers};
  int error = 0;
  // Each grab is checked at once, which waits for the server. The first error is kept and the
  // remaining combinations are still tried.
  for (uint16_t lock : impl_->LockMasks()) {
    xcb_void_cookie_t cookie = xcb_grab_key_checked(impl_->c, 1, impl_->root, static_cast<uint16_t>(modifiers | lock),
                                                    keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* e = xcb_request_check(impl_->c, cookie)) {
      if (!error) error = e->error_code;
      std::free(e);
    }
  }
  if (error) {
    // Half a hot key would act only with some lock on: release it all.
    impl_->Ungrab(grab);
    return error;
  }
  impl_->grabs[id] = grab;
  return 0;
}

std::vector<uint32_t> X11HotKeys::GrabbedKeys() const {
  std::vector<uint32_t> keys;
  // For key code 38 with Ctrl (0x04) and lock masks 0x12 the value is 0x120426.
  const uint32_t locks = (XCB_MOD_MASK_LOCK | impl_->num_lock | impl_->scroll_lock) & 0xFF;
  for (const auto& [id, g] : impl_->grabs)
    keys.push_back(uint32_t(g.keycode) | (uint32_t(g.modifiers & 0xFF) << 8) | (locks << 16));
  return keys;
}

void X11HotKeys::Unregister(int id) {
  auto it = impl_->grabs.find(id);
  if (it == impl_->grabs.end()) return;
  impl_->Ungrab(it->second);
  impl_->grabs.erase(it);
}

std::vector<int> X11HotKeys::ReadPressed() {
  std::vector<int> ids;
  if (!impl_->c) return ids;
  // Lock bits and mouse buttons in the event's state are masked off before the comparison. With
  // Alt at 0x08 the mask is 0x0D, so Ctrl with Num Lock on (0x14) compares as 0x04.
  const uint16_t significant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | impl_->alt;
  // Runs until the queue is empty, without blocking: one read of the socket can queue several
  // events, and fd() would not signal those left behind. An id is added for each matching press,
  // so it can occur more than once.
  while (xcb_generic_event_t* e = xcb_poll_for_event(impl_->c)) {
    // The top bit only marks events sent by another client and is not part of the type.
    if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
      for (const auto& [id, grab] : impl_->grabs)
        if (grab.keycode == key->detail && (key->state & significant) == grab.modifiers) ids.push_back(id);
    }
    std::free(e);
  }
  return ids;
}

}  // namespace platform
