// PNG through libpng. Errors jump back through png_jmpbuf; the function that
// calls setjmp keeps its state in a context owned by the caller.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/safe_file.h"
#include "imaging/image_loaders.h"

namespace {

// The encoded picture in memory and how far libpng has read. pos never exceeds length, which keeps
// length - pos from wrapping round.
struct Reader {
  const uint8_t* data;
  size_t length;
  size_t pos;
};

// libpng expects exactly n bytes or no return at all. png_error reaches on_error, which jumps back
// to the setjmp in run_png.
void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (n > r->length - r->pos) png_error(png, "short file");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// libpng's messages are neither shown nor logged: an error ends the read.
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

// What must survive a jump out of libpng. Locals changed after setjmp have no reliable value after
// the jump, and destructors of skipped frames would not run, so the surface pointer and the row
// vector live here.
struct PngContext {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Reader reader{};
  ImageSurface* surface = nullptr;
  std::vector<png_bytep> rows;
};

bool run_png(PngContext* c) {
  // Has to come before the first libpng call below that can fail. After an error control arrives
  // here a second time; clearing the pointer keeps the caller from freeing the surface again.
  if (setjmp(png_jmpbuf(c->png))) {
    surface_free(c->surface);
    c->surface = nullptr;
    return false;
  }
  png_set_read_fn(c->png, &c->reader, read_bytes);
  png_set_user_limits(c->png, 0xFFFF, 0xFFFF);
  png_read_info(c->png, c->info);
  const int color_type = png_get_color_type(c->png, c->info);
  const int depth = png_get_bit_depth(c->png, c->info);
  // These requests bring samples to 8 bits. Packed palette indices get a byte each with their
  // value kept, while grey is also scaled: a 4-bit 5 becomes 85. Grey with alpha turns into four
  // channels, since no 16-bit surface is made here.
  if (depth == 16) png_set_strip_16(c->png);
  if (depth < 8) png_set_packing(c->png);
  if (color_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(c->png);
  if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(c->png);
  // Interlaced pictures arrive whole through the passes.
  png_set_interlace_handling(c->png);
  // Applies the requests above to the info, so channels, depth and row size must be asked for
  // after it.
  png_read_update_info(c->png, c->info);
  const uint32_t width = png_get_image_width(c->png, c->info);
  const uint32_t height = png_get_image_height(c->png, c->info);
  const int channels = png_get_channels(c->png, c->info);
  const int bits = channels * png_get_bit_depth(c->png, c->info);
  if (bits != 8 && bits != 24 && bits != 32) return false;
  // Rows are rounded up to 4 bytes: five 24-bit pixels take 15, so 16. The 64-bit product matters,
  // as 65535 x 65535 pixels of 4 bytes exceed 32 bits.
  const uint64_t pitch = (uint64_t(png_get_rowbytes(c->png, c->info)) + 3) & ~uint64_t(3);
  if (pitch * height > kMaxImageFileBytes) return false;
  // Every 8-bit consumer reads through a palette of 256 entries: grey gets a
  // ramp, short palettes are filled up with black.
  c->surface = surface_alloc(int(width), int(height), bits, bits == 8 ? 256 : 0, 0xFF, 0xFF00, 0xFF0000);
  if (!c->surface) return false;
  if (bits == 8) {
    uint8_t* pal = c->surface->palette();
    png_colorp entries = nullptr;
    int count = 0;
    if (color_type == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(c->png, c->info, &entries, &count)) {
      for (int i = 0; i < count && i < 256; ++i)
        pal[3 * i] = entries[i].red, pal[3 * i + 1] = entries[i].green, pal[3 * i + 2] = entries[i].blue;
    } else {
      for (int i = 0; i < 256; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = uint8_t(i);
    }
  }
  c->rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) c->rows[y] = c->surface->row(int(y));
  png_read_image(c->png, c->rows.data());
  // An error in the chunks after the pixels also takes the jump, so the finished picture is
  // discarded.
  png_read_end(c->png, nullptr);
  return true;
}

}  // namespace

ImageSurface* png_decode_surface(const uint8_t* data, size_t length) {
  if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;
  auto c = std::make_unique<PngContext>();
  c->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, ignore_warning);
  if (!c->png) return nullptr;
  c->info = png_create_info_struct(c->png);
  if (!c->info) {
    png_destroy_read_struct(&c->png, nullptr, nullptr);
    return nullptr;
  }
  c->reader = {data, length, 0};
  const bool ok = run_png(c.get());
  png_destroy_read_struct(&c->png, &c->info, nullptr);
  if (!ok) {
    surface_free(c->surface);
    return nullptr;
  }
  ImageSurface* s = c->surface;
  if (s->bits == 32) {
    for (int y = 0; y < s->height; ++y) {
      uint8_t* p = s->row(y);
      for (int x = 0; x < s->width; ++x, p += 4) {
        const unsigned a = p[3];
        // Colours are premultiplied by alpha, rounding down: 200 at alpha 128 becomes 25600 / 255
        // = 100. Grey-alpha pictures pass here too, having become 32-bit.
        p[0] = uint8_t(p[0] * a / 255), p[1] = uint8_t(p[1] * a / 255), p[2] = uint8_t(p[2] * a / 255);
      }
    }
  }
  return s;
}

EncodedFrame* lossless_from_png_file(const std::filesystem::path& path, uint32_t* out_length) {
  // Set first, so each failure below leaves a length of 0.
  if (out_length) *out_length = 0;
  std::vector<uint8_t> bytes;
  if (!platform::read_file_bytes(path, &bytes)) return nullptr;
  Owned<ImageSurface> s(png_decode_surface(bytes.data(), bytes.size()));
  if (!s) return nullptr;
  return lossless_encode(s.get(), out_length, kMethodZlib9);
}
