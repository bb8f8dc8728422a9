#include "mainframe/project_properties.h"

#include <algorithm>
#include <cmath>

int SpeedSliderPosition(double speed) {
  if (!(speed >= 0.5)) speed = 0.5;  // NaN too
  speed = std::min(speed, 2.0);
  // A speed the slider itself gave (n * 0.1) may lie a hair below n / 10.
  return std::clamp(static_cast<int>(std::trunc(speed * 10 + 1e-9)), kSpeedSliderMin, kSpeedSliderMax);
}

double SpeedOfSliderPosition(int position) { return position * 0.1; }
