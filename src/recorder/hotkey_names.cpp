/*
 * Builds the text of a hot key from a translated modifier prefix and a key name out of one table.
 * HotKeyKeyName is also the test of whether a key is allowed, which NormaliseRecordHotKey uses to
 * correct stored values in place before formatting them.
 */
#include "recorder/hotkey_names.h"

#include "app/translation.h"

// 26 letters, 10 digits, 12 function keys and 14 others fill the array exactly; a missing entry
// would leave one with key 0 and null text at the end.
const HotKeyName hotkey_key_names[62] = {
    {65, "A"},      {66, "B"},      {67, "C"},        {68, "D"},      {69, "E"},     {70, "F"},
    {71, "G"},      {72, "H"},      {73, "I"},        {74, "J"},      {75, "K"},     {76, "L"},
    {77, "M"},      {78, "N"},      {79, "O"},        {80, "P"},      {81, "Q"},     {82, "R"},
    {83, "S"},      {84, "T"},      {85, "U"},        {86, "V"},      {87, "W"},     {88, "X"},
    {89, "Y"},      {90, "Z"},      {48, "0"},        {49, "1"},      {50, "2"},     {51, "3"},
    {52, "4"},      {53, "5"},      {54, "6"},        {55, "7"},      {56, "8"},     {57, "9"},
    {112, "F1"},    {113, "F2"},    {114, "F3"},      {115, "F4"},    {116, "F5"},   {117, "F6"},
    {118, "F7"},    {119, "F8"},    {120, "F9"},      {121, "F10"},   {122, "F11"},  {123, "F12"},
    {42, "Print"},  {20, "Lock"},   {19, "Pause"},    {45, "Insert"}, {36, "Home"},  {33, "PageUp"},
    {34, "PageDown"}, {46, "Delete"}, {35, "End"},    {13, "Enter"},  {9, "Tab"},    {32, "Space"},
    {27, "Esc"},    {8, "BackSpace"},
};

const char* HotKeyKeyName(int key) {
  for (const HotKeyName& k : hotkey_key_names)
    if (k.key == key) return k.text;
  return nullptr;
}

const char* HotKeyModifierText(int modifier) {
  // Indexed by the modifier bits, so the order is fixed: 5 is 1 + 4, Ctrl and Shift.
  static const char* const kTexts[8] = {"",       "Ctrl+",       "Alt+",        "Ctrl+Alt+",
                                        "Shift+", "Ctrl+Shift+", "Shift+Alt+", "Ctrl+Shift+Alt+"};
  return modifier >= 0 && modifier <= 7 ? kTexts[modifier] : "";
}

// The modifiers are shown in the user's language (Strg in German); the key
// names stay as the keyboard prints them.
std::string HotKeyText(int modifier, int key) {
  // The prefix is looked up as one text, such as "Ctrl+Alt+", whereas HotKeyEditText translates
  // each modifier separately.
  std::string text = TranslateText(HotKeyModifierText(modifier));
  if (const char* name = HotKeyKeyName(key)) text += name;
  return text;
}

std::string HotKeyEditText(bool ctrl, bool shift, bool alt, int key) {
  std::string text;
  if (ctrl) text += TranslateText("Ctrl+");
  if (shift) text += TranslateText("Shift+");
  if (alt) text += TranslateText("Alt+");
  if (const char* name = HotKeyKeyName(key)) text += name;
  return text;
}

std::string NormaliseRecordHotKey(int* modifier, int* key, bool pause_key) {
  // The two values are corrected independently: modifier 9 with key 83 becomes 3 and 83, shown
  // untranslated as "Ctrl+Alt+S". Both pointers must be valid, as they are read and written
  // without a check.
  if (*modifier < 0 || *modifier > 7) *modifier = 3;
  if (!HotKeyKeyName(*key)) *key = pause_key ? 123 : 122;
  return HotKeyText(*modifier, *key);
}
