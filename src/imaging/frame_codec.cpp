#include "imaging/frame_codec.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/pixel_access.h"
#include "platform/message_service.h"

namespace {

void box(const char* text) { platform::show_notice(text, platform::MB_OK | platform::MB_ICONWARNING); }

bool lzo_ready() {
  static const bool ok = lzo_init() == LZO_E_OK;
  return ok;
}

// LZO1X-1's dictionary, kept per thread: the codec may run on any thread and
// a recording encodes many rectangles a second.
lzo_voidp lzo_work_memory() {
  thread_local std::unique_ptr<unsigned char[]> mem(new unsigned char[LZO1X_1_MEM_COMPRESS]);
  return mem.get();
}

// Most bytes a compressed block of n bytes can expand to (zlib: 1032:1 at
// best; LZO1X: a long match costs one byte per 255 bytes of length), so that
// a record cannot make the decoder allocate more than its data can fill.
uint64_t max_expansion(uint64_t n, int method) {
  return method == kMethodLzo ? n * 256 + 4096 : n * 1032 + 4096;
}

}  // namespace

namespace {

// Compresses `raw` bytes of palette and pixels into a new record whose
// header takes its fields from `h` (only the header of a surface is read).
// With `scratch` the data are compressed there and the record gets only
// what they take; without, into the record's own worst-case block.
EncodedFrame* encode_block(const ImageSurface& h, const uint8_t* data, uint64_t raw, uint32_t* out_length,
                           int method, EncodeScratch* scratch = nullptr) {
  // The compressor's worst case, and never less than the classic buffer.
  uint64_t cap = raw + raw / 64 + 256;
  if (method == kMethodLzo)
    cap = std::max<uint64_t>(cap, raw + raw / 16 + 64 + 3);
  else
    cap = std::max<uint64_t>(cap, compressBound(uLong(raw)));
  EncodedFrame* record = nullptr;
  uint8_t* into = nullptr;
  uint64_t n = 0;
  bool ok = raw <= kMaxRawSize;
  if (ok && scratch) {
    if (scratch->size < cap) {
      scratch->bytes.reset(new (std::nothrow) uint8_t[cap]);
      scratch->size = scratch->bytes ? cap : 0;
    }
    into = scratch->bytes.get();
    ok = into != nullptr;
  } else if (ok) {
    record = static_cast<EncodedFrame*>(std::malloc(sizeof(EncodedFrame) + cap + 4));
    ok = record != nullptr;
    if (ok) into = record->data();
  }
  if (ok) {
    if (method == kMethodLzo) {
      lzo_uint out = lzo_uint(cap);
      ok = lzo_ready() && lzo1x_1_compress(data, lzo_uint(raw), into, &out, lzo_work_memory()) == LZO_E_OK;
      n = out;
    } else {
      uLongf out = uLongf(cap);
      ok = compress2(into, &out, data, uLong(raw), std::clamp(method, 0, 9)) == Z_OK;
      n = out;
    }
  }
  if (ok && scratch) {
    record = static_cast<EncodedFrame*>(std::malloc(sizeof(EncodedFrame) + n + 4));
    ok = record != nullptr;
    if (ok) std::memcpy(record->data(), into, n);
  }
  if (!ok) {
    std::free(record);
    box("lossless_encode compress2 ERROR!");
    return nullptr;
  }
  // Shrinking keeps the block where it is; the record owns only what it uses.
  if (!scratch) {
    if (auto* smaller = static_cast<EncodedFrame*>(std::realloc(record, sizeof(EncodedFrame) + n + 4)))
      record = smaller;
  }
  record->method = uint8_t(method);
  record->bits = h.bits;
  record->unused = 0;
  record->raw_size = uint32_t(raw);
  record->palette_entries = h.palette_entries;
  record->width = h.width;
  record->height = h.height;
  record->pitch = h.pitch;
  record->red_mask = h.red_mask;
  record->green_mask = h.green_mask;
  record->blue_mask = h.blue_mask;
  std::memset(record->data() + n, 0, 4);
  if (out_length) *out_length = uint32_t(n + kEncodedFrameOverhead);
  return record;
}

}  // namespace

EncodedFrame* lossless_encode(const ImageSurface* surface, uint32_t* out_length, int method) {
  if (out_length) *out_length = 0;
  if (!surface) return nullptr;
  // Palette and pixels lie back to back in the surface: compress in place.
  return encode_block(*surface, surface->data(), surface->raw_size(), out_length, method);
}

namespace {

// The header of a record that can be expanded safely, or false.
bool read_header(const void* record, size_t length, EncodedFrame* h) {
  if (!record || length < kEncodedFrameOverhead) return false;
  std::memcpy(h, record, sizeof(EncodedFrame));
  if (h->bits != 8 && h->bits != 16 && h->bits != 24 && h->bits != 32) return false;
  if (h->width == 0 || h->height == 0 || h->palette_entries > 256) return false;
  if (uint64_t(h->pitch) < (uint64_t(h->width) * h->bits + 7) / 8) return false;
  const bool alpha_palette = h->red_mask == 1 && h->green_mask == 2 && h->blue_mask == 3;
  const uint64_t raw = uint64_t(h->pitch) * h->height + uint64_t(h->palette_entries) * (alpha_palette ? 4 : 3);
  if (raw != h->raw_size || raw > kMaxRawSize) return false;
  return raw <= max_expansion(length - kEncodedFrameOverhead, h->method);
}

}  // namespace

namespace {

// Expands the data of a record whose header `h` was read into `out` (h.raw_size
// bytes): 0, or the verify result of the failure.
int expand(const void* record, size_t length, const EncodedFrame& h, uint8_t* out_bytes) {
  const uint8_t* src = static_cast<const uint8_t*>(record) + sizeof(EncodedFrame);
  const size_t n = length - kEncodedFrameOverhead;
  bool expanded = false;
  uint64_t got = 0;
  if (h.method == kMethodLzo) {
    lzo_uint out = h.raw_size;
    const int r = lzo_ready() ? lzo1x_decompress_safe(src, lzo_uint(n), out_bytes, &out, nullptr) : LZO_E_ERROR;
    // Trailing bytes after the end marker do no harm.
    expanded = r == LZO_E_OK || r == LZO_E_INPUT_NOT_CONSUMED;
    got = out;
  } else {
    uLongf out = h.raw_size;
    expanded = uncompress(out_bytes, &out, src, uLong(n)) == Z_OK;
    got = out;
  }
  if (!expanded) return 1;
  return got != h.raw_size ? 2 : 0;
}

}  // namespace

const char* lossless_decode_error_text(int verify_result) {
  return verify_result == 2 ? "lossless_decode uncompress[1] ERROR!" : "lossless_decode uncompress[0] ERROR!";
}

ImageSurface* lossless_decode(const void* record, size_t length) {
  EncodedFrame h;
  if (!read_header(record, length, &h)) {
    box(lossless_decode_error_text(1));
    return nullptr;
  }
  // Every byte of palette and pixels is written by the expansion (or the
  // surface is freed), so it is not cleared first.
  ImageSurface* s = imaging_detail::surface_alloc_block(h.width, h.height, h.bits, h.palette_entries, h.pitch,
                                                        h.red_mask, h.green_mask, h.blue_mask, false);
  if (!s) {
    box(lossless_decode_error_text(1));
    return nullptr;
  }
  if (const int failed = expand(record, length, h, s->data())) {
    surface_free(s);
    box(lossless_decode_error_text(failed));
    return nullptr;
  }
  return s;
}

int lossless_verify(const void* record, size_t length, DecodeScratch& scratch) {
  EncodedFrame h;
  if (!read_header(record, length, &h)) return 1;
  if (scratch.size < h.raw_size) {
    scratch.bytes.reset(new (std::nothrow) uint8_t[h.raw_size]);
    scratch.size = scratch.bytes ? h.raw_size : 0;
    if (!scratch.bytes) return 1;
  }
  return expand(record, length, h, scratch.bytes.get());
}

bool lossless_is_swf_ready(const void* record, size_t length, int target) {
  if (!record || length < 128) return false;
  EncodedFrame h;
  std::memcpy(&h, record, sizeof(h));
  if (h.method != 9) return false;
  if (h.bits == 8 && h.palette_entries == 256) return true;
  return h.bits == 32 && h.red_mask == 0xFF00 && h.green_mask == 0xFF0000 && h.blue_mask == 0xFF000000 &&
         target != 3;
}

ImageSurface* lossless_crop(const void* record, size_t length, int x0, int y0, int x1, int y1) {
  if (!record || length == 0 || x1 <= x0 || y1 <= y0 || x0 < 0 || y0 < 0) return nullptr;
  Owned<ImageSurface> s(lossless_decode(record, length));
  if (!s) return nullptr;
  // The rectangle must lie inside the image; one that does not gives nothing
  // rather than pixels from outside the block.
  if (x1 > s->width || y1 > s->height) return nullptr;
  ImageSurface* d = surface_alloc(x1 - x0, y1 - y0, s->bits, s->palette_entries, s->red_mask, s->green_mask,
                                  s->blue_mask);
  if (!d) return nullptr;
  std::memcpy(d->palette(), s->palette(), s->palette_bytes());
  const int bytes = s->bytes_per_pixel();
  for (int y = y0; y < y1; ++y)
    std::memcpy(d->row(y - y0), s->row(y) + size_t(x0) * bytes, size_t(x1 - x0) * bytes);
  return d;
}

std::unique_ptr<Bitmap> lossless_to_dib(const void* record, size_t length) {
  Owned<ImageSurface> s(lossless_decode(record, length));
  if (!s) return nullptr;
  return surface_to_dib(s.get());
}

EncodedFrame* lossless_from_dib_bits(const DibBits& dib, uint32_t* out_length, int method, int depth,
                                     const ScreenMasks& masks) {
  if (out_length) *out_length = 0;
  if (!dib.bits || dib.width <= 0 || dib.height <= 0 || dib.stride <= 0) return nullptr;
  if (depth != 16 && depth != 24 && depth != 32) return nullptr;
  Owned<ImageSurface> s(surface_create(dib.width, dib.height, depth, masks.red, masks.green, masks.blue));
  if (!s) return nullptr;
  // A DIB deeper than the surface has longer rows: copy no more than a row holds.
  const size_t n = std::min<size_t>(size_t(dib.stride), s->pitch);
  for (int y = 0; y < dib.height; ++y)
    std::memcpy(s->row(y), dib.bits + size_t(dib.height - 1 - y) * size_t(dib.stride), n);
  return lossless_encode(s.get(), out_length, method);
}

EncodedFrame* lossless_from_dib_bits(const DibBits& dib, uint32_t* out_length, int method, int depth) {
  return lossless_from_dib_bits(dib, out_length, method, depth, surface_color_masks());
}

EncodedFrame* lossless_from_dd_surface(const ScreenPixels& screen, uint32_t* out_length, const uint8_t* palette,
                                       int method, EncodeScratch* scratch) {
  if (out_length) *out_length = 0;
  if (!screen.pixels || screen.width <= 0 || screen.height <= 0) return nullptr;
  if (screen.bits == 8 && !palette) return nullptr;
  const int entries = screen.bits == 8 ? 256 : 0;
  const uint32_t r = screen.bits == 8 ? 0 : screen.red_mask;
  const uint32_t g = screen.bits == 8 ? 0 : screen.green_mask;
  const uint32_t b = screen.bits == 8 ? 0 : screen.blue_mask;
  if (entries == 0) {
    // No palette: the pixels are the whole raw block, compressed where they
    // lie, as a surface with the screen image's own pitch would hold them.
    const uint64_t row_bytes = (uint64_t(screen.width) * screen.bits + 7) / 8;
    if (screen.width > 0xFFFF || screen.height > 0xFFFF || screen.pitch > 0xFFFF ||
        uint64_t(std::max(screen.pitch, 0)) < row_bytes ||
        (screen.bits != 16 && screen.bits != 24 && screen.bits != 32))
      return nullptr;
    ImageSurface h{};
    h.bits = uint8_t(screen.bits);
    h.width = uint16_t(screen.width);
    h.height = uint16_t(screen.height);
    h.pitch = uint16_t(screen.pitch);
    h.red_mask = r;
    h.green_mask = g;
    h.blue_mask = b;
    return encode_block(h, screen.pixels, h.pixel_bytes(), out_length, method, scratch);
  }
  // The surface keeps the screen image's own pitch.
  Owned<ImageSurface> s(surface_alloc_pitch(screen.width, screen.height, screen.bits, entries, screen.pitch, r, g, b));
  if (!s) return nullptr;
  for (int i = 0; i < entries; ++i) std::memcpy(s->palette() + 3 * i, palette + 4 * i, 3);
  std::memcpy(s->pixels(), screen.pixels, s->pixel_bytes());
  return lossless_encode(s.get(), out_length, method);
}

std::string_view ddraw_error_name(uint32_t code) {
  switch (code) {
    case 0x80004001: return "DDERR_UNSUPPORTED";
    case 0x80004005: return "DDERR_GENERIC";
    case 0x80070057: return "DDERR_INVALIDPARAMS";
    case 0x88760082: return "DDERR_INVALIDOBJECT";
    case 0x88760096: return "DDERR_INVALIDRECT";
    case 0x887601AE: return "DDERR_SURFACEBUSY";
    case 0x887601C2: return "DDERR_SURFACELOST";
    case 0x8876021C: return "DDERR_WASSTILLDRAWING";
    case 0x8876023F: return "DDERR_NOBLTHW";
    default: return "";
  }
}

void report_ddraw_error(std::string_view context, uint32_t code) {
  std::string line(context);
  line += " :";
  line += ddraw_error_name(code);
  platform::log_line(line);
}
