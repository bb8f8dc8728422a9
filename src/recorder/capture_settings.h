#pragma once
// The capture settings page's values: the desktop effects to switch off
// while recording and the display acceleration level to record with. The
// page only stores them in the profile ("config"); nothing on the desktop
// changes here.
#include <array>

namespace platform {
class Profile;
}

struct CaptureEffectSwitch {
  int control;
  const char* text;
  const char* key;
  int default_value;
};

// The eight switches, "Disable all possible effects" first.
extern const std::array<CaptureEffectSwitch, 8> kCaptureEffectSwitches;

// The description of an acceleration level (0 all accelerations ... 5 none).
const char* AccelerationLevelText(int level);

class CaptureSettings {
 public:
  // `driver_level` is the display driver's current level, the default of
  // "acceleration_level" (-1 when there is none).
  CaptureSettings(platform::Profile& profile, int driver_level);

  // Set-up: reads and remembers the switches and the level.
  void Load();
  int value(int index) const { return values_[index]; }
  // The seven other switches are disabled while "all effects" is set.
  bool others_enabled() const { return values_[0] == 0; }
  // False when the stored level is none the trackbar can show (-1 or > 5).
  bool trackbar_enabled() const { return trackbar_enabled_; }
  // The trackbar runs 0..5 with "Full" (level 0) at the right.
  int position() const { return position_; }
  // The description shown: of the level at the trackbar, or of level 0
  // while the trackbar is disabled.
  const char* description() const;

  // A switch clicked: written at once.
  void SetSwitch(int index, bool checked);
  // The trackbar released at a position.
  void SetPosition(int position);
  // OK: the level at the trackbar, unless there was no valid level to
  // show (then nothing is written).
  void Ok();
  // Cancel: the switches go back to what set-up read; the level stays.
  void Cancel();

 private:
  platform::Profile& profile_;
  int driver_level_;
  std::array<int, 8> values_{};
  std::array<int, 8> remembered_{};
  bool trackbar_enabled_ = false;
  int position_ = 0;
};
