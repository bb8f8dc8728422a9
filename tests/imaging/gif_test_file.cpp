/*
 * Turns an in-memory picture description into GIF bytes through giflib's encoder. Encode opens an
 * encoder whose output callback appends to the result vector, then writes the screen, and for each
 * frame an optional graphics control block, an image descriptor and its rows. One ok flag carries
 * a failure past the remaining steps to the close, and a failure ends in an empty result.
 * ThreeFrames builds a fixed input that mixes plain, transparent and interlaced pictures.
 */
#include "gif_test_file.h"

#include <gif_lib.h>

namespace giftest {
namespace {

// giflib keeps the pointer given to EGifOpen in UserData, here the output vector. Returning the
// full length reports a complete write; a smaller count would count as a write error.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// An empty list gives null, which giflib takes as "no map". Otherwise the caller owns the result
// and must free it.
ColorMapObject* MakeMap(const std::vector<uint8_t>& rgb) {
  if (rgb.empty()) return nullptr;
  std::vector<GifColorType> colors(rgb.size() / 3);
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  return GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
}

}  // namespace

std::vector<uint8_t> Encode(const File& file) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  if (!gif) return {};
  EGifSetGifVersion(gif, true);
  bool ok = true;
  ColorMapObject* global = MakeMap(file.global_map);
  ok = EGifPutScreenDesc(gif, file.width, file.height, 8, file.background, global) == GIF_OK;
  // giflib stores its own copy of the map, so ours is released at once; freeing null does nothing.
  GifFreeMapObject(global);
  for (const Frame& f : file.frames) {
    if (!ok) break;
    if (f.graphics_control) {
      // The first byte is the transparency flag, and the delay goes low byte first: 300 becomes
      // 0x2C, 0x01.
      const uint8_t gce[4] = {uint8_t(f.transparent >= 0 ? 1 : 0), uint8_t(f.delay & 0xFF), uint8_t(f.delay >> 8),
                              uint8_t(f.transparent >= 0 ? f.transparent : 0)};
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
    }
    // giflib's encoder drops the previous picture's map without freeing it
    // when the next picture has none.
    if (gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      // Cleared because giflib also frees this map when the next descriptor or the close finds it
      // set.
      gif->Image.ColorMap = nullptr;
    }
    ColorMapObject* local = MakeMap(f.local_map);
    ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) == GIF_OK;
    GifFreeMapObject(local);
    std::vector<int> order;
    if (f.interlaced) {
      // Four passes give the stored row order. A height of 4 yields rows 0, 2, 1, 3, as the second
      // pass starts at row 4 and adds nothing.
      static const int kOffset[] = {0, 4, 2, 1}, kJump[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kOffset[pass]; y < f.height; y += kJump[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      if (!ok) break;
      // Copied because EGifPutLine takes a writable row and may mask its values. The frame must
      // hold width x height pixels, or these iterators run past the end.
      std::vector<GifPixelType> row(f.pixels.begin() + size_t(y) * f.width, f.pixels.begin() + size_t(y + 1) * f.width);
      ok = EGifPutLine(gif, row.data(), f.width) == GIF_OK;
    }
  }
  // Closes on failure too, since this releases the encoder; it also writes the trailer, so its
  // result counts.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : std::vector<uint8_t>{};
}

File ThreeFrames(int background) {
  File file;
  file.width = 6;
  file.height = 4;
  file.background = background;
  file.global_map = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  Frame a;
  a.width = 6, a.height = 4, a.delay = 0;
  for (int i = 0; i < 24; ++i) a.pixels.push_back(uint8_t(i % 4));
  Frame b;
  b.left = 3, b.top = 1, b.width = 2, b.height = 2, b.delay = 10, b.transparent = 1;
  b.local_map = {10, 20, 30, 40, 50, 60};
  b.pixels = {0, 1, 1, 0};
  Frame c;
  c.width = 6, c.height = 4, c.delay = 5, c.interlaced = true;
  // Each row holds its own number as the index, so rows restored in the wrong interlace order show
  // up.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) c.pixels.push_back(uint8_t(y));
  file.frames = {a, b, c};
  return file;
}

}  // namespace giftest
