#pragma once
// The recorder control's engine: the program's capture engine and the
// recording movie it fills.
#include "recorder/recorder_control.h"

class CaptureEngineDriver final : public RecorderEngine {
 public:
  void Configure(int record_sound, uint32_t capture_interval_ms) override;
  void SetRecordingNames(const std::string& name, const std::string& folder) override;
  int Start(int capture_type, platform::WindowHandle input_receiver, const platform::Rect& area,
            bool* used_gdi) override;
  void Run(const std::atomic<bool>& stop) override;
  void Finish(bool used_gdi) override;
  void Pause() override;
  void Resume(uint32_t paused_ms) override;
  void RecordInput(const InputEvent& event) override;
};
