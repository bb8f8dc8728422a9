#pragma once
// The capture set-up of the new-project wizard without its widgets: what
// the pages hand to the wizard, the engine choice stored as "capture_type",
// the automatic choice between the two capture kinds and the sound-device
// check.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/message_service.h"
#include "platform/rect.h"

// The wizard's fields that the capture pages read and write.
struct CaptureSheetRecord {
  int capture_mode = 0;  // 0 none chosen, 2 single window, 3 area, 4 full screen
  platform::WindowHandle capture_window = 0;
  platform::Rect capture_rect;  // screen pixels, for an area
  int finished = 0;
  int record_sound = 0;
};

// "capture_type": 0 shared memory ("DirectX (Default)"), 1 plain ("GDI"),
// 2 shared memory at a quarter, 3 at a half. The engine radios are 1195
// (0), 1196 (1), 1197 (3, hidden) and 1198 (2, hidden).
int CaptureTypeRadio(int capture_type);
// The value Finish writes for the checked radio (0 or any other: none).
int CaptureTypeForRadio(int radio);

// The leading decimal number of a text (0 when it has none), as the rate
// edit is read.
int LeadingNumber(const std::string& text);

// The automatic engine choice's measurements, in milliseconds.
struct CaptureSpeedTest {
  bool dx_started = false;  // the shared-memory test capture ran
  uint32_t dx_total = 0, dx_longest = 0;
  bool gdi_started = false;
  uint32_t gdi_total = 0;
  // Another capture was open (a recording): nothing was tested or touched.
  bool busy = false;
};
struct CaptureEngineChoice {
  int radio = 1195;    // 1195 shared memory, 1196 plain
  bool warn = false;   // a round took more than three times the mean
};
CaptureEngineChoice ChooseCaptureEngine(const CaptureSpeedTest& test);

// What the speed test runs: the two captures' starts (6 when started), one
// round of grab steps one and two, the end of a capture and the tick
// counter in milliseconds. Tests give scripted ones.
struct CaptureTestOps {
  std::function<int()> start_dx, start_gdi;
  std::function<void()> round;
  std::function<void(bool gdi)> close;
  std::function<uint32_t()> clock;
};
// Times 20 rounds of the shared-memory capture (total and longest round)
// and, when it started, 20 of the plain one (total).
CaptureSpeedTest RunCaptureSpeedTest(const CaptureTestOps& ops);
// The real test captures of the whole screen (no waiting between rounds,
// nothing kept and no sound recorded) with `window` as the input receiver.
// While another capture is open nothing runs and the result is `busy`.
CaptureSpeedTest RunCaptureSpeedTest(platform::WindowHandle window);

// What the automatic choice says instead of testing while a recording runs.
inline constexpr const char* kCaptureTestBusyText =
    "A recording is running: the capture modes can be tested once it has ended.";

// True when there is a sound input and a sound output to record with.
bool SoundDevicesPresent();
// Tests replace the device check (null restores it).
void SetSoundDeviceCheck(std::function<bool()> check);
