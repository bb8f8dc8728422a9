/*
 * Moves the page's switches and acceleration level between the profile and the widgets. Load comes
 * first, since it fills both the working values and the copy that Cancel writes back. A clicked
 * switch reaches the profile at once, while the trackbar position stays in memory until Ok, so
 * Cancel has switches to restore but no level. Level and position mirror each other around 5:
 * level 1 sits at position 4.
 */
#include "recorder/capture_settings.h"

#include <algorithm>

#include "platform/profile.h"

// The order is shared with `values_`, `remembered_` and the index given to SetSwitch, and
// others_enabled() relies on "all_effects" being entry 0. The keys are the stored names, so a
// changed spelling, even of "listbox_anum", would lose the user's setting.
const std::array<CaptureEffectSwitch, 8> kCaptureEffectSwitches = {{
    {1159, "Disable all possible effects", "all_effects", 0},
    {1149, "Disable fading menus and tooltips", "menu_fade", 1},
    {1158, "Disable menu shadows", "menu_shadow", 1},
    {1163, "Disable slide-open effect for combo boxes", "combox_anim", 1},
    {1164, "Disable smooth-scrolling for list boxes", "listbox_anum", 1},
    {1165, "Disable gradients on window title bars", "gradient_bar", 0},
    {1166, "Disable tooltip animation", "tooltip_anim", 1},
    {1160, "Disable menu animation", "menu_anim", 1},
}};

const char* AccelerationLevelText(int level) {
  switch (level) {
    case 0:
      return "All accelerations are enabled. Use this setting if your computer has no problems. (Recommended)";
    case 1:
      return "Disable cursor and bitmap accelerations. Use this setting to correct problems with the mouse pointer, "
             "or to correct problems with corrupt images.";
    case 2:
      return "Disable all cursor and advanced drawing accelerations. Use this setting to correct drawing problems.";
    case 3:
      return "Disable all DirectDraw and Direct3D accelerations, as well as all cursor and advanced drawing "
             "accelerations. Use this setting to correct severe problems with DirectX accelerated applications.";
    case 4:
      return "Disable all but basic accelerations. Use this setting to correct more severe problems.";
    // Takes level 5 and also whatever lies outside 0 to 4.
    default:
      return "Disable all accelerations. Use this setting only if your computer frequently stops responding or has "
             "other severe problems.";
  }
}

CaptureSettings::CaptureSettings(platform::Profile& profile, int driver_level)
    : profile_(profile), driver_level_(driver_level) {}

void CaptureSettings::Load() {
  for (size_t i = 0; i < kCaptureEffectSwitches.size(); ++i) {
    const CaptureEffectSwitch& s = kCaptureEffectSwitches[i];
    // A stored value other than 0 becomes 1, so Cancel later writes 1 even where the profile held
    // 7.
    values_[i] = profile_.get_int("config", s.key, s.default_value) != 0 ? 1 : 0;
  }
  remembered_ = values_;
  const int level = profile_.get_int("config", "acceleration_level", driver_level_);
  trackbar_enabled_ = level >= 0 && level <= 5;
  // Position 0 is only a placeholder when the level is out of range; read as a level it would mean
  // 5.
  position_ = trackbar_enabled_ ? 5 - level : 0;
}

const char* CaptureSettings::description() const {
  return AccelerationLevelText(trackbar_enabled_ ? 5 - position_ : 0);
}

void CaptureSettings::SetSwitch(int index, bool checked) {
  // The index is not checked here, so callers must stay within 0 to 7.
  values_[index] = checked ? 1 : 0;
  profile_.write_int("config", kCaptureEffectSwitches[index].key, values_[index]);
}

void CaptureSettings::SetPosition(int position) { position_ = std::clamp(position, 0, 5); }

void CaptureSettings::Ok() {
  // Without a level the trackbar stood for nothing; writing its position
  // would switch all accelerations off while recording.
  if (!trackbar_enabled_) return;
  profile_.write_int("config", "acceleration_level", 5 - position_);
}

void CaptureSettings::Cancel() {
  // Writes all eight keys, clicked or not, so a key that was absent ends up stored with its
  // default.
  for (size_t i = 0; i < kCaptureEffectSwitches.size(); ++i)
    profile_.write_int("config", kCaptureEffectSwitches[i].key, remembered_[i]);
  values_ = remembered_;
}
