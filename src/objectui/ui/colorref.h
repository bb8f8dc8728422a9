#pragma once
// COLORREF (0x00BBGGRR) to Qt's colour and back.
#include <QColor>

#include <cstdint>

inline QColor ColorrefToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline uint32_t QColorToColorref(const QColor& c) {
  return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}
