/*
 * Records sound into buffers queued by the caller, using one thread per open device that reads a
 * capture source and returns filled buffers through a callback. Opening checks the format, opens
 * the source and starts the thread; buffers are then prepared and queued, and the device is
 * started, stopped or reset, and closed. Queueing works directly under the device's lock, while
 * the other requests are posted as commands that the caller waits for. The thread compares the
 * frames delivered with a steady clock, holding back a source that is too fast and adding silence
 * for one that falls far behind.
 */
#include "platform/audio/wave_in.h"

#include <alsa/asoundlib.h>
#include <pulse/error.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/capture_source.h"

namespace platform::audio {

using Clock = std::chrono::steady_clock;

namespace {
// Atomic because it can be replaced while device threads are starting.
std::atomic<void (*)()> g_thread_start{nullptr};
}  // namespace

// Affects threads that start later; null switches the hook off.
void wave_in_set_thread_start(void (*start)()) { g_thread_start.store(start); }

void run_thread_start() {
  // Loaded once, so the pointer tested is the one called even if it is replaced in between.
  if (void (*start)() = g_thread_start.load()) start();
}

// The device record behind a handle. One thread per device reads frames into
// the buffer at the head of the queue and hands full buffers back; the
// owner's start, stop, reset and close are carried out by that thread too,
// so the source is only ever touched by one thread and every callback a
// command causes has run when the command returns.
struct WaveInDevice {
  enum class Command { none, start, stop, reset, close };

  std::unique_ptr<CaptureSource> source;
  WaveFormat format;
  WaveInProc callback = nullptr;
  uintptr_t instance = 0;

  // Guards the queue, the headers' queue flags, the command slot and the counters. It is released
  // around source reads and callbacks.
  std::mutex lock;
  std::condition_variable wake;  // commands, queued buffers, command results
  // The headers belong to the caller and must stay alive while they are in here.
  std::deque<WaveHeader*> queue;
  Command command = Command::none;
  MMResult command_result = MMSYSERR_NOERROR;
  // Each command takes the next issued number as its ticket and is finished once commands_done
  // reaches it.
  uint64_t commands_issued = 0, commands_done = 0;
  bool running = false;
  bool quit = false;
  MMResult fault = MMSYSERR_NOERROR;  // a read failure, reported by the next stop or reset
  std::thread thread;

  // Frames delivered since the last reset and the time spent running: a
  // device never delivers faster than real time, so a virtual one that
  // would (ALSA's null and file devices) is held back to the clock.
  uint64_t delivered = 0;
  // Covers the finished runs since the last reset; the current run is added from running_since.
  double active_seconds = 0;
  Clock::time_point running_since;

  uint64_t frames_allowed() const {
    double seconds = active_seconds;
    if (running) seconds += std::chrono::duration<double>(Clock::now() - running_since).count();
    const double rate = format.samples_per_sec;
    // One percent of tolerance plus 50 ms of head start. At 48000 Hz after one second this gives
    // 48480 + 2400 = 50880, so with 48000 delivered another 2880 frames may be read. The
    // comparison below keeps the unsigned subtraction from wrapping.
    const double allowed = rate * seconds * 1.01 + rate * 0.05;
    return allowed > static_cast<double>(delivered) ? static_cast<uint64_t>(allowed) - delivered : 0;
  }

  // Frames the clock says should have come and did not.
  uint64_t frames_missing() const {
    double seconds = active_seconds;
    if (running) seconds += std::chrono::duration<double>(Clock::now() - running_since).count();
    // No tolerance here: two seconds at 48000 Hz expect 96000 frames, so 90000 delivered leaves
    // 6000 missing.
    const double expected = format.samples_per_sec * seconds;
    return expected > static_cast<double>(delivered) ? static_cast<uint64_t>(expected) - delivered : 0;
  }

  // A device that delivered nothing for a while (a monitor of an output that
  // plays nothing, frames lost to an overrun) is made up with silence, so the
  // sound stays in step with the pictures recorded beside it.
  void fill_silence(std::unique_lock<std::mutex>& held, uint64_t frames) {
    const uint32_t align = format.block_align;
    // When the buffers run out the rest is not counted as delivered, so it still shows as missing
    // next time.
    while (frames > 0 && !queue.empty()) {
      WaveHeader* head = queue.front();
      const uint64_t n = std::min<uint64_t>((head->buffer_length - head->bytes_recorded) / align, frames);
      // 8-bit PCM is unsigned with its middle at 0x80; the wider formats are signed and silent at
      // zero.
      std::memset(head->data + head->bytes_recorded, format.bits_per_sample == 8 ? 0x80 : 0, n * align);
      head->bytes_recorded += static_cast<uint32_t>(n * align);
      delivered += n;
      frames -= n;
      if ((head->buffer_length - head->bytes_recorded) / align == 0) {
        // Taken off before the callback, which may queue the same header again.
        queue.pop_front();
        give_back(held, head);
      }
    }
  }

  // The header must already be off the queue. The lock is released because the callback may call
  // wave_in_add_buffer, which takes it; callers must look at the queue afresh afterwards. The
  // header is not touched after the callback, as its owner may have reused or freed it.
  void give_back(std::unique_lock<std::mutex>& held, WaveHeader* header) {
    header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
    held.unlock();
    callback(this, WIM_DATA, instance, reinterpret_cast<uintptr_t>(header), 0);
    held.lock();
  }

  // Reads into the buffer at the head of the queue, at most frames frames;
  // hands it back when full. False when nothing could be read.
  bool fill_head(std::unique_lock<std::mutex>& held, uint64_t frames, MMResult* error) {
    // Needs a queue that is not empty.
    WaveHeader* head = queue.front();
    const uint32_t align = format.block_align;
    const uint32_t space = (head->buffer_length - head->bytes_recorded) / align;
    uint32_t got = 0;
    if (space > 0 && frames > 0) {
      const auto want = static_cast<uint32_t>(std::min<uint64_t>(space, frames));
      // the head stays ours while unlocked: only this thread takes buffers off
      held.unlock();
      got = source->read(head->data + head->bytes_recorded, want, error);
      held.lock();
      head->bytes_recorded += got * align;
      delivered += got;
    }
    // A rest smaller than one frame counts as full: with 4-byte frames, 4098 bytes are done at
    // 4096. A buffer too small for even one frame is returned unread, which also counts as
    // progress.
    if ((head->buffer_length - head->bytes_recorded) / align == 0) {
      queue.pop_front();
      give_back(held, head);
      return true;
    }
    return got > 0;
  }

  // Adds the current run to the total, so time spent stopped never counts as missing sound.
  void stop_running() {
    if (!running) return;
    active_seconds += std::chrono::duration<double>(Clock::now() - running_since).count();
    running = false;
  }

  MMResult do_command(std::unique_lock<std::mutex>& held, Command c) {
    switch (c) {
      case Command::start: {
        if (running) return MMSYSERR_NOERROR;
        const MMResult r = source->start();
        if (r == MMSYSERR_NOERROR) {
          running = true;
          // Taken after the source has started, so its start-up time is not counted as missing.
          running_since = Clock::now();
        }
        return r;
      }
      case Command::stop: {
        // A device that already stopped by itself reports its read failure here, once.
        if (!running) return std::exchange(fault, MMSYSERR_NOERROR);
        // take what the device already holds, then stop it
        MMResult r = MMSYSERR_NOERROR;
        // Fixed before the loop and limited by the clock, so a source that always has more cannot
        // keep the stop from ending.
        uint64_t ready = std::min<uint64_t>(source->available(), frames_allowed());
        while (ready > 0 && !queue.empty() && r == MMSYSERR_NOERROR) {
          const uint64_t before = delivered;
          // Returning a buffer without reading is progress too; the loop gives up only when
          // neither happened.
          if (!fill_head(held, ready, &r) && delivered == before) break;
          ready -= std::min(ready, delivered - before);
        }
        const uint64_t missing = frames_missing();
        // A gap of up to a tenth of a second, 4800 frames at 48000 Hz, is left alone; a larger one
        // is filled whole.
        if (missing > format.samples_per_sec / 10) fill_silence(held, missing);
        const MMResult p = source->pause();
        stop_running();
        // Only a partly filled buffer goes back; untouched ones stay queued for the next start.
        if (!queue.empty() && queue.front()->bytes_recorded > 0) {
          WaveHeader* head = queue.front();
          queue.pop_front();
          give_back(held, head);
        }
        return r != MMSYSERR_NOERROR ? r : p;
      }
      case Command::reset: {
        MMResult r = MMSYSERR_NOERROR;
        if (running) r = source->drop();
        stop_running();
        delivered = 0;
        active_seconds = 0;
        std::deque<WaveHeader*> returned;
        // The queue is emptied before the callbacks run, so a buffer queued again from one lands
        // in the new queue and is not returned a second time by this reset.
        returned.swap(queue);
        for (WaveHeader* h : returned) give_back(held, h);
        const MMResult f = std::exchange(fault, MMSYSERR_NOERROR);
        return r != MMSYSERR_NOERROR ? r : f;
      }
      case Command::close:
        // The owner has to get the buffers back first, normally with a reset.
        if (!queue.empty()) return WAVERR_STILLPLAYING;
        if (running) source->drop();
        stop_running();
        quit = true;
        return MMSYSERR_NOERROR;
      case Command::none: break;
    }
    return MMSYSERR_NOERROR;
  }

  void run() {
    run_thread_start();
    std::unique_lock<std::mutex> held(lock);
    while (!quit) {
      if (command != Command::none) {
        // The slot stays occupied while the command runs, so another caller cannot post one even
        // when a callback releases the lock.
        const Command c = command;
        command_result = do_command(held, c);
        command = Command::none;
        commands_done = commands_issued;
        wake.notify_all();
        continue;
      }
      // If the device is running without buffers the clock goes on, and the gap counts as missing
      // once a buffer arrives.
      if (!running || queue.empty()) {
        wake.wait(held);
        continue;
      }
      const uint64_t missing = frames_missing();
      // Acts only when more than a second behind and stops a tenth short: with 50000 frames
      // missing at 48000 Hz it adds 45200, leaving room for sound that may still come.
      if (missing > format.samples_per_sec) {
        fill_silence(held, missing - format.samples_per_sec / 10);
        continue;
      }
      const uint64_t allowed = frames_allowed();
      if (allowed == 0) {
        // Waits instead of spinning; a command or a new buffer ends the wait early.
        wake.wait_for(held, std::chrono::milliseconds(5));
        continue;
      }
      MMResult error = MMSYSERR_NOERROR;
      fill_head(held, allowed, &error);
      if (error != MMSYSERR_NOERROR) {
        // a failing device stops delivering; the owner hears of it at stop
        fault = error;
        // With running now false the loop sleeps until a command comes. Buffers still queued stay
        // there until a reset returns them or a new start fills them.
        source->drop();
        stop_running();
      }
    }
  }

  MMResult issue(Command c) {
    // The device's thread would wait for itself forever if a callback issued a command.
    if (std::this_thread::get_id() == thread.get_id()) return MMSYSERR_INVALPARAM;  // from the callback
    std::unique_lock<std::mutex> held(lock);
    // There is one slot, so callers on several threads take turns.
    wake.wait(held, [&] { return command == Command::none; });
    command = c;
    const uint64_t ticket = ++commands_issued;
    wake.notify_all();
    wake.wait(held, [&] { return commands_done >= ticket; });
    return command_result;
  }
};

bool wave_format_is_recordable(const WaveFormat& f) {
  const uint32_t bits = f.bits_per_sample;
  if (f.format_tag != WAVE_FORMAT_PCM || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
  if (f.channels < 1 || f.channels > 16) return false;
  if (f.samples_per_sec < 1000 || f.samples_per_sec > 384000) return false;
  // The derived fields must agree with the basic ones: 2 channels of 16 bits at 44100 Hz need a
  // block of 4 and 176400 bytes per second. The buffer arithmetic divides by block_align, so this
  // check also rules out zero.
  return f.block_align == f.channels * bits / 8 &&
         f.avg_bytes_per_sec == static_cast<uint64_t>(f.channels) * bits * f.samples_per_sec / 8;
}

std::string wave_in_pcm_name(uint32_t device) {
  if (device == WAVE_MAPPER) return "default";
  // Device 1 becomes "plughw:1", ALSA's card 1 through the plug layer, which converts formats the
  // hardware lacks.
  return "plughw:" + std::to_string(device);
}

namespace {
std::unique_ptr<CaptureSource> open_source(uint32_t device, const WaveFormat& format, MMResult* error) {
  if (!wave_format_is_recordable(format)) {
    *error = WAVERR_BADFORMAT;
    return nullptr;
  }
  // Tested before the range check, so the monitor's number need not lie within 0 to 31.
  if (device == kMonitorDevice) return open_monitor_capture(format, error);
  if (device != WAVE_MAPPER && device > 31) {
    *error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  return open_alsa_capture(wave_in_pcm_name(device), format, error);
}
}  // namespace

MMResult wave_in_query(uint32_t device, const WaveFormat& format) {
  MMResult r = MMSYSERR_NOERROR;
  // Really opens the source and destroys it at once; only the result is kept.
  open_source(device, format, &r);
  return r;
}

MMResult wave_in_open(WaveInHandle* handle, uint32_t device, const WaveFormat& format, WaveInProc callback,
                      uintptr_t instance) {
  if (!handle || !callback) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  MMResult r = MMSYSERR_NOERROR;
  auto source = open_source(device, format, &r);
  if (!source) return r;
  auto d = std::make_unique<WaveInDevice>();
  d->source = std::move(source);
  d->format = format;
  d->callback = callback;
  d->instance = instance;
  WaveInDevice* raw = d.get();
  // Started last, because the thread reads the fields set above. The raw pointer stays valid as
  // the record does not move when ownership passes to the handle.
  d->thread = std::thread([raw] { raw->run(); });
  *handle = d.release();
  return MMSYSERR_NOERROR;
}

MMResult wave_in_prepare_header(WaveInHandle handle, WaveHeader* header) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  if (!header || !header->data) return MMSYSERR_INVALPARAM;
  header->flags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMResult wave_in_unprepare_header(WaveInHandle handle, WaveHeader* header) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  if (!header) return MMSYSERR_INVALPARAM;
  // A queued buffer must first come back, either filled or through a reset.
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->flags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMResult wave_in_add_buffer(WaveInHandle handle, WaveHeader* header) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  if (!header || !header->data) return MMSYSERR_INVALPARAM;
  if (!(header->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  // Needed as the device's thread changes the flags and the queue too. The callback may call this
  // function, since the lock is free at that time.
  std::lock_guard<std::mutex> held(handle->lock);
  if (header->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->flags = (header->flags | WHDR_INQUEUE) & ~WHDR_DONE;
  // A reused buffer fills from its beginning again.
  header->bytes_recorded = 0;
  handle->queue.push_back(header);
  handle->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMResult wave_in_start(WaveInHandle handle) {
  return handle ? handle->issue(WaveInDevice::Command::start) : MMSYSERR_INVALHANDLE;
}
MMResult wave_in_stop(WaveInHandle handle) {
  return handle ? handle->issue(WaveInDevice::Command::stop) : MMSYSERR_INVALHANDLE;
}
MMResult wave_in_reset(WaveInHandle handle) {
  return handle ? handle->issue(WaveInDevice::Command::reset) : MMSYSERR_INVALHANDLE;
}

MMResult wave_in_close(WaveInHandle handle) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  const MMResult r = handle->issue(WaveInDevice::Command::close);
  // A refused close leaves the device open and the handle usable.
  if (r != MMSYSERR_NOERROR) return r;
  // The command's result is published before the thread has left its loop, so the record must not
  // be deleted until the thread has ended.
  handle->thread.join();
  delete handle;
  return MMSYSERR_NOERROR;
}

std::string wave_in_error_text(MMResult result) {
  // The server's range is tested first, which relies on kServerError lying above kAlsaError.
  if (result >= kServerError) {
    return std::string("The sound server could not record: ") +
           pa_strerror(static_cast<int>(result - kServerError)) + ".";
  }
  if (result >= kAlsaError) {
    // ALSA's errors are negative and kept as positive offsets: kAlsaError + 16 is looked up as
    // -16.
    return std::string("The sound input device failed: ") + snd_strerror(-static_cast<int>(result - kAlsaError)) +
           ".";
  }
  switch (result) {
    case MMSYSERR_NOERROR: return "";
    case MMSYSERR_ERROR: return "Unspecified error.";
    case MMSYSERR_BADDEVICEID: return "The specified device identifier is out of range.";
    case MMSYSERR_ALLOCATED: return "The specified resource is already allocated.";
    case MMSYSERR_INVALHANDLE: return "The specified device handle is invalid.";
    case MMSYSERR_NODRIVER: return "There is no driver installed on your system.";
    case MMSYSERR_NOMEM: return "There is not enough memory available for this task.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to a system function.";
    case WAVERR_BADFORMAT: return "The specified format is not supported or cannot be translated.";
    case WAVERR_STILLPLAYING: return "Cannot perform this operation while media data is still playing.";
    case WAVERR_UNPREPARED: return "The wave header was not prepared.";
    default: return "Unknown error " + std::to_string(result) + ".";
  }
}

}  // namespace platform::audio
