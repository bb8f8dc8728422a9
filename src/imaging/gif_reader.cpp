/*
 * Decodes a GIF held in memory with giflib, which pulls its bytes through a read callback over the
 * caller's buffer. The entry point opens the stream and hands it to a loop that walks the records
 * in file order. Extension data are carried forward to the image that follows, and each image's
 * compressed rows are either expanded or passed over, because the next record can be read only
 * from behind them. Any failure discards the images gathered so far.
 */
#include "imaging/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

const GifColorMap* GifStream::color_map(const GifImage& image) const {
  if (!image.local_map.empty()) return &image.local_map;
  if (!global_map.empty()) return &global_map;
  return nullptr;
}

namespace {

struct MemoryInput {
  const uint8_t* data;
  size_t size;
  // Never exceeds size, so size - pos cannot wrap around.
  size_t pos;
};

int ReadMemory(GifFileType* gif, GifByteType* buffer, int length) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  if (length <= 0) return 0;
  // At the end of the buffer this gives fewer bytes than asked for, or 0, which giflib takes as a
  // read error; a truncated file fails that way.
  const size_t n = std::min(static_cast<size_t>(length), in->size - in->pos);
  std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

GifColorMap CopyMap(const ColorMapObject* map) {
  GifColorMap out;
  if (!map || map->ColorCount <= 0 || !map->Colors) return out;
  // Pixel indices are bytes, so entries past 256 could not be reached.
  const int count = std::min(map->ColorCount, 256);
  out.rgb.resize(size_t(count) * 3);
  for (int i = 0; i < count; ++i) {
    out.rgb[size_t(i) * 3] = map->Colors[i].Red;
    out.rgb[size_t(i) * 3 + 1] = map->Colors[i].Green;
    out.rgb[size_t(i) * 3 + 2] = map->Colors[i].Blue;
  }
  return out;
}

// Reads the rows of the image just described; interlaced images are read in
// their four passes.
bool ReadRows(GifFileType* gif, GifImage& image) {
  const int w = image.width, h = image.height;
  image.pixels.resize(size_t(w) * h);
  if (gif->Image.Interlace) {
    // For a height of 10 the passes fill rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and
    // 9.
    static const int kOffset[] = {0, 4, 2, 1};
    static const int kJump[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kOffset[pass]; y < h; y += kJump[pass])
        if (DGifGetLine(gif, image.pixels.data() + size_t(y) * w, w) != GIF_OK) return false;
    return true;
  }
  for (int y = 0; y < h; ++y)
    if (DGifGetLine(gif, image.pixels.data() + size_t(y) * w, w) != GIF_OK) return false;
  return true;
}

// Passes over the compressed data of an image that is left out.
bool SkipRows(GifFileType* gif) {
  int code_size = 0;
  GifByteType* block = nullptr;
  // Fetches the raw data blocks without expanding them; a null block marks the end of the image's
  // data.
  if (DGifGetCode(gif, &code_size, &block) != GIF_OK) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  return true;
}

bool Decode(GifFileType* gif, GifStream& out) {
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > 0xFFFF || gif->SHeight > 0xFFFF) return false;
  if (uint64_t(gif->SWidth) * uint64_t(gif->SHeight) > kMaxGifScreenPixels) return false;
  out.width = static_cast<uint16_t>(gif->SWidth);
  out.height = static_cast<uint16_t>(gif->SHeight);
  out.background_index = static_cast<uint8_t>(gif->SBackGroundColor);
  out.global_map = CopyMap(gif->SColorMap);

  // Values from the latest graphics control block, held until the next image takes them.
  int transparent = -1;
  uint16_t delay = 0;
  uint64_t pixel_bytes = 0;
  size_t described = 0;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
      // ext[0] is the block's length, so the four bytes read below are present. The delay is low
      // byte first: 0x2C, 0x01 gives 300.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
        transparent = (ext[1] & 0x01) ? ext[4] : -1;
        delay = static_cast<uint16_t>(ext[2] | (ext[3] << 8));
      }
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) return false;
    // giflib keeps a record of every image described; the count bounds it.
    if (++described > kMaxGifImages) return false;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& desc = gif->Image;
    GifImage image;
    image.transparent_index = transparent;
    image.delay = delay;
    // Reset even if the image is then left out, so that its settings do not pass to a later one.
    transparent = -1;
    delay = 0;
    const bool fits = desc.Left >= 0 && desc.Top >= 0 && desc.Width > 0 && desc.Height > 0 &&
                      int64_t(desc.Left) + desc.Width <= out.width && int64_t(desc.Top) + desc.Height <= out.height;
    image.local_map = CopyMap(desc.ColorMap);
    if (!fits || (image.local_map.empty() && out.global_map.empty())) {
      if (!SkipRows(gif)) return false;
      continue;
    }
    image.left = static_cast<uint16_t>(desc.Left);
    image.top = static_cast<uint16_t>(desc.Top);
    image.width = static_cast<uint16_t>(desc.Width);
    image.height = static_cast<uint16_t>(desc.Height);
    // Summed before the rows are allocated; images left out do not count.
    pixel_bytes += uint64_t(image.width) * image.height;
    if (pixel_bytes > kMaxGifPixelBytes) return false;
    // An LZW code takes at least two bits and stands for at most 4096
    // pixels, so the bytes left bound what the picture can fill: a short
    // file cannot make us allocate a large one.
    const auto* input = static_cast<const MemoryInput*>(gif->UserData);
    // 16384 is four codes a byte times 4096 pixels: with 10 bytes left, 400 x 400 passes and 500 x
    // 500 fails.
    if (uint64_t(image.width) * image.height > uint64_t(input->size - input->pos) * 16384) return false;
    if (!ReadRows(gif, image)) return false;
    out.images.push_back(std::move(image));
  }
  return !out.images.empty();
}

}  // namespace

bool gif_read_memory(const uint8_t* data, size_t size, GifStream* out) {
  if (!out) return false;
  *out = GifStream();
  if (!data || size < 13) return false;
  // Declared before the giflib handle, which keeps a pointer to it, and so destroyed after it.
  MemoryInput input{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadMemory, &error));
  if (!gif) return false;
  bool ok = false;
  try {
    ok = Decode(gif.get(), *out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) *out = GifStream();
  return ok;
}
