#pragma once
// The capture engine's program-wide records. One capture runs at a time: the
// capture thread writes these records and runs the grab steps over them; the
// encoding worker reads only the atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "imaging/frame_diff.h"
#include "platform/rect.h"

namespace platform {
class ScreenGrabber;
class GrabSurface;
}  // namespace platform

// One grab buffer: rows of `pitch` bytes, top row first unless the capture
// kind says otherwise (`use_gdi`).
struct frame_buffer {
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0, pitch = 0, bits = 0;
  void allocate(int32_t w, int32_t h, int32_t bits_per_pixel);
  uint8_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * pitch; }
  const uint8_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * pitch; }
  void fill(uint32_t colorref);  // a COLORREF 0x00BBGGRR, written in the buffer's layout
};

struct capture_state_t {
  int32_t screen_width = 0, screen_height = 0;
  int32_t screen_bits = 0;
  platform::Rect capture_rect;  // screen pixels, right and bottom exclusive
  int32_t capture_width = 0, capture_height = 0;
  int32_t scale = 0;               // comparison scale: 0 full size, 2 half, 4 quarter
  std::atomic<int32_t> use_gdi{0};  // 1: plain-image capture with bottom-up rows

  // The connection that reads the screen: stands for the screen DC of the
  // plain capture and the DirectDraw object and primary surface of the fast one.
  std::unique_ptr<platform::ScreenGrabber> grabber;
  // Plain capture: the image read from the screen and the bottom-up double
  // buffer made from it (index 0 current, 1 previous).
  std::unique_ptr<platform::GrabSurface> grab_bitmap;
  frame_buffer dib[2];
  // Shared-memory capture: the double buffer the server writes into, and at
  // `scale` 2 or 4 the reduced copies that are compared instead.
  std::unique_ptr<platform::GrabSurface> back[2];
  frame_buffer reduced[2];
  platform::Rect reduced_rect;

  // The differencing's records for the grabs (compare_frame_buffers below
  // fills in the area, scale, row order and split gap): its flag scratch and
  // the changed rectangles of the last comparison.
  frame_diff_state diff;

  uint32_t last_grab_ms = 0, now_ms = 0, first_grab_ms = 0;

  std::thread worker_thread;
  std::atomic<int32_t> worker_stop{0};

  int32_t record_sound = 0;
  int32_t discard = 0;

  // Back to the state of program start (keeps nothing of a capture).
  void reset();
  capture_state_t();
  ~capture_state_t();
};

struct capture_tuning_t {
  int32_t wait_interval = 1;
  int32_t split_gap = 64;
  uint32_t capture_interval_ms = 100;
};

struct recording_format_t {
  int32_t source = 1;  // 1 microphone, 0 computer sound, 2 leave the mixer unchanged
  int32_t channels = 1;
  int32_t sample_rate = 22050;
  int32_t bits = 16;
};

extern capture_state_t capture_state;
extern capture_tuning_t capture_tuning;
extern recording_format_t recording_format;

namespace platform {
class Profile;
}
// The recording format from and to the profile ("config": "ex_nbits" 16,
// "ex_nfrequency" 22050, "ex_wavesound" 1): the main window loads it at
// creation and saves it when it goes, so what the recording-format dialog
// chose is kept from one run to the next.
void LoadRecordingFormat(platform::Profile& profile);
void SaveRecordingFormat(platform::Profile& profile);

// Compares two grabs with the program-wide capture_state and capture_tuning
// (capture thread); the result is in capture_state.diff.
void compare_frame_buffers(const uint8_t* current, const uint8_t* previous,
                           int bits, int width, int height, int pitch);
// The same over only the areas that can differ (see frame_diff.h).
void compare_frame_buffers_in(const uint8_t* current, const uint8_t* previous, int bits, int width, int height,
                              int pitch, const platform::Rect* areas, int area_count);

// The recording clock: the tick count minus the recording movie's paused total.
uint32_t recording_clock(uint32_t paused_total);
// The interval the recorder sets from the chosen capture rate (rate 0 counts as 1).
uint32_t capture_interval_for_rate(int rate);
