#pragma once
// One control of a line of the recording mixer (device 0), found by the
// line's and the control's kinds; audio_capture uses the input selector of
// the wave-in line to choose between microphone and computer sound.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"

class MixerLineControl {
 public:
  // The source type that stands for "no source line": the destination
  // line's own control is used.
  static constexpr uint32_t kNoSource = 0x100B;

  MixerLineControl(uint32_t destination_type, uint32_t source_type, uint32_t control_type);
  ~MixerLineControl() = default;
  MixerLineControl(const MixerLineControl&) = delete;
  MixerLineControl& operator=(const MixerLineControl&) = delete;

  // Selects the item named like the destination's first source line of
  // source_type: its value := value, every other item's 0; *previous gets
  // the item's value before. 1 when set, 0 when not.
  int SelectSource(uint32_t source_type, int32_t value, int32_t* previous);

  // The control's values (channels x items) as read, and written back: how
  // a caller puts the selector back as it found it.
  bool GetValues(std::vector<int32_t>* values);
  bool SetValues(const std::vector<int32_t>& values);

  bool valid() const { return valid_; }
  platform::audio::MMResult last_error() const { return last_error_; }
  uint32_t items() const { return items_; }
  uint32_t channels() const { return channels_; }

 private:
  bool FindDestination(platform::audio::MixerLine* line, uint32_t* index);

  std::unique_ptr<platform::audio::Mixer> mixer_;
  uint32_t control_id_ = 0;
  platform::audio::MMResult last_error_ = platform::audio::MMSYSERR_NOERROR;
  uint32_t channels_ = 0;
  uint32_t items_ = 0;
  bool valid_ = false;
  uint32_t destination_type_ = 0, source_type_ = 0, control_type_ = 0;
};
