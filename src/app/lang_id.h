#pragma once
// The user's language as the system's language id: primary language in bits
// 0-9, sub-language (the country's variant) in bits 10-15. "lang.txt" and
// the Language menu use these numbers.
#include <cstdint>

class QLocale;

// 0 (neutral) for a language the table does not know.
uint16_t LangIdFromLocale(const QLocale& locale);
// The id of the user's locale (LANG, LC_ALL, ...).
uint16_t UserDefaultLangId();

inline int PrimaryLangId(uint16_t id) { return id & 0x3FF; }
inline int SubLangId(uint16_t id) { return id >> 10; }
