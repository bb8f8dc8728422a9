// Speeds of text: drawing a paragraph into the view's picture (the face kept
// between repaints), and exporting it as embedded glyphs and static texts.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "items/text_objects.h"
#include "swf/swf_text.h"

namespace {

text_object* paragraph_text() {
  auto* t = new text_object(0, 1000);
  t->text =
      "Click the File menu, then choose Save As to keep a copy of the project under another name.\r"
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.";
  t->font.set_face("DejaVu Sans");
  t->font.height = -16;
  t->x1 = 10;
  t->y1 = 10;
  t->x2 = 400;
  t->y2 = 200;
  return t;
}

void BM_TextDraw(benchmark::State& state) {
  ObjectPtr t(paragraph_text());
  QImage img(420, 220, QImage::Format_BGR888);
  for (auto _ : state) {
    QPainter p(&img);
    t->draw(&p, 0, 0, 100, 1, 0);
  }
}
BENCHMARK(BM_TextDraw)->Unit(benchmark::kMicrosecond);

void BM_TextExportSwf(benchmark::State& state) {
  ObjectPtr t(paragraph_text());
  for (auto _ : state) {
    SwfTimeline timeline;
    benchmark::DoNotOptimize(t->export_swf(0, 0, timeline, SwfMovieTimes{}, 1, 0));
    ResetCharacterIds();
  }
}
BENCHMARK(BM_TextExportSwf)->Unit(benchmark::kMillisecond);

}  // namespace
