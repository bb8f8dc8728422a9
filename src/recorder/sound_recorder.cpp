/*
 * Records sound from a wave-in device and joins it into one CWave. Open takes the device; Start
 * clears the last recording, queues two buffers and sets the device going, so Open has to come
 * first. From then on the device's callback drives the loop: it keeps a filled buffer's data as a
 * block and queues the buffer again, until stopping_ is set. The blocks and their byte count are
 * shared between the callback and the owner under blocks_lock_, and GetRecording joins them.
 */
#include "recorder/sound_recorder.h"

#include <cstring>
#include <new>

#include "platform/message_service.h"

using namespace platform::audio;

WaveInRecorder::WaveInRecorder() : device_(WAVE_MAPPER) {}

WaveInRecorder::~WaveInRecorder() {
  if (handle_) {
    // Set before the reset, which hands the buffers back through the callback: with stopping_
    // still 0 they would be queued again.
    stopping_ = 1;
    wave_in_reset(handle_);
    // closed even when the reset complained: the reset has handed back every
    // buffer, and a device left open would call into a recorder that is gone
    wave_in_close(handle_);
    handle_ = nullptr;
  }
}

void WaveInRecorder::SetFormat(const WaveFormat& format) {
  wave_.SetFormat(format.channels, format.samples_per_sec, format.bits_per_sample);
}

bool WaveInRecorder::Open() {
  if (handle_) return Check(MMSYSERR_ALLOCATED);
  return Check(wave_in_open(&handle_, device_.device(), wave_.GetFormat(), &WaveInRecorder::WaveInProc, 0));
}

// The device's reset returns only after it has handed back every buffer
// through the callback, so no pause is needed before the blocks and buffers
// are touched.
bool WaveInRecorder::Start(uint32_t buffer_size) {
  if (handle_) {
    stopping_ = 1;
    if (!Check(wave_in_reset(handle_))) return false;
  }
  stopping_ = 0;
  ClearBlocks();
  FreeBuffers();
  wave_.SetFormat(wave_.channels(), wave_.samples_per_sec(), wave_.bits_per_sample());
  // QueueBuffer steps on before it uses the index, so from 1 the first call takes buffer 0 and the
  // second buffer 1; the next, from the callback, returns to 0, the buffer that was queued first.
  buffer_index_ = 1;
  buffer_size_ = buffer_size;
  // A buffer must hold at least one whole frame: 16-bit stereo has a block align of 4, so a size
  // of 3 is refused. The earlier blocks are already gone by then.
  if (buffer_size_ < wave_.block_align() || wave_.block_align() == 0) return Check(MMSYSERR_INVALPARAM);
  if (!QueueBuffer() || !QueueBuffer()) return false;
  return Check(wave_in_start(handle_));
}

bool WaveInRecorder::QueueBuffer() {
  buffer_index_ = buffer_index_ == 1 ? 0 : buffer_index_ + 1;
  const int i = buffer_index_;
  if (!buffers_[i]) {
    buffers_[i].reset(new (std::nothrow) uint8_t[buffer_size_]);
    if (!buffers_[i]) return Check(MMSYSERR_NOMEM);
  }
  std::memset(buffers_[i].get(), 0, buffer_size_);
  WaveHeader& h = headers_[i];
  h = WaveHeader{};
  h.data = buffers_[i].get();
  h.buffer_length = buffer_size_;
  // The callback finds its recorder through this field; Open passes 0 as the instance.
  h.user = reinterpret_cast<uintptr_t>(this);
  if (!Check(wave_in_prepare_header(handle_, &h))) return false;
  return Check(wave_in_add_buffer(handle_, &h));
}

void WaveInRecorder::WaveInProc(WaveInHandle handle, unsigned msg, uintptr_t, uintptr_t param1, uintptr_t) {
  if (msg != WIM_DATA || !handle) return;
  auto* header = reinterpret_cast<WaveHeader*>(param1);
  if (!header || !header->user) return;
  auto* self = reinterpret_cast<WaveInRecorder*>(header->user);
  if (header->flags & WHDR_DONE) {
    header->flags = 0;
    if (!self->Check(wave_in_unprepare_header(handle, header))) return;
    if (header->bytes_recorded) self->AddBlock(header->data, header->bytes_recorded);
    const int i = header == &self->headers_[1] ? 1 : 0;
    self->buffers_[i].reset();
    header->data = nullptr;
  }
  if (!self->stopping_) self->QueueBuffer();
}

void WaveInRecorder::AddBlock(const uint8_t* data, uint32_t bytes) {
  const uint32_t align = wave_.block_align();
  if (align == 0) return;
  // Integer division drops a partial frame: 10 bytes with a block align of 4 make 2 frames.
  uint64_t frames = bytes / align;
  std::lock_guard<std::mutex> held(blocks_lock_);
  // a WAV file cannot describe more; what comes after is dropped, once said
  const uint64_t room = (CWave::kMaxDataBytes - block_bytes_) / align;
  // With room for 30 frames and 100 arriving, 30 are kept; after that room is 0 and later blocks
  // end at the zero test below.
  if (frames > room) {
    frames = room;
    if (!size_limit_logged_) {
      size_limit_logged_ = true;
      platform::log_line("Sound recording reached the largest size of a WAV file; the rest is not kept");
    }
  }
  if (frames == 0) return;
  blocks_.emplace_back().SetData(data, static_cast<uint32_t>(frames), align);
  block_bytes_ += frames * align;
}

bool WaveInRecorder::Close() {
  if (!handle_) return true;
  stopping_ = 1;
  // On failure handle_ stays set, so Close can be tried again.
  if (!Check(wave_in_reset(handle_))) return false;
  if (!Check(wave_in_close(handle_))) return false;
  handle_ = nullptr;
  return true;
}

bool WaveInRecorder::Pause() { return handle_ ? Check(wave_in_stop(handle_)) : true; }

bool WaveInRecorder::Resume() { return handle_ ? Check(wave_in_start(handle_)) : true; }

bool WaveInRecorder::GetRecording(CWave& out) {
  std::lock_guard<std::mutex> held(blocks_lock_);
  uint64_t total = 0;
  for (const WaveSampleBuffer& b : blocks_) total += b.count();
  const uint32_t align = wave_.block_align();
  // count is in frames and align turns it into bytes; the extra byte keeps the request above zero
  // when there are no blocks.
  std::unique_ptr<uint8_t[]> joined(new (std::nothrow) uint8_t[total * align + 1]);
  if (!joined) {
    // a join that fails is reported, never passed off as an empty recording
    platform::log_line("Not enough memory to join the recorded sound");
    return false;
  }
  uint8_t* at = joined.get();
  for (const WaveSampleBuffer& b : blocks_) {
    std::memcpy(at, b.data(), b.bytes());
    at += b.bytes();
  }
  wave_.SetSamples(std::move(joined), static_cast<uint32_t>(total));
  out = wave_;
  return true;
}

std::string WaveInRecorder::GetErrorText() const { return wave_in_error_text(last_error_); }

uint64_t WaveInRecorder::recorded_frames() const {
  std::lock_guard<std::mutex> held(blocks_lock_);
  const uint32_t align = wave_.block_align();
  return align ? block_bytes_ / align : 0;
}

void WaveInRecorder::ClearBlocks() {
  std::lock_guard<std::mutex> held(blocks_lock_);
  blocks_.clear();
  block_bytes_ = 0;
  size_limit_logged_ = false;
}

void WaveInRecorder::FreeBuffers() {
  for (int i = 0; i < 2; ++i) {
    buffers_[i].reset();
    headers_[i] = WaveHeader{};
  }
}
