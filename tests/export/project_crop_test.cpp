// Cutting a project down to a rectangle: the clone shows exactly that part
// of the project's picture, and the project itself is left alone.
#include <gtest/gtest.h>

#include <cstring>

#include "export/project_crop.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "swf_writer_fixture.h"

using namespace exporttest;

namespace {

// Copies the encoded bytes out of the slot, so they can still be compared after the lock is
// released or the frame has changed.
std::vector<uint8_t> Bytes(const rect_item& frame, int slot) {
  return {frame.images[slot], frame.images[slot] + frame.sizes[slot]};
}

}  // namespace

TEST(CropProjectToRect, RectanglesOutsideGiveNothing) {
  auto movie = MakeMovie(320, 240, 0);
  EXPECT_EQ(CropProjectToRect(0, 0, 10, 10, nullptr), nullptr);
  // The movie is 320 wide, so a rectangle starting at x = 400 lies wholly to its right.
  EXPECT_EQ(CropProjectToRect(400, 0, 500, 100, movie.get()), nullptr);
  // Right and bottom edges are exclusive: ending at 0, this rectangle touches the canvas corner
  // but covers no pixel of it.
  EXPECT_EQ(CropProjectToRect(-50, -50, 0, 0, movie.get()), nullptr);
  EXPECT_EQ(CropProjectToRect(50, 50, 50, 100, movie.get()), nullptr);  // empty
}

TEST(CropProjectToRect, CutsBlocksKeepsInsideOnesAndDropsEmptyFrames) {
  std::mt19937 rng(21);
  auto movie = MakeMovie(320, 240, 0);
  AddFrame(*movie, 0, {{{0, 0, 320, 240}, Noise(320, 240, rng)}});
  AddFrame(*movie, 100, {{{250, 0, 320, 50}, Noise(70, 50, rng)}, {{100, 100, 300, 200}, Noise(200, 100, rng)},
                         {{10, 10, 40, 40}, Noise(30, 30, rng)}});
  AddFrame(*movie, 200, {{{260, 210, 320, 240}, Noise(60, 30, rng)}});  // wholly outside: dropped
  AddFrame(*movie, 300, {{{150, 150, 190, 190}, Flat(40, 40, 0x336699)}});
  // Both copies are taken before the crop. The first is the flat block that lies wholly inside the
  // rectangle, the second the block at 100 ms that gets cut, which is where a crop working in
  // place would show.
  const std::vector<uint8_t> inside_bytes = Bytes(*FrameLock(&movie->frame_lists)->frames.back(), 0);
  const std::vector<uint8_t> original_bytes = Bytes(**std::next(FrameLock(&movie->frame_lists)->frames.begin()), 1);

  auto cropped = CropProjectToRect(0, 0, 200, 200, movie.get());
  ASSERT_NE(cropped, nullptr);
  EXPECT_EQ(cropped->canvas_rect, (platform::Rect{0, 0, 200, 200}));
  EXPECT_EQ(cropped->capture_rect, (platform::Rect{0, 0, 200, 200}));
  ASSERT_EQ(FrameLock(&cropped->frame_lists)->frames.size(), 3u);
  const rect_item& second = **std::next(FrameLock(&cropped->frame_lists)->frames.begin());
  // The block at the right edge is gone, the cut one moved to the front.
  ASSERT_EQ(second.count, 2);
  // The block ran from x = 100 to 300 and is clipped at 200, leaving 100 x 100 pixels. Its picture
  // must be cut to the same size, which the decoding below checks.
  EXPECT_EQ(second.rects[0], (platform::Rect{100, 100, 200, 200}));
  EXPECT_EQ(second.rects[1], (platform::Rect{10, 10, 40, 40}));
  Owned<ImageSurface> cut(lossless_decode(second.images[0], second.sizes[0]));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->width, 100);
  EXPECT_EQ(cut->height, 100);
  EXPECT_EQ(Bytes(*FrameLock(&cropped->frame_lists)->frames.back(), 0), inside_bytes) << "a block inside is not encoded again";

  // 200 ms is the time of the dropped frame. Its block lay outside the rectangle, so the clone
  // must still show there what it showed at 100 ms.
  for (uint32_t t : {0u, 100u, 200u, 300u})
    EXPECT_EQ(ProjectPictureAt(*cropped, t), Crop(ProjectPictureAt(*movie, t), 0, 0, 200, 200)) << t;
  // The project keeps its frames and bytes.
  EXPECT_EQ(FrameLock(&movie->frame_lists)->frames.size(), 4u);
  EXPECT_EQ(Bytes(**std::next(FrameLock(&movie->frame_lists)->frames.begin()), 1), original_bytes);
}

TEST(CropProjectToRect, RectangleIsRelativeToTheCanvasAndJpegBlocksAreCutLosslessly) {
  std::mt19937 rng(22);
  auto movie = MakeMovie(300, 200, 0);
  movie->canvas_rect = {100, 50, 300, 200};  // the canvas is a part of the capture
  AddFrame(*movie, 0, {{{0, 0, 300, 200}, Noise(300, 200, rng)}});
  AddFrame(*movie, 100, {{{120, 60, 220, 140}, Flat(100, 80, 0x208040)}});
  // An export's working copy holds the flat block as JPEG.
  rect_item& jpeg_frame = *FrameLock(&movie->frame_lists)->frames.back();
  Owned<ImageSurface> flat(lossless_decode(jpeg_frame.images[0], jpeg_frame.sizes[0]));
  uint32_t jpeg_length = 0;
  uint8_t* jpeg = surface_to_jpeg(flat.get(), &jpeg_length, 100);
  ASSERT_NE(jpeg, nullptr);
  // The kind is set separately from the bytes, and the two must agree for the block to be decoded
  // as JPEG.
  jpeg_frame.set_image(0, jpeg, jpeg_length);
  jpeg_frame.entry_kind[0] = ENTRY_JPEG;

  // Canvas-relative: with the canvas starting at (100, 50), left 50 and top 20 become 150 and 70
  // in capture coordinates, and right 150 and bottom 120 become 250 and 170.
  auto cropped = CropProjectToRect(50, 20, 150, 120, movie.get());
  ASSERT_NE(cropped, nullptr);
  EXPECT_EQ(cropped->canvas_rect, (platform::Rect{150, 70, 250, 170}));
  EXPECT_EQ(cropped->capture_rect, (platform::Rect{150, 70, 250, 170}));
  const rect_item& cut = *FrameLock(&cropped->frame_lists)->frames.back();
  ASSERT_EQ(cut.count, 1);
  // The block 120..220 by 60..140 meets the rectangle 150..250 by 70..170 in 150..220 by 70..140,
  // so the picture is 70 x 70.
  EXPECT_EQ(cut.rects[0], (platform::Rect{150, 70, 220, 140}));
  // The cut block is stored losslessly instead of as JPEG again, so cutting adds no second round
  // of compression loss.
  EXPECT_EQ(cut.entry_kind[0], ENTRY_ENCODED);
  Owned<ImageSurface> image(lossless_decode(cut.images[0], cut.sizes[0]));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 70);
  ASSERT_EQ(image->height, 70);
  // Samples the middle pixel, stepping by the surface's own depth. Bytes run blue, green, red, so
  // px[2] is the 0x20 of 0x208040. The tolerance of 3 leaves room for JPEG rounding.
  const uint8_t* px = image->row(35) + 35 * (image->bits / 8);
  EXPECT_NEAR(px[2], 0x20, 3);
  EXPECT_NEAR(px[1], 0x80, 3);
  EXPECT_NEAR(px[0], 0x40, 3);
}
