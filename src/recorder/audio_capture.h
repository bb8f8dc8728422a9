#pragma once
// The sound capture of a recording (also the narration recorder and the
// sound dialog's recorder): chooses the recording input, checks the format
// against the device, and records into the wave-in recorder until stopped;
// save joins the recording and writes it as a WAV file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wave.h"
#include "recorder/sound_recorder.h"
#include "recorder/wave_in.h"

class audio_capture {
 public:
  // Recording sources, as the recording format holds them.
  enum : int { kComputerSound = 0, kMicrophone = 1, kLeaveMixer = 2 };

  audio_capture() = default;
  ~audio_capture() = default;  // the recorder closes a device still open
  audio_capture(const audio_capture&) = delete;
  audio_capture& operator=(const audio_capture&) = delete;

  // 1 when recording began; 0 (with the reason in the message log and in
  // error_text) when not.
  int start(int source, uint16_t channels, uint32_t rate, uint16_t bits);
  // Why the last start failed, in words for the user; empty after a start
  // that succeeded.
  const std::string& error_text() const { return error_; }
  void stop();
  // 1 when the recording was written to path, 0 when not (nothing written).
  int save(const std::filesystem::path& path);
  bool pause();
  bool resume();

  const WaveInRecorder& recorder() const { return recorder_; }
  const WaveDevice& device() const { return device_; }
  const CWave& format() const { return format_; }

 private:
  void SelectInput(int source);
  void RestoreInput();

  WaveDevice device_;
  WaveInRecorder recorder_;
  CWave format_;
  // The input selector's values before start changed them, put back at
  // stop (empty when nothing was changed).
  std::vector<int32_t> saved_selector_;
  int source_ = kLeaveMixer;
  std::string error_;
};
