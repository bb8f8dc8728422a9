// The rectangle's half-open edges, and its conversions to Qt's rectangle,
// whose right and bottom are inclusive.
#include <gtest/gtest.h>

#include <climits>

#include "platform/qrect_convert.h"
#include "platform/rect.h"

namespace {

using platform::Rect;

TEST(Rect, EdgesAreHalfOpenAndSwappedCornersHoldNothing) {
  const Rect r{10, 20, 30, 25};
  EXPECT_EQ(r.width(), 20);
  EXPECT_EQ(r.height(), 5);
  EXPECT_TRUE(r.contains(10, 20));
  EXPECT_FALSE(r.contains(30, 20));  // the right edge is outside
  EXPECT_FALSE(r.contains(10, 25));  // and so is the bottom
  EXPECT_TRUE(r.contains(Rect{10, 20, 30, 25}));
  EXPECT_FALSE(r.contains(Rect{10, 20, 31, 25}));

  EXPECT_TRUE((Rect{30, 25, 10, 20}).empty());
  EXPECT_FALSE((Rect{30, 25, 10, 20}).normalized().empty());
  EXPECT_EQ((Rect{30, 20, 10, 25}).normalized(), r);
  EXPECT_TRUE((Rect{5, 5, 5, 9}).empty());

  // Rectangles that only touch share no pixel.
  EXPECT_TRUE(r.intersected(Rect{30, 20, 40, 25}).empty());
  EXPECT_EQ(r.intersected(Rect{0, 22, 15, 40}), (Rect{10, 22, 15, 25}));
  EXPECT_EQ(r.united(Rect{0, 22, 15, 40}), (Rect{0, 20, 30, 40}));
  Rect moved = r;
  moved.offset(-10, 5);
  EXPECT_EQ(moved, (Rect{0, 25, 20, 30}));
}

TEST(Rect, QRectConversionsKeepTheirPixels) {
  // The same pixels: QRect's right() is the last column inside.
  const QRect q = platform::to_qrect(Rect{2, 3, 12, 8});
  EXPECT_EQ(q, QRect(2, 3, 10, 5));
  EXPECT_EQ(q.right(), 11);
  EXPECT_EQ(q.bottom(), 7);
  EXPECT_EQ(platform::from_qrect(q), (Rect{2, 3, 12, 8}));
  EXPECT_EQ(platform::from_qrect(QRect()), (Rect{0, 0, 0, 0}));

  // Outlines: normalised and a pixel smaller, never below a point.
  struct Case { Rect in; QRect want; };
  const Case outlines[] = {
      {{2, 3, 12, 8}, QRect(2, 3, 9, 4)},
      {{12, 8, 2, 3}, QRect(2, 3, 9, 4)},
      {{5, 5, 5, 5}, QRect(5, 5, 0, 0)},
      {{5, 5, 6, 6}, QRect(5, 5, 0, 0)},
  };
  for (const Case& c : outlines) EXPECT_EQ(platform::to_outline_qrect(c.in), c.want) << c.in.left;

  // Clips: swapped corners clip everything, far-apart ones do not overflow.
  const Case clips[] = {
      {{2, 3, 12, 8}, QRect(2, 3, 10, 5)},
      {{12, 8, 2, 3}, QRect(12, 8, 0, 0)},
      {{INT_MIN, 0, INT_MAX, 1}, QRect(INT_MIN, 0, INT_MAX, 1)},
  };
  for (const Case& c : clips) EXPECT_EQ(platform::to_clip_qrect(c.in), c.want) << c.in.left;
}

}  // namespace
