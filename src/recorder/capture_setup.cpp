/*
 * Supplies the set-up pages with the mapping between engine radios and stored capture types, the
 * timed choice between the two capture kinds, and a probe for sound devices. The speed test comes
 * in two layers: one runs real captures through a set of callbacks, the other only does the timing
 * and works with scripted callbacks as well. Its measurements then go to ChooseCaptureEngine,
 * which turns them into a radio and a warning.
 */
#include "recorder/capture_setup.h"

#include <alsa/asoundlib.h>

#include <cctype>

#include "platform/clock.h"
#include "recorder/capture_engine.h"
#include "recorder/capture_state.h"

int CaptureTypeRadio(int capture_type) {
  switch (capture_type) {
    case 0: return 1195;
    case 1: return 1196;
    case 2: return 1198;
    default: return 1197;
  }
}

// Types 0 to 3 survive the way there and back: 2 gives 1198, which falls to the default here and
// returns as 2.
int CaptureTypeForRadio(int radio) {
  switch (radio) {
    case 1195: return 0;
    case 1196: return 1;
    case 1197: return 3;
    default: return 2;
  }
}

// Reading stops at the first character that is no digit, so " -12fps" gives -12 and "fps" gives 0.
int LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping after each digit keeps `value` far from overflow however long the text is, and both
    // signs of the cap fit an int.
    if (value > 0x7fffffff) value = 0x7fffffff;
  }
  return static_cast<int>(negative ? -value : value);
}

CaptureEngineChoice ChooseCaptureEngine(const CaptureSpeedTest& test) {
  CaptureEngineChoice choice;
  if (!test.dx_started) {
    choice.radio = 1196;
    return choice;
  }
  // A tie stays with shared memory, because the plain kind must be strictly faster.
  choice.radio = test.gdi_started && test.gdi_total < test.dx_total ? 1196 : 1195;
  // The mean of 20 rounds is total / 20, so a total of 400 ms sets the limit at 60 and a longest
  // round of 61 warns.
  choice.warn = test.dx_longest > (3u * test.dx_total) / 20u;
  return choice;
}

namespace {

// The divisor of the warning limit in ChooseCaptureEngine is this same count, so the two must
// change together.
constexpr int kTestRounds = 20;

void TimeTestCapture(const CaptureTestOps& ops, bool gdi, uint32_t* total, uint32_t* longest) {
  const uint32_t t0 = ops.clock();
  uint32_t end = t0;
  for (int i = 0; i < kTestRounds; ++i) {
    const uint32_t round_start = ops.clock();
    ops.round();
    end = ops.clock();
    // `longest` may be null when only the total is wanted; otherwise it must start at 0. The
    // unsigned difference stays right when the tick counter wraps.
    if (longest && end - round_start > *longest) *longest = end - round_start;
  }
  *total = end - t0;
  // Closing comes after the last clock reading, so its time is not measured.
  ops.close(gdi);
}

}  // namespace

CaptureSpeedTest RunCaptureSpeedTest(const CaptureTestOps& ops) {
  CaptureSpeedTest test;
  const int dx = ops.start_dx();
  test.busy = dx == kCaptureBusy;
  if (dx == kCaptureStarted) {
    test.dx_started = true;
    TimeTestCapture(ops, false, &test.dx_total, &test.dx_longest);
    // The first capture is already closed here, as two cannot be open at once. If it never
    // started, the plain kind is not timed, and ChooseCaptureEngine picks 1196 without figures.
    const int gdi = ops.start_gdi();
    test.busy = gdi == kCaptureBusy;
    if (gdi == kCaptureStarted) {
      test.gdi_started = true;
      TimeTestCapture(ops, true, &test.gdi_total, nullptr);
    }
  }
  return test;
}

CaptureSpeedTest RunCaptureSpeedTest(platform::WindowHandle window) {
  // A recording's capture is never touched, not even its sound flag.
  if (capture_open()) {
    CaptureSpeedTest busy;
    busy.busy = true;
    return busy;
  }
  // Test captures record no sound, whatever the last recording asked for.
  const int32_t record_sound = capture_state.record_sound;
  capture_state.record_sound = 0;
  CaptureTestOps ops;
  ops.start_dx = [window] {
    const int result = init_shot_dx(window, nullptr, 0);
    // Set only after a successful start, because only then does the close run that puts it back to
    // 1.
    if (result == kCaptureStarted) capture_tuning.wait_interval = 0;
    return result;
  };
  ops.start_gdi = [window] {
    const int result = init_shot_gdi(window, nullptr);
    if (result == kCaptureStarted) capture_tuning.wait_interval = 0;
    return result;
  };
  ops.round = [] {
    screen_shot_dx_step_one();
    screen_shot_dx_step_two();
  };
  // Closed without keeping anything.
  ops.close = [](bool gdi) {
    capture_tuning.wait_interval = 1;
    // Must be set before the close, which would otherwise save the test as a project, and cleared
    // afterwards so the next recording is kept.
    capture_state.discard = 1;
    if (gdi) close_shot_gdi();
    else close_shot_dx();
    capture_state.discard = 0;
  };
  ops.clock = [] { return platform::GetTickCount(); };
  const CaptureSpeedTest test = RunCaptureSpeedTest(ops);
  capture_state.record_sound = record_sound;
  return test;
}

namespace {

// A static inside a function is built on first use, so a check can be set whatever the order of
// program start.
std::function<bool()>& DeviceCheck() {
  static std::function<bool()> check;
  return check;
}

bool PcmOpens(snd_pcm_stream_t stream) {
  snd_pcm_t* pcm = nullptr;
  // Without blocking, a device that is in use makes the open fail instead of wait, so it counts as
  // not present.
  if (snd_pcm_open(&pcm, "default", stream, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(pcm);
  return true;
}

}  // namespace

bool SoundDevicesPresent() {
  if (DeviceCheck()) return DeviceCheck()();
  // The mixer only chooses the recording line; it is not needed to record.
  return PcmOpens(SND_PCM_STREAM_CAPTURE) && PcmOpens(SND_PCM_STREAM_PLAYBACK);
}

void SetSoundDeviceCheck(std::function<bool()> check) { DeviceCheck() = std::move(check); }
