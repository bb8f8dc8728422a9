#pragma once
// Reading whole GIF files (giflib) into decompressed images: what the image
// cache draws and exports of an animated GIF.
#include <cstddef>
#include <cstdint>
#include <vector>

struct GifColorMap {
  std::vector<uint8_t> rgb;  // red, green, blue per entry
  int count() const { return static_cast<int>(rgb.size() / 3); }
  bool empty() const { return rgb.empty(); }
};

struct GifImage {
  GifColorMap local_map;       // empty: the stream's global map applies
  int transparent_index = -1;  // from the graphics control block; -1 none
  uint16_t delay = 0;          // hundredths of a second
  uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // one colour index per pixel, rows top to bottom, not padded
};

struct GifStream {
  uint16_t width = 0, height = 0;  // the logical screen
  uint8_t background_index = 0;
  GifColorMap global_map;
  std::vector<GifImage> images;

  // The image's own map, else the global one; null when it has neither.
  const GifColorMap* color_map(const GifImage& image) const;
};

// Largest logical screen, and most decoded pixel bytes of all images, a file
// may ask for; most images one file may hold.
inline constexpr uint64_t kMaxGifScreenPixels = uint64_t(1) << 26;
inline constexpr uint64_t kMaxGifPixelBytes = uint64_t(256) << 20;
inline constexpr size_t kMaxGifImages = 65535;

// Decodes a complete GIF file. Images that do not fit the logical screen or
// have no colour map at all are left out. False (and *out emptied) for a
// file that is not a GIF, is truncated or corrupt, asks for more than the
// bounds above, or holds no image that can be shown.
bool gif_read_memory(const uint8_t* data, size_t size, GifStream* out);
