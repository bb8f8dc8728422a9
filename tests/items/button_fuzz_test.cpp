// Buttons and pictures with the values a hostile project may hold: corners
// anywhere in the 32-bit range, zero and negative sizes, huge font heights
// and down offsets, any style, trigger and key code, pictures narrower than
// a stock picture's 64 columns, and cache entries whose picture or GIF bytes
// are mutated. Drawn at many zooms, in every state and exported: nothing is
// read outside a buffer (the sanitizer build runs this) and the SWF frames
// stay bounded.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "gif_test_file.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/vector_canvas.h"
#include "items/button_object.h"
#include "items/image_cache.h"
#include "items_test_support.h"
#include "swf/swf_tags.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::vector<uint8_t> EncodedPicture(int w, int h, int bits, std::mt19937& rng) {
  Owned<ImageSurface> s(surface_create(w, h, bits, surface_masks::kFileRed, surface_masks::kFileGreen,
                                       surface_masks::kFileBlue));
  if (!s) return {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * bits / 8; ++x) s->row(y)[x] = uint8_t(rng());
  uint32_t length = 0;
  Owned<EncodedFrame> e(lossless_encode(s.get(), &length, kMethodZlib9));
  const auto* b = reinterpret_cast<const uint8_t*>(e.get());
  return {b, b + length};
}

TEST(ButtonFuzz, HostileButtonsAndPicturesDrawAndExport) {
  ScopedObjectProfile profile;
  testsupport::RecordingMessages messages;  // mutated pictures report that they do not decode
  std::mt19937 rng(4040);
  const int32_t extremes[] = {0, 1, -1, 3, 5, 63, 64, 100, -100, 40000, -40000, 1 << 24, -(1 << 24),
                              std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  auto value = [&]() -> int32_t {
    if (rng() % 3 == 0) return extremes[rng() % std::size(extremes)];
    return static_cast<int32_t>(rng() % 300) - 60;
  };

  // A pool of pictures: narrow and stock-sized, with and without alpha, a
  // GIF, and mutated copies of each.
  std::vector<std::unique_ptr<image_cache_entry>> pool;
  const int sizes[][3] = {{1, 1, 32}, {10, 24, 32}, {63, 24, 32}, {64, 24, 32}, {64, 24, 24}, {80, 3, 32}, {5, 40, 24}};
  for (auto& sz : sizes) {
    auto e = std::make_unique<image_cache_entry>();
    e->image_data = EncodedPicture(sz[0], sz[1], sz[2], rng);
    pool.push_back(std::move(e));
  }
  {
    auto e = std::make_unique<image_cache_entry>();
    e->gif_file = giftest::Encode(giftest::ThreeFrames(0));
    pool.push_back(std::move(e));
  }
  const size_t clean = pool.size();
  for (size_t i = 0; i < clean; ++i)
    for (int k = 0; k < 3; ++k) {
      auto e = std::make_unique<image_cache_entry>();
      e->image_data = pool[i]->image_data.empty() ? std::vector<uint8_t>{}
                                                  : testsupport::mutate(pool[i]->image_data, rng);
      e->gif_file = pool[i]->gif_file.empty() ? std::vector<uint8_t>{} : testsupport::mutate(pool[i]->gif_file, rng);
      pool.push_back(std::move(e));
    }

  const int w = 96, h = 64;
  QImage page(w, h, QImage::Format_BGR888);
  VectorCanvas canvas;
  canvas.Attach(page.scanLine(h - 1), w, h, -static_cast<int>(page.bytesPerLine()));
  CurrentCanvasScope scope(&canvas);
  const char* captions[] = {"", "OK", "  ", "A long caption, wider than any button here", "\r\n\x01", "\xC3\xA9t\xC3\xA9"};
  const int n = testsupport::fuzz_iterations(120);
  for (int i = 0; i < n; ++i) {
    button_object b(0, 1000);
    const uint8_t styles[] = {0, 1, 2, 9, 10, 11, 12, 13, 255};
    b.style = styles[rng() % std::size(styles)];
    b.x1 = value(), b.y1 = value(), b.x2 = value(), b.y2 = value();
    b.line_width = static_cast<int32_t>(rng() % 10) - 2;
    b.down_dx = value(), b.down_dy = value();
    b.fill_color = rng() % 4 == 0 ? NO_COLOR : uint32_t(rng());
    b.line_color = rng() % 4 == 0 ? NO_COLOR : uint32_t(rng());
    b.caption = captions[rng() % std::size(captions)];
    // Font heights and widths from none to absurd, either sign.
    const int32_t heights[] = {0, -1, 1, -16, 16, -2000, 5000, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max()};
    b.font.height = heights[rng() % std::size(heights)];
    b.font.width = rng() % 3 == 0 ? value() : 0;
    b.click.trigger = static_cast<int16_t>(static_cast<int>(rng() % 6) - 1);
    b.click.key_code = static_cast<int16_t>(rng());
    auto a = std::make_unique<event_action>();
    a->kind = static_cast<uint8_t>(rng() % 12);
    a->number = value();
    b.click.actions.push_back(std::move(a));
    for (auto& img : b.state_images) img = rng() % 5 == 0 ? nullptr : pool[rng() % pool.size()].get();
    // Huge sizes at high zoom are only slow: keep most draws modest.
    const double zooms[] = {1, 25, 50, 100, 200, 999};
    const double zoom = zooms[rng() % std::size(zooms)];
    const int off = static_cast<int>(rng() % 60) - 30;
    page.fill(Qt::white);
    {
      QPainter p(&page);
      b.draw(&p, off, off, zoom, 1, 0);
      b.draw(nullptr, off, off, zoom, 1, 0);
      for (int state = 0; state < 3; ++state) b.draw_face(&p, off, off, zoom, true, state);
      b.draw_image(&p, off, off, zoom, 0, int(rng() % 6) - 1);
      b.draw_image_sliced(&p, off, off, zoom, 0, int(rng() % 6) - 1);
      b.draw(&p, off, off, zoom, 0, 0);
      b.end_drag();
    }
    b.hit_test(static_cast<int>(rng() % w), static_cast<int>(rng() % h), off, off, zoom);
    SwfTimeline timeline;
    const int used = b.export_swf(value(), value(), timeline, SwfMovieTimes{0, 1.0, 200}, 1, 1);
    EXPECT_EQ(used, 1);
    EXPECT_LE(timeline.frame_count(), 201);
    for (auto& img : b.state_images) img = nullptr;  // the pool owns them

    // The entries themselves, drawn at any rectangle and time.
    image_cache_entry& e = *pool[rng() % pool.size()];
    {
      QPainter p(&page);
      e.draw(p, value() % 200, value() % 200, static_cast<int>(rng() % 300) - 20, static_cast<int>(rng() % 300) - 20);
      e.set_frame_at_time(rng());
      e.set_frame(value());
      e.next_frame();
      e.frame_duration();
    }
    image_object o(0, 1000);
    o.entry = &e;
    o.x1 = value(), o.y1 = value(), o.x2 = value(), o.y2 = value();
    {
      QPainter p(&page);
      o.draw(&p, off, off, zoom, 1, rng() % 2000);
      o.draw(&p, off, off, zoom, 0, 0);
    }
    o.entry = nullptr;
  }
}

}  // namespace
