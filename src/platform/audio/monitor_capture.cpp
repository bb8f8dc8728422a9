// "Computer sound": the sound server's monitor of the default output, read
// through PulseAudio's API (PipeWire serves it too). The stream is read on
// the device's thread without ever waiting long: a monitor of an output that
// plays nothing may deliver nothing at all.
#include <pulse/error.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/audio/capture_source.h"

namespace platform::audio {
namespace {

// Server error numbers are shifted above kServerError, so wave_in_error_text can tell them from
// the other results and subtract the base again to get the server's text.
MMResult server_result(int err) { return kServerError + static_cast<MMResult>(err); }

// Two threads meet here: the loop's own thread runs the callbacks, and the caller's thread runs
// start, pause and read. The loop's lock guards the PulseAudio objects and the current fragment,
// while signal_lock_ guards data_ready_ alone.
class MonitorCapture final : public CaptureSource {
 public:
  explicit MonitorCapture(uint32_t block_align) : block_align_(block_align) {}

  // Also cleans up after an open that failed halfway, since a step not reached leaves its pointer
  // null. The lock has to be released before the loop is stopped: stopping waits for the loop's
  // thread, which needs that lock to finish.
  ~MonitorCapture() override {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (stream_) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  MMResult open(const pa_sample_spec& spec) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) return MMSYSERR_NOMEM;
    // Held until open returns. The waits below release it while they sleep, which is what lets the
    // state callbacks run.
    Locked held(loop_);
    // The server's callbacks run on the loop's own thread: it gets the
    // program's thread start before anything else it does for us.
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), [](pa_mainloop_api*, void*) { run_thread_start(); },
                         nullptr);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Orvanto");
    if (!context_) return MMSYSERR_NOMEM;
    pa_context_set_state_callback(context_, &MonitorCapture::on_context_state, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return server_result(pa_context_errno(context_));
    // The state is read before each wait and under the lock, so a change that comes early is not
    // missed. Intermediate states also wake the wait, hence the loop.
    for (;;) {
      const pa_context_state_t s = pa_context_get_state(context_);
      if (s == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(s)) return server_result(pa_context_errno(context_));
      pa_threaded_mainloop_wait(loop_);
    }
    stream_ = pa_stream_new(context_, "Recording", &spec, nullptr);
    if (!stream_) return server_result(pa_context_errno(context_));
    pa_stream_set_state_callback(stream_, &MonitorCapture::on_stream_state, this);
    pa_stream_set_read_callback(stream_, &MonitorCapture::on_read, this);
    // fragments of about 20 ms keep stop and pause prompt
    pa_buffer_attr attr{};
    // The value -1 leaves a setting to the server; only the fragment size is chosen here.
    attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    // For 48000 Hz, 16-bit stereo, 20000 microseconds are 960 frames of 4 bytes, so 3840 bytes.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec));
    // The stream starts corked, so nothing is recorded between open and the first start.
    if (pa_stream_connect_record(stream_, "@DEFAULT_MONITOR@", &attr,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED)) < 0)
      return server_result(pa_context_errno(context_));
    for (;;) {
      const pa_stream_state_t s = pa_stream_get_state(stream_);
      if (s == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(s)) return server_result(pa_context_errno(context_));
      pa_threaded_mainloop_wait(loop_);
    }
    return MMSYSERR_NOERROR;
  }

  // Starting again throws away what the server kept while corked.
  MMResult start() override {
    Locked held(loop_);
    // A fragment left half read by the last run holds old sound, so it goes first, then the
    // server's buffer, and only then is the stream uncorked.
    release_fragment();
    run(pa_stream_flush(stream_, nullptr, nullptr));
    run(pa_stream_cork(stream_, 0, nullptr, nullptr));
    return MMSYSERR_NOERROR;
  }
  MMResult pause() override {
    Locked held(loop_);
    run(pa_stream_cork(stream_, 1, nullptr, nullptr));
    return MMSYSERR_NOERROR;
  }
  // Pausing is enough, because start discards whatever is left over.
  MMResult drop() override { return pause(); }
  // With zero here the stop command skips its draining loop and goes straight on to its silence
  // check and the pause.
  uint32_t available() override { return 0; }

  uint32_t read(uint8_t* dst, uint32_t frames, MMResult* error) override {
    *error = MMSYSERR_NOERROR;
    // Tries at once, then waits at most 20 ms and tries once more. Zero frames without an error is
    // therefore a normal result, not the end of the stream.
    uint32_t got = take(dst, frames, error);
    if (got == 0 && *error == MMSYSERR_NOERROR) {
      // The loop's lock is not held during this wait, so on_read can run. A notice that arrived
      // just before the wait is remembered in data_ready_; a stale one only causes an early second
      // try.
      std::unique_lock<std::mutex> held(signal_lock_);
      signal_.wait_for(held, std::chrono::milliseconds(20), [&] { return data_ready_; });
      data_ready_ = false;
      // on_read takes signal_lock_ while the loop's lock is held. Calling take with signal_lock_
      // still held would lock the two in the opposite order and could deadlock.
      held.unlock();
      got = take(dst, frames, error);
    }
    return got;
  }

 private:
  // Holds the loop's lock for a scope. It must not be used in the callbacks, which run on the
  // loop's thread with the lock already held.
  struct Locked {
    explicit Locked(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  // Dropping the reference does not cancel the operation; it completes on its own and its outcome
  // is not waited for.
  static void run(pa_operation* op) {
    if (op) pa_operation_unref(op);
  }

  static void on_context_state(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorCapture*>(self)->loop_, 0);
  }
  static void on_stream_state(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<MonitorCapture*>(self)->loop_, 0);
  }
  // Only raises the flag. The data stays in the stream until take peeks at it from the reading
  // thread.
  static void on_read(pa_stream*, size_t, void* p) {
    auto* self = static_cast<MonitorCapture*>(p);
    std::lock_guard<std::mutex> held(self->signal_lock_);
    self->data_ready_ = true;
    self->signal_.notify_all();
  }

  void release_fragment() {
    // A drop is allowed only after a peek that returned a length, and a nonzero fragment_length_
    // marks just that case. The caller holds the loop's lock.
    if (fragment_length_) pa_stream_drop(stream_);
    fragment_ = nullptr;
    fragment_length_ = fragment_offset_ = 0;
  }

  // Copies whole frames the server already holds; never waits.
  uint32_t take(uint8_t* dst, uint32_t frames, MMResult* error) {
    Locked held(loop_);
    const size_t wanted = static_cast<size_t>(frames) * block_align_;
    size_t done = 0;
    while (done < wanted) {
      if (fragment_length_ == 0) {
        const void* data = nullptr;
        size_t length = 0;
        if (pa_stream_peek(stream_, &data, &length) < 0) {
          *error = server_result(pa_context_errno(context_));
          break;
        }
        // Length zero means the stream is empty and there is nothing to drop. A null pointer with
        // a length is a hole, which is kept as a fragment and dropped like one.
        if (length == 0) break;
        fragment_ = static_cast<const uint8_t*>(data);
        fragment_length_ = length;
        fragment_offset_ = 0;
      }
      // With 4096 bytes wanted and fragments of 3840, the first round empties one fragment and the
      // second takes 256 bytes of the next; the following call goes on from offset 256.
      const size_t n = std::min(fragment_length_ - fragment_offset_, wanted - done);
      if (fragment_)
        std::memcpy(dst + done, fragment_ + fragment_offset_, n);
      else
        std::memset(dst + done, 0, n);  // a hole in the stream
      done += n;
      fragment_offset_ += n;
      if (fragment_offset_ == fragment_length_) release_fragment();
    }
    // Frames copied before a failed peek are still returned, together with the error.
    return static_cast<uint32_t>(done / block_align_);
  }

  uint32_t block_align_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  // Points into the library's memory and is valid only until the fragment is dropped.
  const uint8_t* fragment_ = nullptr;
  size_t fragment_length_ = 0, fragment_offset_ = 0;
  std::mutex signal_lock_;
  std::condition_variable signal_;
  bool data_ready_ = false;
};

}  // namespace

// Returns null exactly when *error is set to something other than MMSYSERR_NOERROR.
std::unique_ptr<CaptureSource> open_monitor_capture(const WaveFormat& format, MMResult* error) {
  pa_sample_spec spec{};
  switch (format.bits_per_sample) {
    case 8: spec.format = PA_SAMPLE_U8; break;
    case 16: spec.format = PA_SAMPLE_S16LE; break;
    case 24: spec.format = PA_SAMPLE_S24LE; break;
    case 32: spec.format = PA_SAMPLE_S32LE; break;
    default: *error = WAVERR_BADFORMAT; return nullptr;
  }
  spec.rate = format.samples_per_sec;
  // The narrowing loses nothing for formats coming through open_source, which admits at most 16
  // channels.
  spec.channels = static_cast<uint8_t>(format.channels);
  if (!pa_sample_spec_valid(&spec)) {
    *error = WAVERR_BADFORMAT;
    return nullptr;
  }
  auto capture = std::make_unique<MonitorCapture>(format.block_align);
  *error = capture->open(spec);
  // Destroying the object here undoes whatever part of open had succeeded.
  if (*error != MMSYSERR_NOERROR) return nullptr;
  return capture;
}

}  // namespace platform::audio
