/*
 * Holds the capture engine's shared records and the helpers that work on them: buffer set-up and
 * filling, the return to the start state, and the recording clock. The comparison wrappers copy
 * the current area, scale, row order and split gap into the differencing record before each run,
 * and the result stays in that record. No lock guards any of this, so the plain fields belong to
 * the capture thread while a capture runs.
 */
#include "recorder/capture_state.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/x11/screen_grabber.h"

capture_state_t capture_state;
capture_tuning_t capture_tuning;
recording_format_t recording_format;

// The defaults repeat the initial values in recording_format_t and should be kept equal to them.
// `channels` is not stored.
void LoadRecordingFormat(platform::Profile& profile) {
  recording_format.bits = profile.get_int("config", "ex_nbits", 16);
  recording_format.sample_rate = profile.get_int("config", "ex_nfrequency", 22050);
  recording_format.source = profile.get_int("config", "ex_wavesound", 1);
}

void SaveRecordingFormat(platform::Profile& profile) {
  profile.write_int("config", "ex_nbits", recording_format.bits);
  profile.write_int("config", "ex_nfrequency", recording_format.sample_rate);
  profile.write_int("config", "ex_wavesound", recording_format.source);
}

// A negative size becomes 0 and leaves an empty buffer. A 24-bit row of 5 pixels needs 15 bytes
// and gets a pitch of 16.
void frame_buffer::allocate(int32_t w, int32_t h, int32_t bits_per_pixel) {
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  bits = bits_per_pixel;
  // rows padded to 4 bytes, as the system's bitmaps are
  pitch = static_cast<int32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
  // Assigning also clears a buffer that is used again, so no old picture remains.
  pixels.assign(static_cast<size_t>(pitch) * height, 0);
}

// Red, 0x000000FF as a COLORREF, is written as 0x00FF0000 at 32 bits and as 0xF800 at 16. Padding
// bytes at the row ends are left as they were, and other depths than the four handled write
// nothing.
void frame_buffer::fill(uint32_t colorref) {
  const uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
  // screen pixels are laid out with red in the high bits (0xRRGGBB, 5-6-5)
  const uint32_t rgb32 = (r << 16) | (g << 8) | b;
  const uint16_t rgb16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = row(y);
    for (int32_t x = 0; x < width; ++x) {
      switch (bits) {
        case 32: std::memcpy(p + 4 * x, &rgb32, 4); break;
        case 24: p[3 * x] = static_cast<uint8_t>(b); p[3 * x + 1] = static_cast<uint8_t>(g); p[3 * x + 2] = static_cast<uint8_t>(r); break;
        case 16: std::memcpy(p + 2 * x, &rgb16, 2); break;
        case 8: p[x] = static_cast<uint8_t>(r); break;
        default: break;
      }
    }
  }
}

// Defined here because the header only declares ScreenGrabber and GrabSurface, and destroying the
// unique_ptr members needs the full types.
capture_state_t::capture_state_t() = default;
capture_state_t::~capture_state_t() = default;

// Leaves `worker_thread` and the tuning record alone, so the worker must have ended before its
// stop flag is cleared here. The sound flag goes back to 0 too, so a caller that still needs it
// has to keep a copy.
void capture_state_t::reset() {
  screen_width = screen_height = screen_bits = 0;
  capture_rect = {};
  capture_width = capture_height = 0;
  scale = 0;
  use_gdi = 0;
  grab_bitmap.reset();
  for (auto& b : back) b.reset();
  // Released after the surfaces, as it is the connection they are filled through.
  grabber.reset();
  for (auto& b : dib) b = {};
  for (auto& b : reduced) b = {};
  reduced_rect = {};
  diff = {};  // frees the flag scratch too
  last_grab_ms = now_ms = first_grab_ms = 0;
  worker_stop = 0;
  record_sound = 0;
  discard = 0;
}

void compare_frame_buffers(const uint8_t* current, const uint8_t* previous,
                           int bits, int width, int height, int pitch) {
  compare_frame_buffers_in(current, previous, bits, width, height, pitch, nullptr, 0);
}

void compare_frame_buffers_in(const uint8_t* current, const uint8_t* previous, int bits, int width, int height,
                              int pitch, const platform::Rect* areas, int area_count) {
  // Works on the shared record itself, not a copy, so the flag scratch is kept from one grab to
  // the next.
  frame_diff_state& d = capture_state.diff;
  d.capture_rect = capture_state.capture_rect;
  d.scale = capture_state.scale;
  d.use_gdi = capture_state.use_gdi;
  d.split_gap = capture_tuning.split_gap;
  compare_frame_buffers_in(d, current, previous, bits, width, height, pitch, areas, area_count);
}

// Subtracts in unsigned arithmetic, so the span between two readings stays right across a wrap of
// the tick count.
uint32_t recording_clock(uint32_t paused_total) { return platform::GetTickCount() - paused_total; }

uint32_t capture_interval_for_rate(int rate) {
  if (rate <= 0) rate = 1;
  // Rounds down: a rate of 30 gives 33 ms, and a rate above 1000 gives 0.
  return 1000u / static_cast<uint32_t>(rate);
}
