/*
 * Runs the frame comparison on pairs of synthetic buffers: hand-made pairs with exact expected
 * rectangles, then seeded random ones held to a property. A picture supplies each buffer, the
 * newer usually copied from the older and then altered, and a differ prepares the comparison state
 * for a screen area before anything is compared. Changes are made in buffer coordinates but read
 * back as half-open screen rectangles, so the area's origin, the row order and the scale lie
 * between input and expectation.
 */
#include "imaging/frame_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct picture {
  int width, height, bits, pitch;
  std::vector<uint8_t> bytes;
  picture(int w, int h, int b, int pad = 0) : width(w), height(h), bits(b) {
    pitch = w * std::max(1, b / 8) + pad;
    bytes.assign(static_cast<size_t>(pitch) * h, 0x5A);
  }
  uint8_t* at(int x, int y) { return bytes.data() + static_cast<size_t>(y) * pitch + x * (bits / 8); }
  // changes every byte of the pixel
  void touch(int x, int y) {
    // Inverting twice restores the old value, so a pixel touched a second time counts as unchanged
    // again: 0x5A becomes 0xA5, then 0x5A.
    for (int i = 0; i < bits / 8; ++i) at(x, y)[i] ^= 0xFF;
  }
  // Both corners are inclusive, unlike the reported rectangles: 10 to 19 changes ten columns, and
  // with the margin the right edge is reported as 21.
  void touch_block(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) touch(x, y);
  }
};

struct differ {
  frame_diff_state state;
  explicit differ(platform::Rect area, int use_gdi = 0, int scale = 0) {
    prepare_frame_compare(state, area);
    state.use_gdi = use_gdi;
    state.scale = scale;
  }
  // Only the newer picture's depth, size and pitch are passed on, so both pictures must share one
  // layout. The result is copied out of the state, which lets a test call this on a temporary
  // differ.
  std::vector<platform::Rect> run(const picture& now, const picture& before) {
    compare_frame_buffers(state, now.bytes.data(), before.bytes.data(), now.bits, now.width,
                          now.height, now.pitch);
    return {state.changed_rect, state.changed_rect + state.changed_count};
  }
};

using rects = std::vector<platform::Rect>;

struct golden_case {
  const char* name;
  int width, height, bits;
  platform::Rect area;
  int use_gdi, scale;
  std::vector<std::pair<int, int>> pixels;  // changed pixels (buffer coordinates)
  rects expected;
};

// A changed pixel x is reported as x - 2 up to, not including, x + 2, cut to the area. Columns 64
// apart stay in one rectangle, 65 apart split. With bottom-up rows, buffer row 400 of 480 is
// screen row 79, hence 77 to 81. Scale multiplies the margin as well: column 10 at scale 4 in an
// area starting at 100 gives 100 + 8 * 4 = 132 to 100 + 12 * 4 = 148.
TEST(FrameDiff, HandMadePairs) {
  const platform::Rect at0{0, 0, 300, 200};
  const std::vector<golden_case> cases = {
      {"no change", 300, 200, 32, at0, 0, 0, {}, {}},
      {"one pixel at origin (100,50)", 300, 200, 32, {100, 50, 400, 250}, 0, 0, {{10, 20}}, {{108, 68, 112, 72}}},
      {"columns 0 and 65 split at 32", 300, 200, 32, at0, 0, 0, {{0, 10}, {65, 10}},
       {{0, 8, 2, 12}, {63, 8, 67, 12}}},
      {"columns 0 and 64 stay one", 300, 200, 32, at0, 0, 0, {{0, 10}, {64, 10}}, {{0, 8, 66, 12}}},
      {"columns 0, 30, 200: first wide gap splits", 300, 200, 32, at0, 0, 0, {{0, 10}, {30, 10}, {200, 10}},
       {{0, 8, 32, 12}, {198, 8, 202, 12}}},
      {"one column, rows 0 and 100 split at row 50", 300, 200, 32, at0, 0, 0, {{5, 0}, {5, 100}},
       {{3, 0, 7, 2}, {3, 98, 7, 102}}},
      {"a single change far from the origin does not split", 300, 200, 32, at0, 0, 0, {{100, 150}},
       {{98, 148, 102, 152}}},
      {"bottom-up row 0 of 480 rows is screen row 479", 64, 480, 32, {0, 0, 64, 480}, 1, 0, {{10, 0}},
       {{8, 477, 12, 480}}},
      {"bottom-up rows split and mirrored", 64, 480, 32, {0, 0, 64, 480}, 1, 0, {{10, 0}, {10, 400}},
       {{8, 477, 12, 480}, {8, 77, 12, 81}}},
      {"scale 4: reduced column 10", 100, 50, 32, {100, 50, 500, 250}, 0, 4, {{10, 20}},
       {{132, 122, 148, 138}}},
      {"scale 2 clamps to the area", 100, 50, 32, {100, 50, 300, 150}, 0, 2, {{0, 49}},
       {{100, 144, 104, 150}}},
      {"left edge clamps to the capture left", 300, 200, 32, {100, 50, 400, 250}, 0, 0, {{0, 20}},
       {{100, 68, 102, 72}}},
      {"bottom-right corner stays inside", 300, 200, 32, at0, 0, 0, {{299, 199}}, {{297, 197, 300, 200}}},
      {"8-bit", 300, 200, 8, at0, 0, 0, {{7, 9}}, {{5, 7, 9, 11}}},
      {"16-bit", 300, 200, 16, at0, 0, 0, {{7, 9}}, {{5, 7, 9, 11}}},
      {"24-bit", 300, 200, 24, at0, 0, 0, {{7, 9}}, {{5, 7, 9, 11}}},
      {"unknown depth compares nothing", 300, 200, 15, at0, 0, 0, {{7, 9}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture before(c.width, c.height, c.bits == 15 ? 16 : c.bits);
    picture now = before;
    for (auto [x, y] : c.pixels) now.touch(x, y);
    // The 15-bit case is built and touched as 16-bit, because 15 / 8 would give one byte per
    // pixel. Relabelling comes last, so the buffers really differ and only the depth makes the
    // comparison report nothing.
    now.bits = before.bits = c.bits;
    differ d(c.area, c.use_gdi, c.scale);
    EXPECT_EQ(d.run(now, before), c.expected);
  }
}

TEST(FrameDiff, BlocksAndFullChange) {
  const platform::Rect area{0, 0, 320, 240};
  picture before(320, 240, 32);
  {
    picture now = before;
    now.touch_block(10, 10, 19, 19);
    now.touch_block(200, 150, 209, 159);
    EXPECT_EQ(differ(area).run(now, before), (rects{{8, 8, 21, 21}, {198, 148, 211, 161}}));
  }
  {
    // columns overlap, rows far apart: the rows split, each side re-bounded
    picture now = before;
    now.touch_block(10, 0, 20, 5);
    // Columns 10 to 20 and 15 to 25 leave no gap, but rows 5 and 100 do. Without bounding each
    // side again, both rectangles would span columns 8 to 27.
    now.touch_block(15, 100, 25, 105);
    EXPECT_EQ(differ(area).run(now, before), (rects{{8, 0, 22, 7}, {13, 98, 27, 107}}));
  }
  {
    picture now = before;
    now.touch_block(0, 0, 319, 239);
    EXPECT_EQ(differ({40, 30, 360, 270}).run(now, before), (rects{{40, 30, 360, 270}}));
  }
}

TEST(FrameDiff, EveryByteOfAPixelCounts) {
  for (int bits : {16, 24, 32}) {
    for (int byte = 0; byte < bits / 8; ++byte) {
      SCOPED_TRACE(testing::Message() << bits << " bits, byte " << byte);
      picture before(40, 30, bits);
      picture now = before;
      // One flipped bit is the smallest possible difference, so skipping or masking even part of a
      // byte would lose the rectangle.
      now.at(20, 10)[byte] ^= 1;  // for 32 bits byte 3 is the filler/alpha byte
      EXPECT_EQ(differ({0, 0, 40, 30}).run(now, before), (rects{{18, 8, 22, 12}}));
    }
  }
}

TEST(FrameDiff, PitchIsRoundedToThePixelSize) {
  // rows laid out every 2*w (16-bit) and 4*w (32-bit) bytes; an odd pitch
  // given by the caller is rounded down to that
  for (int bits : {16, 32}) {
    picture before(50, 40, bits);
    picture now = before;
    now.touch(30, 25);
    differ d({0, 0, 50, 40});
    // Called directly because run would pass the picture's own pitch. At 16 bits a row takes 100
    // bytes and 101 is passed; used as given, that would read row 25 from 25 bytes too far on.
    compare_frame_buffers(d.state, now.bytes.data(), before.bytes.data(), bits, 50, 40,
                          now.pitch + 1);
    ASSERT_EQ(d.state.changed_count, 1) << bits;
    EXPECT_EQ(d.state.changed_rect[0], (platform::Rect{28, 23, 32, 27})) << bits;
  }
}

TEST(FrameDiff, SplitGapBelowOneNeverInverts) {
  // adjacent changed columns with a gap of 0: each side keeps its own pixels
  picture before(100, 20, 32);
  picture now = before;
  now.touch(5, 5);
  now.touch(6, 5);
  differ d({0, 0, 100, 20});
  d.state.split_gap = 0;
  for (const auto& r : d.run(now, before)) {
    EXPECT_LT(r.left, r.right);
    EXPECT_LT(r.top, r.bottom);
  }
}

// Painting the reported rectangles of the new picture over the old one must
// give the new picture; rectangles are never empty and stay inside the area.
TEST(FrameDiff, PaintingTheRectanglesReproducesTheNewPicture) {
  std::mt19937 rng(20261217);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 1500; ++iter) {
    const int bits = std::array{8, 16, 24, 32}[pick(0, 3)];
    const int w = pick(1, 260), h = pick(1, 200);
    // Only 24-bit and 8-bit rows get padding. A 16-bit row of 10 pixels with one spare byte would
    // have pitch 21, which the comparison rounds down to 20, so its rows would no longer line up.
    picture before(w, h, bits, pick(0, 7) * (bits == 24 ? 1 : 0) + (bits == 8 ? pick(0, 3) : 0));
    for (auto& b : before.bytes) b = static_cast<uint8_t>(rng());
    picture now = before;
    const int changes = pick(0, 4);
    // Blocks may overlap, a later XOR may undo an earlier one and pixels are skipped at random, so
    // the number of blocks does not tell whether anything changed.
    for (int i = 0; i < changes; ++i) {
      const int x0 = pick(0, w - 1), y0 = pick(0, h - 1);
      const int x1 = std::min(w - 1, x0 + pick(0, 30)), y1 = std::min(h - 1, y0 + pick(0, 30));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (pick(0, 3)) now.at(x, y)[pick(0, bits / 8 - 1)] ^= static_cast<uint8_t>(pick(1, 255));
    }
    const int use_gdi = pick(0, 1);
    const platform::Rect area{pick(0, 500), pick(0, 500), 0, 0};
    platform::Rect full{area.left, area.top, area.left + w, area.top + h};
    differ d(full, use_gdi);
    d.state.split_gap = pick(0, 1) ? 64 : pick(1, 80);
    const rects found = d.run(now, before);
    SCOPED_TRACE(testing::Message() << "iteration " << iter << " bits " << bits << " " << w << "x" << h);
    ASSERT_LE(found.size(), 2u);
    picture painted = before;
    for (const auto& r : found) {
      // These assertions end the test before the copy below, which would run outside the buffers
      // on a bad rectangle.
      ASSERT_LT(r.left, r.right);
      ASSERT_LT(r.top, r.bottom);
      ASSERT_GE(r.left, full.left);
      ASSERT_GE(r.top, full.top);
      ASSERT_LE(r.right, full.right);
      ASSERT_LE(r.bottom, full.bottom);
      for (int sy = r.top; sy < r.bottom; ++sy) {
        // Turns a screen row back into a buffer row: bottom-up with h = 200 and top = 50, screen
        // row 50 is buffer row 199.
        const int row = use_gdi ? h - 1 - (sy - full.top) : sy - full.top;
        const int bpp = bits / 8;
        std::memcpy(painted.at(r.left - full.left, row), now.at(r.left - full.left, row),
                    static_cast<size_t>(r.right - r.left) * bpp);
      }
    }
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(painted.at(0, y), now.at(0, y), static_cast<size_t>(w) * bits / 8), 0) << "row " << y;
    // Padding was copied along and not altered afterwards, so comparing all bytes amounts to
    // comparing pixels: there is no rectangle exactly when no pixel differs.
    EXPECT_EQ(found.empty(), before.bytes == now.bytes);
  }
}

// Comparing only areas that hold every change (overlapping, reaching out of
// the buffers, with areas where nothing changed) finds what comparing
// everything finds.
TEST(FrameDiff, AreasHoldingEveryChangeFindWhatTheWholeFinds) {
  std::mt19937 rng(1217);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 800; ++iter) {
    const int bits = std::array{8, 16, 24, 32}[pick(0, 3)];
    const int w = pick(1, 300), h = pick(1, 120);
    picture before(w, h, bits);
    for (auto& b : before.bytes) b = static_cast<uint8_t>(rng());
    picture now = before;
    std::vector<platform::Rect> areas;
    for (int i = pick(1, 4); i > 0; --i) {
      const int x0 = pick(0, w - 1), y0 = pick(0, h - 1);
      const int x1 = std::min(w - 1, x0 + pick(0, 40)), y1 = std::min(h - 1, y0 + pick(0, 20));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (pick(0, 2)) now.at(x, y)[pick(0, bits / 8 - 1)] ^= static_cast<uint8_t>(pick(1, 255));
      // Areas are in buffer coordinates, so the origin 7, 9 is not added. Right and bottom are
      // exclusive, and the random margin may push an edge below zero or past the buffer.
      areas.push_back({x0 - pick(0, 20), y0 - pick(0, 3), x1 + 1 + pick(0, 20), y1 + 1 + pick(0, 3)});
      // This extra area is unrelated to the changes and may be empty or inverted, such as left 50
      // and right 20; it must not alter the result.
      if (pick(0, 1)) areas.push_back({pick(0, w), pick(0, h), pick(0, w + 10), pick(0, h + 10)});
    }
    const int use_gdi = pick(0, 1);
    const platform::Rect full{7, 9, 7 + w, 9 + h};
    differ whole(full, use_gdi), part(full, use_gdi);
    const rects expected = whole.run(now, before);
    compare_frame_buffers_in(part.state, now.bytes.data(), before.bytes.data(), bits, w, h, now.pitch, areas.data(),
                             static_cast<int>(areas.size()));
    const rects found(part.state.changed_rect, part.state.changed_rect + part.state.changed_count);
    ASSERT_EQ(found, expected) << "iteration " << iter << " bits " << bits << " " << w << "x" << h;
  }
}

// At scale 2 or 4 each changed reduced pixel stands for a block of the full
// area, which the reported rectangles must cover.
TEST(FrameDiff, ScaledRectanglesCoverTheirBlocks) {
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iter = 0; iter < 300; ++iter) {
    const int scale = pick(0, 1) ? 2 : 4;
    const int w = pick(1, 120), h = pick(1, 90);
    const platform::Rect area{pick(0, 300), pick(0, 300), 0, 0};
    // Up to scale - 1 leftover pixels at the right and bottom belong to no reduced pixel: 10
    // columns at scale 4 fill 40 of an area up to 43 wide.
    const platform::Rect full{area.left, area.top, area.left + w * scale + pick(0, scale - 1),
                              area.top + h * scale + pick(0, scale - 1)};
    picture before(w, h, 32), now(w, h, 32);
    std::vector<std::pair<int, int>> changed;
    for (int i = pick(1, 5); i > 0; --i) {
      int x = pick(0, w - 1), y = pick(0, h - 1);
      // Assigning instead of flipping keeps a pixel changed when it is picked twice, so every
      // entry in changed is a real difference.
      now.at(x, y)[0] = 0;  // before holds 0x5A everywhere
      changed.push_back({x, y});
    }
    differ d(full, 0, scale);
    const rects found = d.run(now, before);
    ASSERT_FALSE(found.empty());
    for (auto [x, y] : changed) {
      const int bx0 = full.left + x * scale, by0 = full.top + y * scale;
      // One rectangle alone must hold the whole block; two that share it do not count.
      bool covered = std::any_of(found.begin(), found.end(), [&](const platform::Rect& r) {
        return r.left <= bx0 && r.top <= by0 && r.right >= std::min(bx0 + scale, full.right) &&
               r.bottom >= std::min(by0 + scale, full.bottom);
      });
      EXPECT_TRUE(covered) << "iteration " << iter << " pixel " << x << "," << y;
    }
    for (const auto& r : found) {
      EXPECT_GE(r.left, full.left);
      EXPECT_LE(r.right, full.right);
      EXPECT_GE(r.top, full.top);
      EXPECT_LE(r.bottom, full.bottom);
    }
  }
}

}  // namespace
