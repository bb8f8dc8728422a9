/*
 * Cuts a clone of a movie down to a rectangle, block by block. The rectangle is first moved into
 * the coordinates that the canvas, the capture area and the recorded blocks share. Blocks fully
 * inside keep their data, blocks across the edge are decoded, cut and encoded again, and the
 * others are dropped. The remaining blocks are packed to the front of their frame, and frames left
 * with none are removed.
 */
#include "export/project_crop.h"

#include <algorithm>

#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"

namespace {

// A JPEG entry (a working copy of an export) is cut through its pixels and
// kept losslessly, since an encoded frame cannot hold JPEG data.
void* CropJpegBlock(const platform::Rect& cut, const platform::Rect& old, const uint8_t* image, uint32_t length,
                    uint32_t* out_length) {
  Owned<ImageSurface> whole(jpeg_decode_surface(image, length));
  // The decoded size must match the block's rectangle, because the offsets below assume one pixel
  // per coordinate unit.
  if (!whole || whole->width != old.right - old.left || whole->height != old.bottom - old.top) return nullptr;
  Owned<ImageSurface> part(surface_create(cut.right - cut.left, cut.bottom - cut.top, whole->bits, whole->red_mask,
                                          whole->green_mask, whole->blue_mask));
  if (!part) return nullptr;
  surface_blit(part.get(), 0, 0, whole.get(), cut.left - old.left, cut.top - old.top, part->width, part->height);
  return lossless_encode(part.get(), out_length, kMethodZlib9);
}

}  // namespace

void* CropEncodedBlock(const platform::Rect& cut, const platform::Rect& old, const void* image, uint32_t length,
                       uint32_t* out_length) {
  *out_length = 0;
  if (!image || length == 0) return nullptr;
  // The edges are made relative to the block's own corner: a cut from 110 to 150 in a block
  // starting at 100 becomes 10 to 50. This call takes right and bottom edges, not a width and
  // height.
  Owned<ImageSurface> part(lossless_crop(image, length, cut.left - old.left, cut.top - old.top,
                                         cut.right - old.left, cut.bottom - old.top));
  if (!part) return nullptr;
  return lossless_encode(part.get(), out_length, kMethodZlib9);
}

std::unique_ptr<vistrel> CropProjectToRect(int left, int top, int right, int bottom, const vistrel* movie) {
  if (!movie) return nullptr;
  const platform::Rect& canvas = movie->canvas_rect;
  // With the canvas at left 100, a requested left of 10 becomes 110.
  const platform::Rect wanted{left + canvas.left, top + canvas.top, right + canvas.left, bottom + canvas.top};
  const platform::Rect capture = wanted.intersected(movie->capture_rect);
  const platform::Rect new_canvas = wanted.intersected(canvas);
  if (capture.empty() || new_canvas.empty()) return nullptr;

  std::unique_ptr<vistrel> clone = movie->clone();
  if (!clone) return nullptr;
  clone->canvas_rect = new_canvas;
  clone->capture_rect = capture;

  // Held until the function returns; handing the clone over moves only the pointer, so the locked
  // lists stay where they are.
  FrameLock lists(&clone->frame_lists);
  FrameList& frames = lists->frames;
  for (auto it = frames.begin(); it != frames.end();) {
    rect_item& frame = **it;
    const int entries = std::min<int>(frame.entries(), kFrameSlots);
    int kept = 0;
    for (int slot = 0; slot < entries; ++slot) {
      const platform::Rect r = frame.rects[slot];
      const platform::Rect inside = r.intersected(capture);
      if (!frame.images[slot] || frame.sizes[slot] == 0 || inside.empty()) {
        frame.set_image(slot, nullptr, 0);
      } else if (!capture.contains(r)) {
        uint32_t length = 0;
        void* cut = frame.entry_kind[slot] == ENTRY_JPEG
                        ? CropJpegBlock(inside, r, frame.images[slot], frame.sizes[slot], &length)
                        : CropEncodedBlock(inside, r, frame.images[slot], frame.sizes[slot], &length);
        // One failed block does not fail the crop: the slot gets a null image and the check below
        // skips it.
        if (!cut) platform::log_line("A recorded block could not be cut and was left out");
        frame.set_image(slot, cut, cut ? length : 0);
        frame.rects[slot] = inside;
        // Both cutting functions return losslessly encoded data, so a block that was JPEG must
        // change its kind here too.
        frame.entry_kind[slot] = ENTRY_ENCODED;
      }
      if (!frame.images[slot] || frame.sizes[slot] == 0) continue;
      // Move the entry to the front, in order, with its capture record.
      if (kept != slot) {
        // If slot 1 of three was dropped, slot 2 moves into slot 1. The target was emptied
        // earlier, so no picture is overwritten.
        frame.rects[kept] = frame.rects[slot];
        frame.entry_kind[kept] = frame.entry_kind[slot];
        frame.images[kept] = frame.images[slot];
        frame.sizes[kept] = frame.sizes[slot];
        frame.dib_sections[kept] = std::move(frame.dib_sections[slot]);
        // The picture now belongs to the slot it moved to; leaving the pointer here too would have
        // two slots hold one buffer.
        frame.images[slot] = nullptr;
        frame.sizes[slot] = 0;
        frame.dib_sections[slot] = captured_dib{};
      }
      ++kept;
    }
    if (kept == 0) {
      // The iterator from erase already points at the next frame, so this path must not advance it
      // again.
      it = frames.erase(it);
      continue;
    }
    // A frame switched off in the editor stays switched off.
    if (frame.is_switched_off())
      frame.disabled_count = static_cast<uint8_t>(kept);
    else
      frame.count = static_cast<uint8_t>(kept);
    ++it;
  }
  return clone;
}
