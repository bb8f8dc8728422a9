#pragma once
// GIF files made for the tests with giflib's encoder.
#include <cstdint>
#include <vector>

namespace giftest {

struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;       // indices, rows top to bottom
  std::vector<uint8_t> local_map;    // r, g, b per entry (a power of two entries); empty: none
  int transparent = -1;              // -1: no transparent index
  int delay = 0;                     // hundredths of a second
  bool graphics_control = true;      // write a graphics control block
  bool interlaced = false;
};

struct File {
  int width = 0, height = 0;
  int background = 0;
  std::vector<uint8_t> global_map;  // r, g, b per entry (a power of two entries); empty: none
  std::vector<Frame> frames;
};

// The GIF89a bytes of the file; empty when giflib refuses it.
std::vector<uint8_t> Encode(const File& file);

// A 6 x 4 screen with a 4-colour global map (black, red, green, blue),
// background index `background`, and three pictures: a full one, a 2 x 2
// one at (3, 1) with its own map and a transparent index, and an
// interlaced full one; delays 0, 10 and 5.
File ThreeFrames(int background);

}  // namespace giftest
