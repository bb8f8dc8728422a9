/*
 * Turns each usable recorded block into a bitmap shape on the timeline, JPEG data as it is and
 * zlib data without its header. Every shape gets its own depth and is entered in a cover list,
 * which later reports the shapes to take off the stage. RunSwfWriter builds the writer through the
 * function passed to it and drives the export.
 */
#include "export/swf_bitmap_writer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "export/export_cancel.h"
#include "export/swf_writer_passes.h"
#include "imaging/frame_codec.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/progress_sink.h"
#include "swf/cover_rect_list.h"
#include "swf/swf_bitmaps.h"


namespace {

// zlib data in one of the layouts an SWF lossless bitmap takes: 8-bit with
// a palette, or 32-bit alpha-red-green-blue.
bool IsSwfLossless(const EncodedFrame& h) {
  if (h.method < 1 || h.method > 9) return false;
  if (h.bits == 8) return h.palette_entries > 0 && h.palette_entries <= 256;
  // Read as a little-endian value, these masks put red in byte 1, green in byte 2 and blue in byte
  // 3, which leaves byte 0 for alpha.
  return h.bits == 32 && h.red_mask == 0xFF00 && h.green_mask == 0xFF0000 && h.blue_mask == 0xFF000000;
}

// The recorded picture as a pile of bitmap shapes, one per changed
// rectangle; shapes that newer ones hide completely leave the stage.
class BitmapWriter final : public SwfWriterPasses {
 public:
  using SwfWriterPasses::SwfWriterPasses;

 private:
  void RecordedFrames() override;
  uint8_t LongMovieVariant() const override { return 0; }
  int32_t FirstDepthWithoutBar() const override { return 0; }

  CoverRectList cover_;
  // Owns the shapes that cover_ knows only by raw pointer. Each is allocated separately, so
  // growing the vector does not move them.
  std::vector<std::unique_ptr<SwfBitmapShape>> shapes_;
  int32_t last_frame_ = -1;
};

void BitmapWriter::RecordedFrames() {
  bool first_record = true;
  FrameLock lists(&movie_.frame_lists);
  for (auto& record : lists->frames) {
    ThrowIfCancelled(sink_);
    Step();
    const int32_t index = ShownFrameOf(*record, first_record);
    first_record = false;
    // A negative index means the record has no frame to go on; it has still used up the
    // first-record mark.
    if (index < 0) continue;
    const int32_t number = index + offset_;
    SwfFrame& frame = timeline_.GetFrame(number);
    frame.AddBackgroundColor(movie_.canvas_color);
    // A switched-off record adds no shapes, yet its frame has already been given the background
    // colour.
    const int entries = record->is_switched_off() ? 0 : std::min<int>(record->count, kFrameSlots);
    for (int slot = 0; slot < entries; ++slot) {
      const platform::Rect& r = record->rects[slot];
      const uint8_t* data = record->images[slot];
      const uint32_t size = record->sizes[slot];
      const int width = r.right - r.left, height = r.bottom - r.top;
      if (!data || width <= 0 || height <= 0) continue;
      std::unique_ptr<SwfBitmapShape> shape;
      if (record->entry_kind[slot] == ENTRY_JPEG) {
        shape = std::make_unique<SwfBitmapShape>(TwipX(r.left), TwipY(r.top), TwipX(r.right), TwipY(r.bottom),
                                                 width, height, data, size);
      } else if (record->entry_kind[slot] == ENTRY_ENCODED && size > kEncodedFrameOverhead) {
        EncodedFrame header;
        // Copied out because the byte data need not be aligned for the struct; the size test above
        // ensures there is more than the overhead to read.
        std::memcpy(&header, data, sizeof header);
        if (!IsSwfLossless(header)) {
          // The preparation could not convert this block; its data would be
          // a garbled bitmap.
          platform::log_line("Recorded block left out of the movie: it could not be converted");
          continue;
        }
        const uint8_t format = header.bits == 8 ? 3 : header.bits == 16 ? 4 : 5;
        shape = std::make_unique<SwfBitmapShape>(TwipX(r.left), TwipY(r.top), TwipX(r.right), TwipY(r.bottom),
                                                 format, width, height, header.palette_entries, false,
                                                 data + sizeof(EncodedFrame), size - kEncodedFrameOverhead);
      } else {
        continue;  // an entry the preparation did not turn into SWF data
      }
      // Taken only once a shape exists, so skipped blocks use up no depth.
      shape->SetDepth(TakeDepth());
      frame.AddObject(*shape);
      cover_.AddRect(r, shape.get());
      shapes_.push_back(std::move(shape));
    }
    // Several records can land on one frame, and only the first of them triggers the removal. For
    // records on frames 4, 4 and 5 it runs at the first and third, so what the second one hides is
    // not looked up before frame 5.
    if (number != last_frame_) {
      size_t pos = cover_.GetCoveredHeadPosition();
      while (pos) {
        // The cast is valid because AddRect was given nothing but SwfBitmapShape pointers.
        auto* covered = static_cast<SwfBitmapShape*>(const_cast<void*>(cover_.GetNextCovered(pos)));
        if (covered) frame.RemoveObject(*covered);
      }
    }
    last_frame_ = number;
  }
}

}  // namespace

int SwfBitmapWriter(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink) {
  return RunSwfWriter(output, movie, sink, [](vistrel& m, ProgressSink* s) -> std::unique_ptr<SwfWriterPasses> {
    return std::make_unique<BitmapWriter>(m, s);
  });
}
