// The drawing half of the image cache: GIF pictures chosen by time and
// composed by the background rule, pictures drawn at their own size or
// stretched (one resampled copy per size), alpha blended over what is there,
// and the image object's drawing at a zoom.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "gif_test_file.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/image_cache.h"
#include "items_test_support.h"

namespace {

std::unique_ptr<image_cache_entry> GifEntry(const giftest::File& file) {
  auto e = std::make_unique<image_cache_entry>();
  e->path = "anim.gif";
  e->gif_file = giftest::Encode(file);
  return e;
}

// A picture of w x h whose pixel (x, y) is colour(x, y) as 0xAARRGGBB
// (premultiplied when 32 bits), encoded as the loaders encode.
template <class Colour>
std::vector<uint8_t> Encoded(int w, int h, int bits, Colour colour) {
  Owned<ImageSurface> s(surface_create(w, h, bits, surface_masks::kFileRed, surface_masks::kFileGreen,
                                       surface_masks::kFileBlue));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = s->row(y) + x * (bits / 8);
      p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
      if (bits == 32) p[3] = uint8_t(c >> 24);
    }
  uint32_t length = 0;
  Owned<EncodedFrame> e(lossless_encode(s.get(), &length, kMethodZlib9));
  const auto* b = reinterpret_cast<const uint8_t*>(e.get());
  return {b, b + length};
}

QImage White(int w, int h) {
  QImage i(w, h, QImage::Format_BGR888);
  i.fill(Qt::white);
  return i;
}

uint32_t Rgb(const QImage& i, int x, int y) { return i.pixel(x, y) & 0xFFFFFF; }

// Smooth resampling may leave a flat colour a step off.
::testing::AssertionResult Near(const QImage& i, int x, int y, uint32_t want) {
  const uint32_t got = Rgb(i, x, y);
  for (int shift : {0, 8, 16})
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2)
      return ::testing::AssertionFailure() << std::hex << got << " at " << std::dec << x << "," << y;
  return ::testing::AssertionSuccess();
}

TEST(ImageCacheDrawing, GifPicturesFollowTheirDelays) {
  auto e = GifEntry(giftest::ThreeFrames(0));
  ASSERT_EQ(e->frame_count(), 3);
  EXPECT_EQ(e->size(), std::make_pair(6, 4));
  // Delays 0, 10 and 5 hundredths last 10, 110 and 60 ms: 180 in all.
  const std::pair<uint32_t, int> table[] = {{0, 0},   {9, 0},   {10, 1},  {119, 1}, {120, 2},
                                            {179, 2}, {180, 0}, {185, 0}, {190, 1}};
  for (auto [t, frame] : table) {
    EXPECT_TRUE(e->set_frame_at_time(t));
    EXPECT_EQ(e->frame_index(), frame) << t << " ms";
  }
  EXPECT_TRUE(e->set_frame(2));
  EXPECT_EQ(e->frame_duration(), 60u);
  EXPECT_TRUE(e->next_frame());
  EXPECT_EQ(e->frame_index(), 0);
  EXPECT_TRUE(e->set_frame(7));
  EXPECT_EQ(e->frame_index(), 1);
  EXPECT_EQ(e->frame_duration(), 110u);

  giftest::File one = giftest::ThreeFrames(0);
  one.frames.resize(1);
  auto single = GifEntry(one);
  EXPECT_EQ(single->frame_count(), 1);
  EXPECT_FALSE(single->set_frame_at_time(50));
  EXPECT_TRUE(single->next_frame());
  EXPECT_TRUE(single->set_frame(3));
  EXPECT_EQ(single->frame_index(), 0);

  image_cache_entry still;  // no GIF: nothing to select
  EXPECT_EQ(still.frame_count(), 1);
  EXPECT_FALSE(still.next_frame());
  EXPECT_FALSE(still.set_frame_at_time(0));
  EXPECT_EQ(still.frame_duration(), 0u);
  EXPECT_EQ(still.size(), std::make_pair(0, 0));
}

TEST(ImageCacheDrawing, BackgroundIndexDecidesWhatTransparentPixelsLeave) {
  // Picture 1 lies at (3, 1), 2 x 2: its pixel (4, 1) is transparent, (3, 1)
  // is its own colour 0 (10, 20, 30). Under it picture 0 shows green at (4, 1).
  for (int background : {0, 2}) {
    auto e = GifEntry(giftest::ThreeFrames(background));
    e->make_bitmap();
    ASSERT_NE(e->bitmap(), nullptr);
    EXPECT_EQ(e->bitmap()->pixel(4, 1), 0xFF00FF00u);
    ASSERT_TRUE(e->set_frame(1));
    EXPECT_EQ(e->bitmap()->pixel(3, 1), 0xFF0A141Eu);
    EXPECT_EQ(e->bitmap()->pixel(4, 1), background == 0 ? 0xFF00FF00u : 0u) << "background " << background;
    EXPECT_EQ(e->bitmap()->pixel(0, 0), 0xFF000000u) << "outside the picture nothing changes";
  }
  // Pictures are composed only where they fit.
  QImage screen(4, 4, QImage::Format_ARGB32_Premultiplied);
  screen.fill(0);
  QImage piece(2, 2, QImage::Format_ARGB32_Premultiplied);
  piece.fill(0xFF112233);
  EXPECT_TRUE(gif_compose_frame(screen, 2, 2, piece, false));
  EXPECT_FALSE(gif_compose_frame(screen, 3, 0, piece, false));
  EXPECT_FALSE(gif_compose_frame(screen, -1, 0, piece, false));
  QImage rgb(4, 4, QImage::Format_RGB888);
  EXPECT_FALSE(gif_compose_frame(rgb, 0, 0, piece, false));
  EXPECT_TRUE(gif_frame_to_dib(GifStream{}, 0).isNull());
}

TEST(ImageCacheDrawing, StretchedPicturesKeepOneResampledCopyPerSize) {
  image_cache_entry e;
  e.image_data = Encoded(8, 6, 24, [](int x, int) { return x < 4 ? 0xFF0000u : 0x0000FFu; });
  EXPECT_EQ(e.size(), std::make_pair(8, 6));
  QImage target = White(40, 30);
  QPainter p(&target);
  e.draw(p, 1, 1, 8, 6);  // own size: no copy
  EXPECT_EQ(e.scaled_bitmap(), nullptr);
  EXPECT_EQ(Rgb(target, 1, 1), 0xFF0000u);
  EXPECT_EQ(Rgb(target, 8, 6), 0x0000FFu);
  EXPECT_EQ(Rgb(target, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Rgb(target, 9, 1), 0xFFFFFFu);

  e.draw(p, 20, 10, 16, 12);  // double size: one resampled copy
  ASSERT_NE(e.scaled_bitmap(), nullptr);
  const qint64 key = e.scaled_bitmap()->cacheKey();
  EXPECT_EQ(e.scaled_bitmap()->size(), QSize(16, 12));
  EXPECT_TRUE(Near(target, 21, 11, 0xFF0000u));
  EXPECT_TRUE(Near(target, 34, 20, 0x0000FFu));
  e.draw(p, 20, 10, 16, 12);  // the same size again: the same copy
  EXPECT_EQ(e.scaled_bitmap()->cacheKey(), key);
  e.draw(p, 20, 10, 24, 18);  // another size: a new one
  EXPECT_NE(e.scaled_bitmap()->cacheKey(), key);
  e.draw(p, 1, 1, 8, 6);  // own size again: dropped
  EXPECT_EQ(e.scaled_bitmap(), nullptr);
  e.draw(p, 1, 1, 0, 6);
  e.draw(p, 1, 1, -8, 6);
  p.end();
  EXPECT_EQ(Rgb(target, 0, 0), 0xFFFFFFu);

  // New data forgets both pictures.
  QPainter again(&target);
  e.draw(again, 0, 0, 16, 12);
  again.end();
  e.forget_bitmaps();
  EXPECT_EQ(e.bitmap(), nullptr);
  EXPECT_EQ(e.scaled_bitmap(), nullptr);
}

TEST(ImageCacheDrawing, AlphaPicturesBlendOverWhatIsThere) {
  image_cache_entry e;
  // Left half opaque blue, right half half-transparent red (premultiplied).
  e.image_data = Encoded(4, 2, 32, [](int x, int) { return x < 2 ? 0xFF0000FFu : 0x80800000u; });
  QImage target = White(12, 6);
  QPainter p(&target);
  e.draw(p, 0, 0, 8, 4);  // stretched from the picture itself: no copy
  p.end();
  EXPECT_EQ(e.scaled_bitmap(), nullptr);
  EXPECT_EQ(Rgb(target, 1, 1), 0x0000FFu);
  const QColor half(target.pixel(6, 2));
  EXPECT_NEAR(half.red(), 255, 2);
  EXPECT_NEAR(half.green(), 127, 3);
  EXPECT_NEAR(half.blue(), 127, 3);
  EXPECT_EQ(Rgb(target, 9, 1), 0xFFFFFFu);
}

TEST(ImageObjectDrawing, DrawsItsRectangleOrderedAtTheZoom) {
  ScopedObjectProfile profile;
  image_cache_entry e;
  e.image_data = Encoded(4, 4, 24, [](int, int) { return 0x00FF00u; });
  image_object o(0, 1000);
  o.entry = &e;
  o.x1 = 14, o.y1 = 12, o.x2 = 4, o.y2 = 2;  // dragged past its first corner
  QImage target = White(50, 50);
  QPainter p(&target);
  o.draw(&p, 3, 3, 200, 1, 500);  // view (11, 7) to (31, 27)
  p.end();
  EXPECT_TRUE(Near(target, 11, 7, 0x00FF00u));
  EXPECT_TRUE(Near(target, 30, 26, 0x00FF00u));
  EXPECT_EQ(Rgb(target, 31, 27), 0xFFFFFFu);
  EXPECT_EQ(Rgb(target, 10, 7), 0xFFFFFFu);

  // A GIF shows the picture due at the play-head time.
  auto gif = GifEntry(giftest::ThreeFrames(0));
  o.entry = gif.get();
  o.start_ms = 1000, o.end_ms = 2000;
  QImage anim = White(50, 50);
  QPainter q(&anim);
  o.draw(&q, 0, 0, 100, 1, 1000 + 130);
  q.end();
  EXPECT_EQ(gif->frame_index(), 2);
  o.entry = nullptr;
}

}  // namespace
