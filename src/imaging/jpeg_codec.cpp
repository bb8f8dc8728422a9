// JPEG through libjpeg, with data in memory. libjpeg reports errors by
// calling error_exit, whose default ends the program: ours jumps back to the
// call, which frees what it made and returns null. The functions that call
// setjmp keep only plain values and pointers into a context that lives in
// the caller, so nothing with a destructor is skipped by the jump.
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/bitmap.h"
#include "platform/safe_file.h"
#include "imaging/image_loaders.h"
#include "imaging/pixel_access.h"

using namespace imaging_detail;

namespace {

// pub must stay the first member: libjpeg keeps only a pointer to it, and error_exit casts that
// pointer back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Must not return, because libjpeg does not expect to go on after an error. The jump lands in the
// setjmp of run_decode or run_encode, which must still be running.
void error_exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}
// The library's messages are neither shown nor logged.
void output_message(j_common_ptr) {}
// Warnings about damaged data also end here, so they do not stop the decoding.
void emit_message(j_common_ptr, int) {}

// jpeg_std_error fills in the whole table, so the three replacements have to come after it.
void install_errors(ErrorManager* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = error_exit;
  err->pub.output_message = output_message;
  err->pub.emit_message = emit_message;
}

// --- memory source ---

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Nothing to set up: run_decode has already pointed the source at the complete data.
void init_source(j_decompress_ptr) {}

// Past the end of the data the library gets an end-of-image marker.
boolean fill_input_buffer(j_decompress_ptr cinfo) {
  // Returning TRUE promises new data. FALSE would ask libjpeg to suspend and be called again
  // later, which run_decode does not do.
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // A skip that reaches or passes the end goes to the end marker instead, as moving the pointer on
  // would leave the data and make the unsigned byte count wrap.
  if (size_t(count) < src->bytes_in_buffer) {
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
  } else {
    fill_input_buffer(cinfo);
  }
}

// The data belongs to the caller, so there is nothing to release.
void term_source(j_decompress_ptr) {}

// Everything the error path needs after a jump. The surface stays null until the picture size is
// accepted, and created tells whether there is a decompressor to destroy.
struct DecodeContext {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr src;
  ImageSurface* surface = nullptr;
  bool created = false;
};

// On success c->surface holds the picture; on failure it is null. Either way the decompressor has
// been destroyed by the time this returns.
bool run_decode(DecodeContext* c, const uint8_t* data, size_t length) {
  // The error handler goes in before jpeg_create_decompress, since creating can already fail and
  // report through it.
  c->cinfo.err = &c->err.pub;
  install_errors(&c->err);
  // Reached a second time, with a value other than 0, when error_exit jumps. A half-filled surface
  // is freed here and the pointer cleared, so the caller cannot receive it.
  if (setjmp(c->err.jump)) {
    if (c->created) jpeg_destroy_decompress(&c->cinfo);
    surface_free(c->surface);
    c->surface = nullptr;
    return false;
  }
  jpeg_create_decompress(&c->cinfo);
  c->created = true;
  c->src.init_source = init_source;
  c->src.fill_input_buffer = fill_input_buffer;
  c->src.skip_input_data = skip_input_data;
  c->src.resync_to_restart = jpeg_resync_to_restart;
  c->src.term_source = term_source;
  c->src.next_input_byte = data;
  c->src.bytes_in_buffer = length;
  c->cinfo.src = &c->src;
  jpeg_read_header(&c->cinfo, TRUE);
  // Grey and three-component colour only; CMYK and YCCK are refused rather
  // than overrunning a three-byte row.
  if (c->cinfo.num_components == 1) {
    c->cinfo.out_color_space = JCS_GRAYSCALE;
  } else if (c->cinfo.num_components == 3) {
    c->cinfo.out_color_space = JCS_RGB;
  } else {
    jpeg_destroy_decompress(&c->cinfo);
    return false;
  }
  c->cinfo.dct_method = JDCT_FLOAT;
  c->cinfo.do_fancy_upsampling = FALSE;
  // Gives the output size before decompression starts, so an oversized picture is turned down
  // before memory for its pixels is taken.
  jpeg_calc_output_dimensions(&c->cinfo);
  const uint64_t w = c->cinfo.output_width, h = c->cinfo.output_height;
  // The first factor is the pitch surface_alloc will choose: 5 pixels take 15 bytes, rounded to
  // 16. It is computed in 64 bits, so the product with the height cannot wrap.
  if (w == 0 || h == 0 || ((w * 3 + 3) & ~uint64_t(3)) * h > kMaxImageFileBytes) {
    jpeg_destroy_decompress(&c->cinfo);
    return false;
  }
  c->surface = surface_create(int(w), int(h), 24, surface_masks::kDibRed, surface_masks::kDibGreen,
                              surface_masks::kDibBlue);
  // Still possible after the size check, as a row of more than 65535 bytes does not fit the
  // surface header.
  if (!c->surface) {
    jpeg_destroy_decompress(&c->cinfo);
    return false;
  }
  jpeg_start_decompress(&c->cinfo);
  const int comps = c->cinfo.output_components;
  // The row buffer comes from libjpeg's image pool and goes away with the decompressor, also after
  // an error jump.
  JSAMPARRAY row = (*c->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c->cinfo), JPOOL_IMAGE,
                                                  JDIMENSION(w) * JDIMENSION(comps), 1);
  while (c->cinfo.output_scanline < c->cinfo.output_height) {
    const int y = int(c->cinfo.output_scanline);
    if (jpeg_read_scanlines(&c->cinfo, row, 1) != 1) break;
    uint8_t* out = c->surface->row(y);
    const JSAMPLE* in = row[0];
    for (size_t x = 0; x < w; ++x, out += 3) {
      if (comps == 1) {
        out[0] = out[1] = out[2] = in[x];
      } else {
        // libjpeg delivers red, green, blue, while the surface was created with DIB masks and
        // wants blue first.
        out[0] = in[3 * x + 2], out[1] = in[3 * x + 1], out[2] = in[3 * x];
      }
    }
  }
  // If the loop stopped before the last row, libjpeg treats this call as an error, and the setjmp
  // branch frees the incomplete surface.
  jpeg_finish_decompress(&c->cinfo);
  jpeg_destroy_decompress(&c->cinfo);
  return true;
}

// --- memory destination ---

constexpr size_t kWorkBlock = 8192;

// Its buffers have three owners: work lies in libjpeg's pool, row in a vector of surface_to_jpeg,
// and out is a malloc block that surface_to_jpeg frees or hands on.
struct EncodeContext {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  jpeg_destination_mgr dest;
  JOCTET* work = nullptr;
  uint8_t* out = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  uint8_t* row = nullptr;
  bool created = false;
  bool out_of_memory = false;
};

// libjpeg passes only the address of cinfo to the callbacks. Subtracting the member's offset gives
// the context around it, so cinfo must be the member itself and not a pointer.
EncodeContext* context_of(j_compress_ptr cinfo) {
  return reinterpret_cast<EncodeContext*>(reinterpret_cast<char*>(cinfo) - offsetof(EncodeContext, cinfo));
}

// Appends bytes, growing the output: a JPEG is never handed back cut short.
void append(EncodeContext* c, const JOCTET* p, size_t n) {
  if (c->used + n > c->capacity) {
    // Capacity doubles until the new bytes fit, so a long output needs few reallocations.
    size_t cap = c->capacity ? c->capacity : kWorkBlock;
    while (c->used + n > cap) cap *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(c->out, cap));
    // A failed realloc leaves the old block valid and still in c->out, where surface_to_jpeg frees
    // it. ERREXIT jumps away, so the null pointer is not stored.
    if (!grown) {
      c->out_of_memory = true;
      ERREXIT(&c->cinfo, JERR_FILE_WRITE);
    }
    c->out = grown;
    c->capacity = cap;
  }
  std::memcpy(c->out + c->used, p, n);
  c->used += n;
}

// libjpeg calls this from jpeg_start_compress. The work block is in the image pool, so no code
// here frees it.
void init_destination(j_compress_ptr cinfo) {
  EncodeContext* c = context_of(cinfo);
  c->work = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kWorkBlock));
  cinfo->dest->next_output_byte = c->work;
  cinfo->dest->free_in_buffer = kWorkBlock;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
  EncodeContext* c = context_of(cinfo);
  // The whole block is taken without looking at free_in_buffer, because libjpeg calls this when
  // the buffer is full and does not keep that count up to date.
  append(c, c->work, kWorkBlock);
  cinfo->dest->next_output_byte = c->work;
  cinfo->dest->free_in_buffer = kWorkBlock;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  EncodeContext* c = context_of(cinfo);
  // Only the filled part of the last block is added: with 8000 of 8192 bytes free, 192 are
  // appended.
  append(c, c->work, kWorkBlock - cinfo->dest->free_in_buffer);
}

// Leaves c->out to the caller in both cases. c->used is the final length only when this returns
// true.
bool run_encode(EncodeContext* c, const ImageSurface* s, int quality) {
  c->cinfo.err = &c->err.pub;
  install_errors(&c->err);
  if (setjmp(c->err.jump)) {
    if (c->created) jpeg_destroy_compress(&c->cinfo);
    return false;
  }
  jpeg_create_compress(&c->cinfo);
  c->created = true;
  c->dest.init_destination = init_destination;
  c->dest.empty_output_buffer = empty_output_buffer;
  c->dest.term_destination = term_destination;
  c->cinfo.dest = &c->dest;
  c->cinfo.image_width = s->width;
  c->cinfo.image_height = s->height;
  c->cinfo.input_components = 3;
  c->cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set before, while the DCT method and the
  // quality come after so as not to be overwritten.
  jpeg_set_defaults(&c->cinfo);
  c->cinfo.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&c->cinfo, quality, TRUE);
  jpeg_start_compress(&c->cinfo, TRUE);
  const Layout l = make_layout(s->bits, s->red_mask, s->green_mask, s->blue_mask);
  const int bytes = s->bytes_per_pixel();
  const size_t entry = s->palette_entry_size();
  // One row buffer serves the whole picture, since libjpeg has taken over its samples when
  // jpeg_write_scanlines returns.
  JSAMPROW rows[1] = {c->row};
  for (int y = 0; y < s->height; ++y) {
    const uint8_t* in = s->row(y);
    uint8_t* out = c->row;
    for (int x = 0; x < s->width; ++x, out += 3) {
      const uint32_t p = load_pixel(in, x, bytes);
      if (bytes == 1) {
        // An index past the palette becomes black instead of reading pixel data as a colour.
        if (p < s->palette_entries) {
          const uint8_t* e = s->palette() + p * entry;
          out[0] = e[0], out[1] = e[1], out[2] = e[2];
        } else {
          out[0] = out[1] = out[2] = 0;
        }
      } else {
        out[0] = l.red.get(p), out[1] = l.green.get(p), out[2] = l.blue.get(p);
      }
    }
    jpeg_write_scanlines(&c->cinfo, rows, 1);
  }
  // Flushes what is left through term_destination, so the output is incomplete until this call.
  jpeg_finish_compress(&c->cinfo);
  jpeg_destroy_compress(&c->cinfo);
  return true;
}

}  // namespace

// The context is deleted on return but does not own the surface, which passes to the caller.
ImageSurface* jpeg_decode_surface(const uint8_t* data, size_t length) {
  if (!data || length == 0) return nullptr;
  auto c = std::make_unique<DecodeContext>();
  if (!run_decode(c.get(), data, length)) return nullptr;
  return c->surface;
}

// The intermediate surface is held in an Owned pointer, so it is freed whether or not the bitmap
// can be made.
std::unique_ptr<Bitmap> jpeg_decode_to_dib(const uint8_t* data, size_t length) {
  Owned<ImageSurface> s(jpeg_decode_surface(data, length));
  if (!s) return nullptr;
  uint8_t* bits = nullptr;
  int stride = 0;
  auto dib = create_dib24(s->width, s->height, &bits, &stride);
  if (!dib) return nullptr;
  // The same bytes, turned bottom-up as a DIB keeps them.
  for (int y = 0; y < s->height; ++y) std::memcpy(dib->top_row(y), s->row(y), size_t(s->width) * 3);
  return dib;
}

// Takes any of the four depths and converts them to RGB rows on the way. The caller frees the
// result with surface_free.
uint8_t* surface_to_jpeg(const ImageSurface* surface, uint32_t* out_length, int quality) {
  if (out_length) *out_length = 0;
  if (!surface || (surface->bits != 8 && surface->bits != 16 && surface->bits != 24 && surface->bits != 32))
    return nullptr;
  auto c = std::make_unique<EncodeContext>();
  std::vector<uint8_t> row(size_t(surface->width) * 3);
  c->row = row.data();
  // Room for any picture at the start; the buffer grows if it must.
  c->capacity = size_t(surface->width) * surface->height * 4 + 32768;
  c->out = static_cast<uint8_t*>(std::malloc(c->capacity));
  if (!c->out) return nullptr;
  // The length is reported in 32 bits, so a longer result counts as a failure.
  if (!run_encode(c.get(), surface, quality) || c->used > UINT32_MAX) {
    std::free(c->out);
    return nullptr;
  }
  // Gives back the unused room. The size is kept above 0 because realloc with 0 may free the
  // block, and if shrinking fails the larger block is still valid and is returned instead.
  auto* exact = static_cast<uint8_t*>(std::realloc(c->out, c->used ? c->used : 1));
  uint8_t* result = exact ? exact : c->out;
  if (out_length) *out_length = uint32_t(c->used);
  return result;
}

// An unreadable or undecodable file gives null with a length of 0. The decoded surface is only
// needed for the encoding and is freed on return.
EncodedFrame* lossless_from_jpeg_file(const std::filesystem::path& path, uint32_t* out_length) {
  if (out_length) *out_length = 0;
  std::vector<uint8_t> bytes;
  if (!platform::read_file_bytes(path, &bytes)) return nullptr;
  Owned<ImageSurface> s(jpeg_decode_surface(bytes.data(), bytes.size()));
  if (!s) return nullptr;
  return lossless_encode(s.get(), out_length, kMethodZlib9);
}
