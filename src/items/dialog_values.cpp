/*
 * Small conversions without shared state between stored numbers and what a dialog shows; bad input
 * is clamped or given a fallback instead of being reported.
 */
#include "items/dialog_values.h"

#include <algorithm>
#include <cstdlib>

int32_t clamp_line_width(int32_t width) { return std::clamp(width, 1, 6); }

int32_t clamp_kind(int32_t kind, int32_t last) { return std::clamp(kind, 0, last); }

int font_size_index_for_height(int32_t height, int dpi) {
  if (dpi <= 0) dpi = kTextDpi;
  // |INT_MIN| does not fit; any such height is larger than every size.
  const int64_t h = std::llabs(int64_t(height));
  // At 96 dpi the sizes 8, 9, 10, 11 give 12, 13, 15, 16, so height -15 stops at 11 and returns
  // index 2, size 10.
  for (size_t i = 0; i < kFontSizes.size(); ++i)
    if (int64_t(kFontSizes[i]) * 144 / dpi > h) return i == 0 ? 0 : int(i) - 1;
  return int(kFontSizes.size()) - 1;
}

int32_t font_height_for_size(int size, int dpi) {
  if (dpi <= 0) dpi = kTextDpi;
  return int32_t(int64_t(size) * -144 / dpi);
}

std::string unique_frame_label(const EventList& events) {
  // Gaps are reused: with Label0 and Label2 taken the result is Label1.
  for (int n = 0;; ++n) {
    std::string candidate = "Label" + std::to_string(n);
    const bool taken = std::any_of(events.begin(), events.end(), [&](const std::unique_ptr<event_object>& e) {
      return e && e->kind == EVENT_FRAME_LABEL && e->name == candidate;
    });
    if (!taken) return candidate;
  }
}

int32_t paste_choice(int32_t stored) { return stored == 0 || stored == 1 ? stored : -1; }

PreviewRect fit_preview(int area_w, int area_h, int w, int h) {
  if (w <= 0 || h <= 0 || area_w <= 0 || area_h <= 0) return {};
  PreviewRect r;
  // A 200 x 100 picture in a 100 x 100 area becomes 100 x 50 at y 25.
  if (h < w) {
    r.w = area_w;
    r.h = int(int64_t(h) * area_w / w);
    r.x = 0;
    r.y = (area_h - r.h) / 2;
  } else {
    r.h = area_h;
    r.w = int(int64_t(area_h) * w / h);
    r.y = 0;
    r.x = (area_w - r.w) / 2;
  }
  return r;
}
