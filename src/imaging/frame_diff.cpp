#include "imaging/frame_diff.h"

#include <algorithm>
#include <cstring>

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

// Calls f(x) for every differing pixel of row y; false when the row is equal.
// Equal rows are found with one memcmp, which keeps small changes cheap.
template <int B, class F>
inline bool for_each_changed_pixel(const compare_args& a, int y, F&& f) {
  const uint8_t* c = a.current + a.pitch * static_cast<size_t>(y);
  const uint8_t* p = a.previous + a.pitch * static_cast<size_t>(y);
  const size_t row_bytes = static_cast<size_t>(a.width) * B;
  if (std::memcmp(c, p, row_bytes) == 0) return false;
  // skip equal runs eight bytes at a time: the pixels wholly inside them
  int x = 0;
  while (x < a.width) {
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
    if (pixel_differs<B>(c + byte, p + byte)) f(x);
    ++x;
  }
  return true;
}

template <int B>
void flag_changes(const compare_args& a, uint8_t* rows, uint8_t* cols) {
  for (int y = 0; y < a.height; ++y) {
    bool any = false;
    for_each_changed_pixel<B>(a, y, [&](int x) {
      cols[x] = 1;
      any = true;
    });
    if (any) rows[y] = 1;
  }
}

struct side_bounds {
  bool found = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  void add(int x, int y) {
    if (!found) {
      found = true;
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

template <int B>
void bound_sides(const compare_args& a, const uint8_t* rows, int split_column, int split_row,
                 side_bounds side[2]) {
  for (int y = 0; y < a.height; ++y) {
    if (!rows[y]) continue;  // a row without a flag has no changed pixel
    for_each_changed_pixel<B>(a, y, [&](int x) {
      const int s = split_column >= 0 ? (x < split_column ? 0 : 1) : (y < split_row ? 0 : 1);
      side[s].add(x, y);
    });
  }
}

// Compares every changed pixel again and bounds each side of the split.
// A side without pixels (possible only with a split gap below 1) is dropped.
void bound_split_rects(frame_diff_state& st, const compare_args& a, int split_column, int split_row) {
  side_bounds side[2];
  switch (a.bytes) {
    case 1: bound_sides<1>(a, st.row_flags.data(), split_column, split_row, side); break;
    case 2: bound_sides<2>(a, st.row_flags.data(), split_column, split_row, side); break;
    case 3: bound_sides<3>(a, st.row_flags.data(), split_column, split_row, side); break;
    default: bound_sides<4>(a, st.row_flags.data(), split_column, split_row, side); break;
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
  st.changed_count = 0;
  if (width <= 0 || height <= 0) return;
  if (st.column_flags.size() < static_cast<size_t>(width)) st.column_flags.resize(width);
  if (st.row_flags.size() < static_cast<size_t>(height)) st.row_flags.resize(height);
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
    case 1: flag_changes<1>(a, st.row_flags.data(), st.column_flags.data()); break;
    case 2: flag_changes<2>(a, st.row_flags.data(), st.column_flags.data()); break;
    case 3: flag_changes<3>(a, st.row_flags.data(), st.column_flags.data()); break;
    default: flag_changes<4>(a, st.row_flags.data(), st.column_flags.data()); break;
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
