/*
 * Decodes true-colour TGA data, plain or run-length coded, into a surface with red in the lowest
 * byte, and can pass it on to the lossless encoder. The header is checked against the data size
 * before memory is taken; then both codings feed one pixel writer that handles row order and
 * channel order. Alpha is multiplied in last, once all pixels are stored.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/safe_file.h"
#include "imaging/image_loaders.h"

namespace {

// Needs 4-byte pixels with alpha last; a 24-bit surface must not come here.
void premultiply(ImageSurface* s) {
  for (int y = 0; y < s->height; ++y) {
    uint8_t* p = s->row(y);
    for (int x = 0; x < s->width; ++x, p += 4) {
      const unsigned a = p[3];
      p[0] = uint8_t(p[0] * a / 255), p[1] = uint8_t(p[1] * a / 255), p[2] = uint8_t(p[2] * a / 255);
    }
  }
}

}  // namespace

ImageSurface* tga_decode_surface(const uint8_t* data, size_t length) {
  if (!data || length < 18) return nullptr;
  const int id_length = data[0];
  const int colormap_type = data[1];
  const int image_type = data[2];
  const int width = data[12] | data[13] << 8;
  const int height = data[14] | data[15] << 8;
  const int bpp = data[16];
  const bool top_down = (data[17] & 0x20) != 0;
  if (colormap_type != 0 || (image_type != 2 && image_type != 10) || (bpp != 24 && bpp != 32)) return nullptr;
  if (width == 0 || height == 0) return nullptr;
  const int bytes = bpp / 8;
  // The image-ID field lies between the header and the pixels.
  size_t pos = 18 + size_t(id_length);
  if (pos > length) return nullptr;
  const uint64_t count = uint64_t(width) * height;
  const size_t left = length - pos;
  // Refuse before allocating what the data cannot fill.
  if (image_type == 2 && left < count * bytes) return nullptr;
  // The densest packet is a run: one header byte and one pixel give 128 pixels. With 40 bytes left
  // at 24 bits, at most 40 / 4 * 128 = 1280 pixels can follow.
  if (image_type == 10 && count > uint64_t(left / (1 + bytes)) * 128) return nullptr;
  ImageSurface* s = surface_alloc_pitch(width, height, bpp, 0, width * bytes, 0xFF, 0xFF00, 0xFF0000);
  if (!s) return nullptr;

  uint64_t done = 0;
  // Position comes from the running count, so packets may cross row ends. In a bottom-up picture 4
  // wide and 3 high, pixel 9 is file row 2, x 1, and goes to surface row 0. The file's
  // blue-green-red order is reversed.
  auto put = [&](const uint8_t* px) {
    const int file_row = int(done / width), x = int(done % width);
    uint8_t* o = s->row(top_down ? file_row : height - 1 - file_row) + size_t(x) * bytes;
    o[0] = px[2], o[1] = px[1], o[2] = px[0];
    if (bytes == 4) o[3] = px[3];
    ++done;
  };
  if (image_type == 2) {
    for (; done < count; pos += bytes) {
      uint8_t px[4];
      std::memcpy(px, data + pos, size_t(bytes));
      // In uncompressed pictures an alpha of 4 or less counts as fully transparent; premultiply
      // then makes the colour zero as well.
      if (bytes == 4 && px[3] <= 4) {
        if (px[3] == 0 && px[0] == 255 && px[1] == 255 && px[2] == 255) px[0] = px[1] = px[2] = 0;
        px[3] = 0;
      }
      put(px);
    }
  } else {
    while (done < count) {
      if (pos >= length) break;
      const uint8_t h = data[pos++];
      // The low seven bits hold the count less one: 0x82 repeats the next pixel three times, 0x02
      // announces three separate pixels.
      const int n = (h & 0x7F) + 1;
      if (h & 0x80) {
        if (length - pos < size_t(bytes)) break;
        for (int i = 0; i < n && done < count; ++i) put(data + pos);
        pos += bytes;
      } else {
        for (int i = 0; i < n && done < count; ++i) {
          // Leaves only this packet. Too few bytes remain for another pixel, so the outer loop
          // soon ends and the incomplete picture is freed below.
          if (length - pos < size_t(bytes)) break;
          put(data + pos);
          pos += bytes;
        }
      }
    }
    if (done < count) {
      surface_free(s);
      return nullptr;
    }
  }
  if (bytes == 4) premultiply(s);
  return s;
}

EncodedFrame* lossless_from_tga_file(const std::filesystem::path& path, uint32_t* out_length) {
  if (out_length) *out_length = 0;
  std::vector<uint8_t> bytes;
  if (!platform::read_file_bytes(path, &bytes)) return nullptr;
  Owned<ImageSurface> s(tga_decode_surface(bytes.data(), bytes.size()));
  if (!s) return nullptr;
  return lossless_encode(s.get(), out_length, kMethodZlib9);
}
