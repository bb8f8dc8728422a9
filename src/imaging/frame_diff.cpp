#include "imaging/frame_diff.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct compare_args {
  const uint8_t* current;
  const uint8_t* previous;
  int bytes;   // bytes per pixel
  int width, height;
  size_t pitch;  // rounded down to the pixel size
};

// A pixel is compared whole: one byte, one 16-bit word, three bytes or all four
// bytes of a 32-bit pixel (a changed filler byte counts).
template <int B>
inline bool pixel_differs(const uint8_t* c, const uint8_t* p) {
  if constexpr (B == 1) {
    return *c != *p;
  } else if constexpr (B == 2) {
    uint16_t a, b;
    std::memcpy(&a, c, 2);
    std::memcpy(&b, p, 2);
    return a != b;
  } else if constexpr (B == 3) {
    return c[0] != p[0] || c[1] != p[1] || c[2] != p[2];
  } else {
    uint32_t a, b;
    std::memcpy(&a, c, 4);
    std::memcpy(&b, p, 4);
    return a != b;
  }
}

// The changed pixels of one row: their columns are flagged in `cols`, and
// the first and last of them returned; false when the row is equal.
// Pixels are compared whole, the equal stretches eight bytes at a time.
template <int B>
inline bool scan_row(const compare_args& a, int y, int x0, int x1, uint8_t* cols, int* first, int* last) {
  const uint8_t* c = a.current + a.pitch * static_cast<size_t>(y);
  const uint8_t* p = a.previous + a.pitch * static_cast<size_t>(y);
  const size_t row_bytes = static_cast<size_t>(x1) * B;
  int lo = -1, hi = -1;
  int x = x0;
  while (x < x1) {
    const size_t byte = static_cast<size_t>(x) * B;
    if (byte + 8 <= row_bytes) {
      uint64_t u, v;
      std::memcpy(&u, c + byte, 8);
      std::memcpy(&v, p + byte, 8);
      if (u == v) {
        x += 8 / B;
        continue;
      }
    }
    if (pixel_differs<B>(c + byte, p + byte)) {
      cols[x] = 1;
      if (lo < 0) lo = x;
      hi = x;
    }
    ++x;
  }
  *first = lo;
  *last = hi;
  return lo >= 0;
}

#if defined(__SSE2__)
// 32-bit pixels, sixteen at a time: one pass over both rows at about the
// speed of reading them, whether little or much of the row changed. Column
// flags are OR-ed in sixteen at a time (any non-zero byte flags a column).
template <>
inline bool scan_row<4>(const compare_args& a, int y, int x0, int x1, uint8_t* cols, int* first, int* last) {
  const uint8_t* c = a.current + a.pitch * static_cast<size_t>(y);
  const uint8_t* p = a.previous + a.pitch * static_cast<size_t>(y);
  int lo = -1, hi = -1;
  int x = x0;
  const __m128i ones = _mm_set1_epi32(-1);
  for (; x + 16 <= x1; x += 16) {
    const __m128i* cx = reinterpret_cast<const __m128i*>(c + 4 * static_cast<size_t>(x));
    const __m128i* px = reinterpret_cast<const __m128i*>(p + 4 * static_cast<size_t>(x));
    const __m128i e0 = _mm_cmpeq_epi32(_mm_loadu_si128(cx), _mm_loadu_si128(px));
    const __m128i e1 = _mm_cmpeq_epi32(_mm_loadu_si128(cx + 1), _mm_loadu_si128(px + 1));
    const __m128i e2 = _mm_cmpeq_epi32(_mm_loadu_si128(cx + 2), _mm_loadu_si128(px + 2));
    const __m128i e3 = _mm_cmpeq_epi32(_mm_loadu_si128(cx + 3), _mm_loadu_si128(px + 3));
    const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
    if (_mm_movemask_epi8(all) == 0xFFFF) continue;
    // one byte per pixel, 0xFF where equal
    const __m128i equal = _mm_packs_epi16(_mm_packs_epi32(e0, e1), _mm_packs_epi32(e2, e3));
    const unsigned lanes = ~static_cast<unsigned>(_mm_movemask_epi8(equal)) & 0xFFFFu;
    __m128i* flags = reinterpret_cast<__m128i*>(cols + x);
    _mm_storeu_si128(flags, _mm_or_si128(_mm_loadu_si128(flags), _mm_xor_si128(equal, ones)));
    if (lo < 0) lo = x + __builtin_ctz(lanes);
    hi = x + 31 - __builtin_clz(lanes);
  }
  for (; x < x1; ++x) {
    if (pixel_differs<4>(c + 4 * static_cast<size_t>(x), p + 4 * static_cast<size_t>(x))) {
      cols[x] = 1;
      if (lo < 0) lo = x;
      hi = x;
    }
  }
  *first = lo;
  *last = hi;
  return lo >= 0;
}
#endif

// Flags the changed rows and columns and keeps each changed row's first and
// last changed column, from which the split rectangles are bounded without
// comparing again.
// Scans the given areas of the buffers (all of them when there are none);
// areas may overlap.
template <int B>
void flag_changes(const compare_args& a, frame_diff_state& st, const platform::Rect* areas, int n) {
  uint8_t* rows = st.row_flags.data();
  uint8_t* cols = st.column_flags.data();
  const platform::Rect whole{0, 0, a.width, a.height};
  if (n == 0) {
    areas = &whole;
    n = 1;
  }
  for (int i = 0; i < n; ++i) {
    const platform::Rect r = areas[i].intersected(whole);
    if (r.left >= r.right || r.top >= r.bottom) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      int first, last;
      if (!scan_row<B>(a, y, r.left, r.right, cols, &first, &last)) continue;
      if (rows[y]) {
        st.row_first[y] = std::min(st.row_first[y], first);
        st.row_last[y] = std::max(st.row_last[y], last);
      } else {
        rows[y] = 1;
        st.row_first[y] = first;
        st.row_last[y] = last;
      }
    }
  }
}

// The first and last flagged entries of flags[from..to), or false.
bool flagged_span(const uint8_t* flags, int from, int to, int* first, int* last) {
  *first = *last = -1;
  for (int i = from; i < to; ++i) {
    if (!flags[i]) continue;
    if (*first < 0) *first = i;
    *last = i;
  }
  return *first >= 0;
}

// Bounds the changed pixels on each side of the split (at a column, or at
// a row when split_column is -1). A side without pixels (possible only with
// a split gap below 1) is dropped.
void bound_split_rects(frame_diff_state& st, const compare_args& a, int split_column, int split_row) {
  struct bounds {
    bool found = false;
    int left = 0, top = 0, right = 0, bottom = 0;
  } side[2];
  const uint8_t* rows = st.row_flags.data();
  if (split_column >= 0) {
    // columns from the flags; rows are those with a changed pixel on the side
    const int from[2] = {0, split_column}, to[2] = {split_column, a.width};
    for (int s = 0; s < 2; ++s) {
      int l, r;
      if (!flagged_span(st.column_flags.data(), from[s], to[s], &l, &r)) continue;
      int t = -1, b = -1;
      for (int y = 0; y < a.height; ++y) {
        if (!rows[y]) continue;
        const bool on_side = s == 0 ? st.row_first[y] < split_column : st.row_last[y] >= split_column;
        if (!on_side) continue;
        if (t < 0) t = y;
        b = y;
      }
      if (t >= 0) side[s] = {true, l, t, r, b};
    }
  } else {
    const int from[2] = {0, split_row}, to[2] = {split_row, a.height};
    for (int s = 0; s < 2; ++s) {
      int t, b;
      if (!flagged_span(rows, from[s], to[s], &t, &b)) continue;
      int l = a.width, r = -1;
      for (int y = t; y <= b; ++y) {
        if (!rows[y]) continue;
        l = std::min(l, st.row_first[y]);
        r = std::max(r, st.row_last[y]);
      }
      side[s] = {true, l, t, r, b};
    }
  }
  int n = 0;
  for (const auto& s : side) {
    if (s.found) st.changed_rect[n++] = {s.left, s.top, s.right, s.bottom};
  }
  st.changed_count = n;
}

// The first gap between two flagged entries wider than the split gap; -1 when
// there is none. A gap is measured only from a flagged entry, never from the
// edge, so a single change far from the origin does not split.
int find_split(const uint8_t* flags, int n, int gap, int* first, int* last) {
  *first = -1;
  *last = -1;
  for (int i = 0; i < n; ++i) {
    if (!flags[i]) continue;
    if (*last >= 0 && i - *last > gap) return *last + (i - *last) / 2;
    if (*first < 0) *first = i;
    *last = i;
  }
  return -1;
}

void split_changed_area(frame_diff_state& st, const compare_args& a) {
  int first_col, last_col, first_row, last_row;
  const int split_column = find_split(st.column_flags.data(), a.width, st.split_gap, &first_col, &last_col);
  if (split_column >= 0) {
    bound_split_rects(st, a, split_column, -1);
    return;
  }
  const int split_row = find_split(st.row_flags.data(), a.height, st.split_gap, &first_row, &last_row);
  if (split_row >= 0) {
    bound_split_rects(st, a, -1, split_row);
    return;
  }
  if (first_col < 0 || first_row < 0) {
    st.changed_count = 0;
    return;
  }
  st.changed_count = 1;
  st.changed_rect[0] = {first_col, first_row, last_col, last_row};
}

void clamp_rect(platform::Rect& r, const platform::Rect& bounds) {
  r = r.intersected(bounds);
  // a rectangle wholly outside collapses to an empty one
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

void grow_rect(platform::Rect& r, const frame_diff_state& st, int width, int height) {
  const auto& c = st.capture_rect;
  r = {r.left - 2 + c.left, r.top - 2 + c.top, r.right + 2 + c.left, r.bottom + 2 + c.top};
  clamp_rect(r, c);
  // and never past the compared buffers
  clamp_rect(r, {c.left, c.top, c.left + width, c.top + height});
}

void grow_rect_scaled(platform::Rect& r, const frame_diff_state& st) {
  const auto& c = st.capture_rect;
  const int s = st.scale;
  r = {(r.left - 2) * s + c.left, (r.top - 2) * s + c.top, (r.right + 2) * s + c.left, (r.bottom + 2) * s + c.top};
  clamp_rect(r, c);
}

void check_changed_rects(frame_diff_state& st) {
  if (st.changed_count == 2) {
    if (st.changed_rect[1].empty()) st.changed_count = 1;
    if (st.changed_rect[0].empty()) {
      if (st.changed_count == 2) {
        st.changed_rect[0] = st.changed_rect[1];
        st.changed_count = 1;
      } else {
        st.changed_count = 0;
      }
    }
  } else if (st.changed_count == 1) {
    if (st.changed_rect[0].empty()) st.changed_count = 0;
  }
}

}  // namespace

void compare_frame_buffers(frame_diff_state& st, const uint8_t* current, const uint8_t* previous,
                           int bits, int width, int height, int pitch) {
  compare_frame_buffers_in(st, current, previous, bits, width, height, pitch, nullptr, 0);
}

void compare_frame_buffers_in(frame_diff_state& st, const uint8_t* current, const uint8_t* previous, int bits,
                              int width, int height, int pitch, const platform::Rect* areas, int area_count) {
  st.changed_count = 0;
  if (width <= 0 || height <= 0) return;
  if (st.column_flags.size() < static_cast<size_t>(width)) st.column_flags.resize(width);
  if (st.row_flags.size() < static_cast<size_t>(height)) st.row_flags.resize(height);
  if (st.row_first.size() < static_cast<size_t>(height)) {
    st.row_first.resize(height);
    st.row_last.resize(height);
  }
  std::memset(st.column_flags.data(), 0, width);
  std::memset(st.row_flags.data(), 0, height);

  int bytes = 0;
  size_t row_pitch = pitch > 0 ? static_cast<size_t>(pitch) : 0;
  switch (bits) {
    case 8: bytes = 1; break;
    case 16: bytes = 2; row_pitch &= ~size_t{1}; break;
    case 24: bytes = 3; break;
    case 32: bytes = 4; row_pitch &= ~size_t{3}; break;
    default: return;  // other depths compare nothing
  }
  // rows that do not fit their pitch cannot be compared
  if (!current || !previous || row_pitch < static_cast<size_t>(width) * bytes) return;

  const compare_args a{current, previous, bytes, width, height, row_pitch};
  switch (bytes) {
    case 1: flag_changes<1>(a, st, areas, area_count); break;
    case 2: flag_changes<2>(a, st, areas, area_count); break;
    case 3: flag_changes<3>(a, st, areas, area_count); break;
    default: flag_changes<4>(a, st, areas, area_count); break;
  }

  split_changed_area(st, a);

  if (st.use_gdi == 1) {
    // bottom-up rows: turn the found rows into screen rows
    for (int i = 0; i < st.changed_count; ++i) {
      auto& r = st.changed_rect[i];
      int top = height - r.top - 1, bottom = height - r.bottom - 1;
      if (bottom < top) std::swap(top, bottom);
      r.top = top;
      r.bottom = bottom;
    }
  }
  for (int i = 0; i < st.changed_count; ++i) {
    if (st.scale == 0) {
      grow_rect(st.changed_rect[i], st, width, height);
    } else {
      grow_rect_scaled(st.changed_rect[i], st);
    }
  }
  check_changed_rects(st);
}

void prepare_frame_compare(frame_diff_state& state, const platform::Rect& area) {
  state.use_gdi = 0;
  state.scale = 0;
  state.capture_rect = area;
  state.row_flags.assign(std::max(0, area.height()), 0);
  state.column_flags.assign(std::max(0, area.width()), 0);
}
