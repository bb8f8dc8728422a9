// Two threads render one style in two colours at once: the style is cut
// once, the tint is each render's own, and each picture has its colours.
#include <gtest/gtest.h>

#include <thread>

#include "items/note_style.h"
#include "test_support.h"

TEST(NoteStyleThreads, TwoThreadsRenderOneStyleInTwoColours) {
  NoteStyle style((testsupport::source_dir() / "data" / "dims").string(), "rounded.dim");
  ASSERT_TRUE(style.Load()) << style.error();
  const platform::Rect note{0, 0, 200, 120};
  const platform::Rect body = style.GetBodyRect(note, 0, 0);
  const int cx = body.left + 100, cy = body.top + 60;
  QRgb centre[2] = {0, 0};
  bool same[2] = {true, true};
  auto work = [&](int k) {
    const uint32_t light = k == 0 ? 0x000000FF : 0x00FF0000;  // red, blue
    QImage first;
    for (int i = 0; i < 20; ++i) {
      const QImage p = style.Render(note, i % 4, i % 2, 10 * i, 0, light);
      if (i == 0) first = p;
      if (i == 0 && !p.isNull()) centre[k] = p.pixel(cx, cy);
    }
    same[k] = first == style.Render(note, 0, 0, 0, 0, light);
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  ASSERT_TRUE(style.HasSkin()) << style.SkinError();
  EXPECT_EQ(qRed(centre[0]), 255);
  EXPECT_EQ(qBlue(centre[0]), 0);
  EXPECT_EQ(qBlue(centre[1]), 255);
  EXPECT_EQ(qRed(centre[1]), 0);
  EXPECT_TRUE(same[0]);
  EXPECT_TRUE(same[1]);
}
