#pragma once
// The pointer as the X server shows it, read through XFixes on a connection
// of its own: the current cursor's picture, hot spot and name, and the
// pointer position. Every shape it meets is registered (register_cursor), so
// the cursor ids that the input hook reports find their pictures.
#include <cstdint>
#include <memory>

#include "movie/cursor_image.h"

class CursorSource {
 public:
  // Opens a connection to the display named by $DISPLAY.
  CursorSource();
  ~CursorSource();
  CursorSource(const CursorSource&) = delete;
  CursorSource& operator=(const CursorSource&) = delete;

  // False without a display or without XFixes.
  bool available() const;

  // The cursor shown now (registered), and the pointer position; null when
  // the cursor cannot be read. Thread-safe.
  CursorHandle current(int* x = nullptr, int* y = nullptr);

  // The shape of a cursor id reported by the input hook. A shape not seen
  // before is the one shown now: the hook read it at the event, and a
  // report arrives moments later, so only a cursor that changed in between
  // is taken for the newer one. Null for id 0. Thread-safe.
  CursorHandle resolve(uint32_t id);

  // The pointer position (the stand-in for GetCursorPos). Thread-safe.
  bool position(int* x, int* y);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
