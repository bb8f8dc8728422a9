#pragma once
// The capture engine: turns the screen into frame records of the recording
// movie. A capture thread opens a capture (init_shot_dx, the shared-memory
// kind, or init_shot_gdi, the plain kind), calls the three grab steps in a
// loop until the user stops, and closes it. One capture runs at a time.
#include <atomic>
#include <cstdint>

#include "platform/message_service.h"
#include "recorder/capture_state.h"

// Start results: 6 success; other codes name the step that failed (the same
// numbers for both kinds as the recorder shows them). Every failed start has
// released what it made: worker, hook binding, sound device and buffers.
enum capture_start_result : int {
  kCaptureStarted = 6,
  kGdiNoScreen = 1,
  kGdiNoBuffer = 2,
  kGdiNoSecondBuffer = 3,
  kGdiNoWorker = 7,
  kDxNoDisplay = 1,
  kDxNoSurfaceDesc = 4,
  kDxNoBuffer = 5,
  kDxNoWorker = 8,
  kDxNoSecondBuffer = 10,
  kDxNoReducedSurface = 18,
  // Another capture (a recording, or the automatic mode test) is open:
  // nothing was touched.
  kCaptureBusy = 20,
};

// `area` is a screen rectangle or null for the whole screen; `window`
// receives the input-hook messages.
int init_shot_gdi(platform::WindowHandle window, const platform::Rect* area);
int init_shot_dx(platform::WindowHandle window, const platform::Rect* area, int scale);

void screen_shot_dx_step_one();
void screen_shot_dx_step_two();
void screen_shot_dx_step_three();

// End the capture: stop and save the sound, unbind the hooks, drain the queue,
// stop the worker, free the buffers, save the project and empty the movie
// (only once it is saved, or saved to the recovery folder). A step that fails
// does not keep the later ones from running: the project is written all the
// same. Results are 1 when the project was written (or discarded on
// purpose), else 0.
int close_shot_gdi();
int close_shot_dx();

// True from a start that succeeded until its close has ended (any thread).
bool capture_open();

// True once the screen no longer holds the capture area (it was resized):
// the capture thread should stop and close, which saves what was recorded.
bool capture_source_lost();

// Opens a capture in the order the profile value "capture_type" asks for:
// 0 shared memory then plain, 1 plain then shared memory, 2 shared memory at
// scale 4 then plain, 3 at scale 2 then plain; other values try nothing and
// fail with 0. `used_gdi` tells which close to call.
int start_capture_by_type(int capture_type, platform::WindowHandle window, const platform::Rect* area,
                          bool* used_gdi);

// The sound file of a recording named `name` in `folder`: name + ".wav",
// else name + 1, 2, ... + ".wav", the first not yet in the folder, at most 63
// bytes (the name part is shortened on a character boundary).
#include <string>
std::string recording_sound_file_name(const std::string& name, const std::string& folder);

// Pausing between grab steps: pause_capture() makes the capture thread wait
// in wait_while_paused() (called between any two steps) instead of being
// frozen wherever it is; resume_capture() adds the paused span to the
// recording movie's paused total before the thread goes on, so later times
// continue where they stopped. Thread-safe.
void pause_capture();
void resume_capture();
bool capture_paused();
void wait_while_paused();

// The capture thread's loop: steps one to three until `stop` is set or the
// screen is lost, waiting between steps while paused.
void run_capture_loop(const std::atomic<bool>& stop);
