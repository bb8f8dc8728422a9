// A colourful note of 400 x 300 with three lines of rich text rendered anew
// (skin, tint, text) as the view does after every change; the goal is under
// 5 ms on one core.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstring>

#include "items/text_objects.h"
#include "items/note_style.h"

namespace {

void BM_ColourfulNoteRender(benchmark::State& state) {
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_items";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
  note_style_library().LoadFolder(ORV_SOURCE_DIR "/data/dims");
  colorful_note_object note(0, 1000);
  note.style_name = "rounded.dim";
  note.find_style();
  note.x1 = 10, note.y1 = 10, note.x2 = 410, note.y2 = 310;
  note.fill_color = 0xC0E0FFFF;
  note.line_color = 0x20400FFu;
  const char* rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red200\\green0\\blue0;}\\pard\\f0\\fs20 "
      "The first line with \\b bold\\b0  words\\par \\i The second\\i0  line, in italics\\par "
      "\\cf1 The third line, in red\\cf0\\par}";
  note.rich_text.assign(rtf, rtf + std::strlen(rtf));
  if (!note.style) state.SkipWithError("the shipped styles are missing");
  for (auto _ : state) {
    note.render();
    benchmark::DoNotOptimize(note.bitmap.constBits());
  }
}
BENCHMARK(BM_ColourfulNoteRender)->Unit(benchmark::kMillisecond);

}  // namespace
