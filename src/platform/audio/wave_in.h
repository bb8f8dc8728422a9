#pragma once
// The wave-in device the sound recorder records through: open a device with
// a PCM format, queue caller-owned buffers, start, stop and reset; each
// filled buffer (or the partly filled one that a stop or a reset returns)
// comes back through the callback with WIM_DATA, on the device's own thread.
// Devices are ALSA PCMs ("default" for the wave mapper) or the sound
// server's monitor of the default output. Results use the system's MMRESULT
// values; ALSA and sound-server failures carry their own code so that
// wave_in_error_text can name the cause.
#include <cstdint>
#include <string>

#include "platform/audio/wave_format.h"

namespace platform::audio {

using MMResult = uint32_t;
enum : MMResult {
  MMSYSERR_NOERROR = 0,
  MMSYSERR_ERROR = 1,
  MMSYSERR_BADDEVICEID = 2,
  MMSYSERR_ALLOCATED = 4,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_NODRIVER = 6,
  MMSYSERR_NOMEM = 7,
  MMSYSERR_INVALPARAM = 11,
  WAVERR_BADFORMAT = 32,
  WAVERR_STILLPLAYING = 33,
  WAVERR_UNPREPARED = 34,
};
// An ALSA error e (negative errno) is kAlsaError + (-e); a sound-server
// error p is kServerError + p.
constexpr MMResult kAlsaError = 0x10000;
constexpr MMResult kServerError = 0x20000;

// Device numbers: the wave mapper, the sound server's monitor of the default
// output ("computer sound"), and n >= 0 for ALSA card n.
constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr uint32_t kMonitorDevice = 0xFFFFFFFEu;

enum : uint32_t { WHDR_DONE = 0x1, WHDR_PREPARED = 0x2, WHDR_INQUEUE = 0x10 };
enum : unsigned { WIM_OPEN = 958, WIM_CLOSE = 959, WIM_DATA = 960 };

// A buffer handed to the device; the caller owns it and its data.
struct WaveHeader {
  uint8_t* data = nullptr;
  uint32_t buffer_length = 0;
  uint32_t bytes_recorded = 0;
  uintptr_t user = 0;
  uint32_t flags = 0;
};

struct WaveInDevice;
using WaveInHandle = WaveInDevice*;
// Called on the device's thread; it may queue buffers (wave_in_add_buffer)
// but must not stop, reset or close the device.
using WaveInProc = void (*)(WaveInHandle handle, unsigned msg, uintptr_t instance, uintptr_t param1,
                            uintptr_t param2);

// True when the format is linear PCM a device could be asked for: 8, 16, 24
// or 32 bits, 1 to 16 channels, 1000 to 384000 Hz, and block align and bytes
// per second that agree with them.
bool wave_format_is_recordable(const WaveFormat& format);

// Whether device could record the format (opens and closes it).
MMResult wave_in_query(uint32_t device, const WaveFormat& format);
// Opens the device; the callback receives WIM_DATA for each returned buffer.
MMResult wave_in_open(WaveInHandle* handle, uint32_t device, const WaveFormat& format, WaveInProc callback,
                      uintptr_t instance);
MMResult wave_in_prepare_header(WaveInHandle handle, WaveHeader* header);
MMResult wave_in_unprepare_header(WaveInHandle handle, WaveHeader* header);
// Queues a prepared buffer; thread-safe, also from the callback.
MMResult wave_in_add_buffer(WaveInHandle handle, WaveHeader* header);
MMResult wave_in_start(WaveInHandle handle);
// Stops recording: the buffer being filled comes back (when it holds data),
// empty queued buffers stay queued. Returns after that buffer's callback.
MMResult wave_in_stop(WaveInHandle handle);
// Stops and returns every queued buffer; returns after their callbacks.
MMResult wave_in_reset(WaveInHandle handle);
// Closes the device; WAVERR_STILLPLAYING while buffers are queued.
MMResult wave_in_close(WaveInHandle handle);
// The text for a result; empty for MMSYSERR_NOERROR.
std::string wave_in_error_text(MMResult result);

// The ALSA PCM that stands for device (WAVE_MAPPER: "default").
std::string wave_in_pcm_name(uint32_t device);

// What every thread the sound input starts (a device's own thread, the
// sound server's callback thread) runs first: the program's thread crash
// handler, so that a fault there is reported like one on its other threads.
// Set once before the first device opens; null runs nothing.
void wave_in_set_thread_start(void (*start)());

}  // namespace platform::audio
