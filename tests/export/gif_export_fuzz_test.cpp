// Projects as a damaged or hostile file may leave them (recorded
// rectangles anywhere, broken pictures, palettes of any length, odd pointer
// pictures, unordered track points far off screen) go through the GIF
// export without crashing, and what comes out is a GIF whose every image
// lies on the screen and uses only colours of its table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "export/gif_export.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/gif_reader.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "movie/vistrel.h"
#include "test_support.h"

namespace {

// Gives a losslessly encoded picture of random pixels and random depth, or an empty vector when
// the surface or the encoding can't be made; the caller skips those.
std::vector<uint8_t> Picture(std::mt19937& rng, int w, int h) {
  const int kinds[] = {8, 16, 24, 32};
  const int bits = kinds[rng() % 4];
  // Only 8-bit pictures get a palette. A draw of 299 is cut to 256, and 0 is possible too. The
  // pixel bytes are random, so with 10 entries a pixel of 200 points past the palette.
  const int entries = bits == 8 ? int(rng() % 300) : 0;
  Owned<ImageSurface> s(surface_alloc(w, h, bits, std::min(entries, 256), bits == 16 ? 0x7C00 : 0xFF0000,
                                      bits == 16 ? 0x03E0 : 0x00FF00, bits == 16 ? 0x001F : 0x0000FF));
  if (!s) return {};
  uint8_t* data = s->data();
  for (size_t i = 0; i < s->raw_size(); ++i) data[i] = uint8_t(rng());
  uint32_t length = 0;
  Owned<EncodedFrame> encoded(lossless_encode(s.get(), &length, rng() % 2 ? kMethodLzo : kMethodZlib9));
  if (!encoded) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(encoded.get());
  return std::vector<uint8_t>(bytes, bytes + length);
}

}  // namespace

TEST(GifExportFuzz, HostileProjectsGiveSoundFilesOrAMessage) {
  testsupport::RecordingMessages messages;
  testsupport::TempDir dir;
  palette_select("windows");
  // The seed is fixed, so the iteration number in a failure message leads back to the same
  // project. Adding or removing a draw changes everything after it.
  std::mt19937 rng(6142);
  const int iterations = testsupport::fuzz_iterations(200);
  for (int i = 0; i < iterations; ++i) {
    vistrel movie;
    movie.init();
    const int left = int(rng() % 200) - 100, top = int(rng() % 200) - 100;
    // Both sides are at least 1, because an export with an empty capture area fails and the test
    // demands success.
    const int w = 1 + int(rng() % 48), h = 1 + int(rng() % 48);
    movie.capture_rect = {left, top, left + w, top + h};
    movie.start_ms = rng() % 1000;
    const int frames = int(rng() % 6);
    uint32_t t = movie.start_ms;
    for (int f = 0; f < frames; ++f) {
      auto record = std::make_unique<rect_item>();
      // The step back relies on unsigned wraparound: adding uint32_t(-300) subtracts 300. From a
      // time of 100 it wraps to 4294967096, so huge times occur as well.
      t += (rng() % 4 == 0) ? uint32_t(-int(rng() % 500)) : rng() % 700;  // sometimes backwards
      record->time_ms = t;
      const int entries = 1 + int(rng() % 3);
      for (int k = 0; k < entries; ++k) {
        const int pw = 1 + int(rng() % 40), ph = 1 + int(rng() % 40);
        std::vector<uint8_t> bytes = Picture(rng, pw, ph);
        // The slot is taken only further down, so a record may end up with fewer pictures than
        // drawn, or none.
        if (bytes.empty()) continue;
        if (rng() % 4 == 0) bytes = testsupport::mutate(bytes, rng);
        // The corner lies from 60 before to 59 after the capture's own corner. As the capture is
        // at most 48 wide and high, some pictures miss it entirely.
        const int x = left + int(rng() % 120) - 60, y = top + int(rng() % 120) - 60;
        // The block is passed to the record through set_image and is not freed here.
        auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        const int slot = record->count++;
        record->rects[slot] = {x, y, x + pw, y + ph};
        // One time in eight the bytes are labelled JPEG although they are not.
        record->entry_kind[slot] = rng() % 8 ? ENTRY_ENCODED : ENTRY_JPEG;
        record->set_image(slot, block, uint32_t(bytes.size()));
      }
      if (rng() % 6 == 0) record->switch_off();
      FrameLock(&movie.frame_lists)->frames.push_back(std::move(record));
    }
    // One time in three the end is below 500, which can lie before the start.
    movie.end_ms = rng() % 3 ? t + rng() % 2000 : rng() % 500;
    // Pointer pictures of odd sizes and depths.
    {
      // The inner braces release this lock before the export runs.
      TrackLock track(&movie.track.record);
      for (int c = 0; c < 3; ++c) {
        cursor_entry& entry = track->cursors[c];
        entry.image = make_bitmap(1 + int(rng() % 20), 1 + int(rng() % 40), rng() % 2 ? 24 : 32);
        if (entry.image)
          for (auto& b : entry.image->pixels) b = uint8_t(rng() % 3 ? 0 : rng());
        entry.ibeam = rng() % 2;
        // From -30 to 29, so the hot spot is often outside its picture.
        entry.hot_x = int16_t(int(rng() % 60) - 30);
        entry.hot_y = int16_t(int(rng() % 60) - 30);
      }
      track->cursor_count = 3;
      for (int p = int(rng() % 8); p > 0; --p) {
        track_point point;
        point.x = int16_t(rng());
        point.y = int16_t(rng());
        if (rng() % 2) point.x = int16_t(left + int(rng() % 80) - 20), point.y = int16_t(top + int(rng() % 80) - 20);
        // Any value up to 255, while only three pointers exist.
        point.cursor = uint8_t(rng());
        point.kind = uint8_t(rng() % 5);
        // Times are drawn independently and the points are not sorted.
        point.time_ms = movie.start_ms + rng() % 4000;
        track->points.push_back(point);
      }
    }

    const auto out = dir / "fuzz.gif";
    const int result = ExportGifFile(out, &movie, nullptr, int(rng() % 2));
    // Damaged pictures must not make the export fail.
    ASSERT_EQ(result, 1) << "iteration " << i;
    const std::vector<uint8_t> bytes = testsupport::read_file(out);
    GifStream gif;
    ASSERT_TRUE(gif_read_memory(bytes.data(), bytes.size(), &gif)) << "iteration " << i;
    ASSERT_EQ(gif.width, w);
    ASSERT_EQ(gif.height, h);
    // Even a project with no frames gives one image, and the first image fills the screen.
    ASSERT_GE(gif.images.size(), 1u);
    EXPECT_EQ(gif.images[0].width, w);
    EXPECT_EQ(gif.images[0].height, h);
    for (const GifImage& image : gif.images) {
      ASSERT_LE(image.left + image.width, w);
      ASSERT_LE(image.top + image.height, h);
      // An index equal to the table's size would already name no colour.
      for (uint8_t index : image.pixels) ASSERT_LT(index, gif.global_map.count());
    }
  }
}
