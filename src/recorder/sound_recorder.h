#pragma once
// Records from a wave-in device through two buffers that take turns: while
// the device fills one, the other waits queued; each filled buffer is kept
// as a block and queued again. The blocks are joined into one wave on
// request.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/wave_in.h"
#include "platform/audio/wave.h"
#include "recorder/wave_in.h"

class WaveInRecorder {
 public:
  WaveInRecorder();
  ~WaveInRecorder();
  WaveInRecorder(const WaveInRecorder&) = delete;
  WaveInRecorder& operator=(const WaveInRecorder&) = delete;

  void SetDevice(const WaveDevice& device) { device_ = device; }
  // Takes channels, rate and bits of a format block (as CWave::GetFormat).
  void SetFormat(const platform::audio::WaveFormat& format);

  bool Open();
  // Starts recording with buffers of buffer_size bytes; earlier blocks go.
  bool Start(uint32_t buffer_size);
  bool Close();
  bool Pause();
  bool Resume();
  // Joins the blocks into the recorder's wave and copies it to out. False
  // (out untouched) when the join fails; the blocks are kept for a retry.
  bool GetRecording(CWave& out);
  std::string GetErrorText() const;

  // The device callback.
  static void WaveInProc(platform::audio::WaveInHandle handle, unsigned msg, uintptr_t instance,
                         uintptr_t param1, uintptr_t param2);
  // Keeps bytes / block align whole frames of data as a new block.
  void AddBlock(const uint8_t* data, uint32_t bytes);

  bool is_open() const { return handle_ != nullptr; }
  platform::audio::MMResult last_error() const { return last_error_; }
  const CWave& wave() const { return wave_; }
  // Frames held in blocks so far. This function is thread-safe.
  uint64_t recorded_frames() const;

 private:
  bool QueueBuffer();
  void ClearBlocks();
  void FreeBuffers();
  bool Check(platform::audio::MMResult r) {
    last_error_ = r;
    return r == platform::audio::MMSYSERR_NOERROR;
  }

  // Set while the device is reset or closed, read by the callback: a buffer
  // that comes back then is kept but not queued again.
  std::atomic<int> stopping_{1};
  platform::audio::WaveInHandle handle_ = nullptr;
  mutable std::mutex blocks_lock_;  // the callback appends while the owner may look
  std::list<WaveSampleBuffer> blocks_;
  uint64_t block_bytes_ = 0;
  bool size_limit_logged_ = false;
  std::atomic<platform::audio::MMResult> last_error_{platform::audio::MMSYSERR_NOERROR};
  int buffer_index_ = 0;
  uint32_t buffer_size_ = 0;
  platform::audio::WaveHeader headers_[2];
  std::unique_ptr<uint8_t[]> buffers_[2];
  CWave wave_;
  WaveDevice device_;
};
