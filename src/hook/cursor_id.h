#pragma once
/* The cursor "handle" of a recording: an id derived from the cursor image's
   content and hot spot. X clients each create their own cursor objects, so
   the same arrow shown by ten programs is ten cursors to the server but one
   shape, one id. Both the hook library and the recorder compute it, from
   what XFixesGetCursorImage gives (ARGB in the low 32 bits of each pixel),
   so this stays header-only. 0 is never an id: it means "no cursor". */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

static inline uint32_t rn_cursor_id_mix(uint32_t h, uint32_t v) {
  /* FNV-1a over the four bytes of v, low byte first */
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xFFu;
    h *= 16777619u;
  }
  return h;
}

/* pixels: width * height values, ARGB in the low 32 bits of each. The same
   words in the same order as the mouse track's cursor_content_id, so a
   reported id finds the shape the recorder registered. */
static inline uint32_t rn_cursor_content_id(unsigned width, unsigned height, unsigned hot_x, unsigned hot_y,
                                            const unsigned long* pixels) {
  uint32_t h = 2166136261u;
  h = rn_cursor_id_mix(h, (uint32_t)width);
  h = rn_cursor_id_mix(h, (uint32_t)height);
  h = rn_cursor_id_mix(h, (uint32_t)hot_x);
  h = rn_cursor_id_mix(h, (uint32_t)hot_y);
  const size_t n = (size_t)width * height;
  for (size_t i = 0; i < n; ++i) h = rn_cursor_id_mix(h, (uint32_t)pixels[i]);
  return h ? h : 1u;
}

#ifdef __cplusplus
}
#endif
