#pragma once
// The keys a recording hot key may use, and the texts that show a hot key.
// Keys are the virtual-key codes the profile stores ("begin_key",
// "end_key"); modifier codes are the bit set 1 Ctrl, 2 Alt, 4 Shift.
#include <string>

struct HotKeyName {
  int key;
  const char* text;
};

// The 62 keys, in the order the hot-key edit and the finish page list them.
extern const HotKeyName hotkey_key_names[62];

// The key's text ("S", "F11", "PageUp"), or null when it is not in the table.
const char* HotKeyKeyName(int key);

// The modifier prefix of a stored code: 0 none, 1 "Ctrl+", 2 "Alt+",
// 3 "Ctrl+Alt+", 4 "Shift+", 5 "Ctrl+Shift+", 6 "Shift+Alt+",
// 7 "Ctrl+Shift+Alt+"; other codes have none.
const char* HotKeyModifierText(int modifier);

// Modifier prefix and key text ("Alt+S"); a key outside the table adds
// nothing.
std::string HotKeyText(int modifier, int key);

// The text of the hot-key edit: "Ctrl+", "Shift+", "Alt+" always in this
// order, then the key.
std::string HotKeyEditText(bool ctrl, bool shift, bool alt, int key);

// Ctrl 1 + Alt 2 + Shift 4.
inline int HotKeyModifierCode(bool ctrl, bool alt, bool shift) {
  return (ctrl ? 1 : 0) | (alt ? 2 : 0) | (shift ? 4 : 0);
}

// What the capture finish page makes of stored values it cannot show: a
// modifier code outside 0..7 becomes 3 (Ctrl+Alt), a key outside the table
// F11 (122) for start/stop and F12 (123) for pause/resume. Returns the
// button's text.
std::string NormaliseRecordHotKey(int* modifier, int* key, bool pause_key);
