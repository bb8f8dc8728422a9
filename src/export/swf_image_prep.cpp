#include "export/swf_image_prep.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "export/export_cancel.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "items/button_object.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "movie/vistrel.h"
#include "platform/progress_sink.h"

namespace {

int JpegQuality(int quality) {
  if (quality == 1) return 100;
  if (quality == 2) return 60;
  return 40;
}

// Decoded and converted for the SWF tags; null when the data does not decode.
// Only the true-colour (1) and palette (3) forms exist; the middle quality
// differs from the high one in its JPEG quality alone.
Owned<ImageSurface> DecodeForSwf(const void* data, size_t size, int quality, bool ignore_alpha) {
  Owned<ImageSurface> image(lossless_decode(data, size));
  if (!image) return nullptr;
  ImageSurface* converted = image.get();
  const int target = quality == 3 ? 3 : 1;
  if (surface_convert_for_swf(&converted, nullptr, target, ignore_alpha) && converted != image.get())
    image.reset(converted);
  return image;
}

// Recorded blocks are deflated at zlib's best compression, as movies made
// before were.
constexpr int kRecordedBlockLevel = 9;

void PrepareRecordedEntry(rect_item& frame, int slot, int quality, int jpeg_quality) {
  if (frame.entry_kind[slot] != ENTRY_ENCODED || !frame.images[slot]) return;
  if (lossless_is_swf_ready(frame.images[slot], frame.sizes[slot], quality)) return;
  Owned<ImageSurface> image = DecodeForSwf(frame.images[slot], frame.sizes[slot], quality, true);
  if (!image) return;
  uint32_t length = 0;
  Owned<EncodedFrame> lossless(lossless_encode(image.get(), &length, kRecordedBlockLevel));
  if (!lossless) return;
  if (length - kEncodedFrameOverhead > kSwfJpegBlockLimit) {
    frame.set_image(slot, lossless.release(), length);
    frame.entry_kind[slot] = ENTRY_ENCODED;
    return;
  }
  uint32_t jpeg_length = 0;
  Owned<uint8_t> jpeg(surface_to_jpeg(image.get(), &jpeg_length, jpeg_quality));
  if (!jpeg) {
    frame.set_image(slot, lossless.release(), length);
    return;
  }
  frame.set_image(slot, jpeg.release(), jpeg_length);
  frame.entry_kind[slot] = ENTRY_JPEG;
}

// The SWF pixels of each GIF picture: its colour table as red, green, blue,
// 255 (the transparent entry 0, 0, 0, 0), then its rows padded to 4 bytes.
// A table shorter than the largest index the picture uses is filled up
// with black, which is how such pixels are drawn, so no pixel points past it.
void PrepareGifFrames(image_cache_entry& entry, const GifStream& gif) {
  std::vector<GifFramePixels> frames;
  frames.reserve(gif.images.size());
  for (const GifImage& image : gif.images) {
    const GifColorMap* map = gif.color_map(image);
    if (!map) return;
    uint8_t largest = 0;
    for (uint8_t index : image.pixels) largest = std::max(largest, index);
    GifFramePixels frame;
    frame.table_entries = std::max<uint32_t>(map->count(), uint32_t(largest) + 1);
    const size_t table = size_t(frame.table_entries) * 4;
    const size_t row = (size_t(image.width) + 3) & ~size_t(3);
    frame.bytes.assign(table + row * image.height, 0);
    for (uint32_t i = 0; i < frame.table_entries; ++i) {
      uint8_t* e = frame.bytes.data() + size_t(i) * 4;
      if (int(i) == image.transparent_index) continue;
      if (int(i) < map->count()) std::memcpy(e, map->rgb.data() + size_t(i) * 3, 3);
      e[3] = 255;
    }
    for (int y = 0; y < image.height; ++y)
      std::memcpy(frame.bytes.data() + table + size_t(y) * row, image.pixels.data() + size_t(y) * image.width,
                  image.width);
    frames.push_back(std::move(frame));
  }
  entry.gif_frame_pixels = std::move(frames);
  entry.swf_ready = true;
}

void PrepareCacheEntry(image_cache_entry& entry, int quality, int jpeg_quality) {
  entry.swf_ready = false;
  entry.gif_frame_pixels.clear();
  if (!entry.image_data.empty()) {
    if (entry.image_data.size() < sizeof(EncodedFrame)) return;
    EncodedFrame header;
    std::memcpy(&header, entry.image_data.data(), sizeof header);
    entry.swf_bits = header.bits;
    entry.swf_width = header.width;
    entry.swf_height = header.height;
    entry.swf_colour_mode = entry.lossless_only ? 1 : quality;
    Owned<ImageSurface> image =
        DecodeForSwf(entry.image_data.data(), entry.image_data.size(), entry.swf_colour_mode, false);
    if (!image) return;
    uint32_t length = 0;
    Owned<EncodedFrame> lossless(lossless_encode(image.get(), &length, kMethodZlib9));
    if (!lossless) return;
    const auto* lossless_bytes = reinterpret_cast<const uint8_t*>(lossless.get());
    entry.forget_bitmaps();
    // Button state pictures stay lossless: their caps are cut from the pixels.
    if (entry.swf_bits != 32 && !entry.lossless_only) {
      uint32_t jpeg_length = 0;
      Owned<uint8_t> jpeg(surface_to_jpeg(image.get(), &jpeg_length, jpeg_quality));
      if (jpeg && jpeg_length < length) {
        entry.image_data.assign(jpeg.get(), jpeg.get() + jpeg_length);
        entry.swf_lossless = 0;
        entry.swf_ready = true;
        return;
      }
    }
    entry.image_data.assign(lossless_bytes, lossless_bytes + length);
    entry.swf_lossless = 1;
    entry.swf_ready = true;
    return;
  }
  // An animated GIF: one bitmap per picture, from the decoded file.
  if (const GifStream* gif = entry.gif()) {
    entry.swf_bits = 8;
    entry.swf_width = gif->width;
    entry.swf_height = gif->height;
    entry.swf_colour_mode = quality;
    entry.swf_lossless = 1;
    PrepareGifFrames(entry, *gif);
  }
}

void MarkButtonImages(timeline_object& object) {
  if (auto* group = dynamic_cast<group_object*>(&object)) {
    for (auto& child : group->children) MarkButtonImages(*child);
    return;
  }
  auto* button = dynamic_cast<button_object*>(&object);
  if (!button) return;
  for (image_cache_entry* image : button->state_images)
    if (image) image->lossless_only = 1;
}

}  // namespace

int EncodeImagesForSwf(vistrel* movie, int quality, ProgressSink* sink, bool skip_frames) {
  if (!movie) return 1;
  const int jpeg_quality = JpegQuality(quality);
  int32_t position = 0;
  FrameLock lists(&movie->frame_lists);
  SinkCall(sink, [&](ProgressSink& s) {
    s.SetRange(static_cast<int32_t>(lists->frames.size() + movie->objects.images().size()));
  });
  try {
    if (!skip_frames) {
      for (auto& frame : lists->frames) {
        for (int slot = 0; slot < frame->entries() && slot < kFrameSlots; ++slot)
          PrepareRecordedEntry(*frame, slot, quality, jpeg_quality);
        SinkCall(sink, [&](ProgressSink& s) { s.SetPos(position); });
        ++position;
      }
    }
    for (auto& object : movie->objects.objects()) MarkButtonImages(*object);
    for (auto& entry : movie->objects.images()) {
      PrepareCacheEntry(*entry, quality, jpeg_quality);
      SinkCall(sink, [&](ProgressSink& s) { s.SetPos(position); });
      ++position;
    }
    SinkCall(sink, [](ProgressSink& s) { s.Complete(); });
  } catch (const ExportCancelled&) {
    throw;
  } catch (...) {
    // Any other failure (memory) ends the preparation; the writer then
    // exports what was prepared.
  }
  return 1;
}
