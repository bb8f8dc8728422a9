#pragma once
// The play speed of the project's Properties dialog: a multiple of 0.1
// between 0.5 and 2.0, shown on a slider of positions 5 to 20. No widgets.

inline constexpr int kSpeedSliderMin = 5, kSpeedSliderMax = 20;

// The slider position for a speed: clamped to 0.5..2.0, tenths cut off.
int SpeedSliderPosition(double speed);
// The speed a position stands for.
double SpeedOfSliderPosition(int position);
