#pragma once
// A recorded tutorial for the export benchmarks: 1280 x 720 at 5 frames a
// second, a full first screen, a line of typing every frame, a text panel
// that changes every two seconds and, optionally, a window that opens every
// half minute. No control bar, no pointer.
#include <cstdint>
#include <memory>

#include "movie/vistrel.h"

namespace benchexport {

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kFrameMs = 200;

struct Tutorial {
  uint32_t seconds = 300;
  bool windows = true;     // a window opens every half minute
  bool title_bar = false;  // the pictures carry a gradient title bar
};

std::unique_ptr<vistrel> RecordedTutorial(const Tutorial& options);

}  // namespace benchexport
