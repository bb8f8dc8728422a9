// Hostile texts and fonts through the layout, the embedded SWF font and the
// text object's export: random bytes (carriage returns, line feeds, spaces,
// broken UTF-8), stored font heights at their extremes, any alignment. The
// movie is written to memory; nothing may crash or read out of bounds.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "items/text_layout.h"
#include "items/text_objects.h"
#include "items_test_support.h"
#include "swf/swf_text.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string RandomText(std::mt19937& rng) {
  static const char pieces[][5] = {"a", "W", " ", " ", "\r", "\n", "\t", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                   "\xC3", "\x80", "\xFF", "\xE6\x97", "xyz"};
  std::string s;
  const int n = std::uniform_int_distribution<int>(0, 300)(rng);
  for (int i = 0; i < n; ++i) s += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)];
  return s;
}

TEST(TextFuzz, RandomTextsLayOutDrawAndExport) {
  ScopedObjectProfile profile;
  std::mt19937 rng(1234);
  const int heights[] = {-16, -1, 0, 1, 12, -2000, 5000, INT32_MIN, INT32_MAX, -40};
  QImage img(120, 80, QImage::Format_BGR888);
  const int rounds = testsupport::fuzz_iterations(40);
  for (int i = 0; i < rounds; ++i) {
    text_object t(0, 1000);
    t.text = RandomText(rng);
    t.font.set_face(i % 3 ? "DejaVu Sans" : "Liberation Serif");
    t.font.height = heights[i % std::size(heights)];
    t.font.width = i % 5 == 0 ? INT32_MIN : 0;
    t.alignment = static_cast<uint8_t>(i % 5);
    t.x1 = std::uniform_int_distribution<int>(-50, 100)(rng);
    t.y1 = std::uniform_int_distribution<int>(-50, 100)(rng);
    t.x2 = std::uniform_int_distribution<int>(-50, 200)(rng);
    t.y2 = std::uniform_int_distribution<int>(-50, 200)(rng);
    if (i % 7 == 3) {  // coordinates from a corrupt file
      t.x1 = INT32_MIN;
      t.y2 = INT32_MAX;
    }
    img.fill(Qt::white);
    {
      QPainter p(&img);
      t.draw(&p, 3, -2, i % 2 ? 100 : 375, 1, 0);
    }
    SwfTimeline timeline;
    const int used = t.export_swf(0, 0, timeline, SwfMovieTimes{0, 1.0, 50}, 1, 0);
    EXPECT_GE(used, 1);
    SwfStream out;
    for (int f = 0; f < timeline.frame_count(); ++f)
      for (const auto& tag : timeline.GetFrame(f).tags()) tag->Write(out);
    ResetCharacterIds();
  }
}

}  // namespace
