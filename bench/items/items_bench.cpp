// Speeds that matter while editing: saving and loading the object section of
// a busy project, and rendering anti-aliased shapes into the view's picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "imaging/vector_canvas.h"
#include "items/button_object.h"
#include "items/object_factory.h"
#include "items/object_store.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"

namespace {

// Builds the input for BM_StoreLoad by saving a store of n objects, whose types cycle through 13
// consecutive numbers from OBJ_RECT.
std::vector<uint8_t> busy_section(int n) {
  object_store store;
  for (int i = 0; i < n; ++i) {
    ObjectPtr o = make_object(OBJ_RECT + i % 13);
    o->x1 = i;
    store.add_object(std::move(o));
  }
  auto w = platform::Archive::writer();
  // The same serialize call saves or loads depending on the archive: a writer here, a reader in
  // BM_StoreLoad.
  store.serialize(w);
  return w.take_written();
}

void BM_StoreSave(benchmark::State& state) {
  object_store store;
  for (int i = 0; i < state.range(0); ++i) store.add_object(make_object(OBJ_RECT + i % 13));
  for (auto _ : state) {
    // A new writer for each pass, so the output starts empty and does not grow from one iteration
    // to the next.
    auto w = platform::Archive::writer();
    store.serialize(w);
    benchmark::DoNotOptimize(w.written().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreSave)->Arg(1000);

void BM_StoreLoad(benchmark::State& state) {
  const std::vector<uint8_t> bytes = busy_section(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new store for each pass keeps loaded objects from piling up; destroying it falls within
    // the measured time.
    object_store store;
    auto ar = platform::Archive::reader(bytes);
    store.serialize(ar);
    benchmark::DoNotOptimize(store.objects().size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StoreLoad)->Arg(1000);

void BM_CanvasTranslucentEllipse(benchmark::State& state) {
  const int w = 1280, h = 1024;
  // Three bytes a pixel and no row padding, so the pitch passed to Attach is 1280 * 3 = 3840.
  std::vector<uint8_t> bits(static_cast<size_t>(w) * 3 * h);
  VectorCanvas c;
  c.Attach(bits.data(), w, h, w * 3);
  for (auto _ : state) {
    // Both the fill and the outline are made from this path, so it is freed last, through the
    // canvas like the two shapes.
    ArtVpath* v = c.ellipse_vpath(640, 512, 400, 300, 0.6);
    ArtSVP* fill = c.svp_from_vpath(v);
    ArtSVP* line = c.stroke_vpath(v, 3);
    c.render_svp(fill, 0xFF000080);
    c.render_svp(line, 0x000000FF);
    c.free_svp(fill);
    c.free_svp(line);
    c.free(v);
  }
}
BENCHMARK(BM_CanvasTranslucentEllipse);

// A view repaint with 30 shapes (rectangles, rounded rectangles, lines with
// arrows, ellipses) over a 1280 x 1024 picture: with the cached paths
// (argument 0) and with every path built again by a zoom change (1).
void BM_ShapesRepaint(benchmark::State& state) {
  const int w = 1280, h = 1024;
  std::vector<uint8_t> bits(static_cast<size_t>(w) * 3 * h);
  VectorCanvas c;
  c.Attach(bits.data(), w, h, w * 3);
  // draw is given no canvas below, so the scope has to last as long as the drawing loop.
  CurrentCanvasScope scope(&c);
  std::vector<ObjectPtr> shapes;
  for (int i = 0; i < 30; ++i) {
    ObjectPtr o = make_object(i % 3 == 0 ? OBJ_RECT : i % 3 == 1 ? OBJ_LINE : OBJ_ELLIPSE);
    // Keeps all shapes inside the picture: the last one, i = 29, spans 1035 to 1235 across and 610
    // to 730 down.
    o->x1 = 20 + i * 35, o->y1 = 30 + i * 20, o->x2 = o->x1 + 200, o->y2 = o->y1 + 120;
    o->fill_color = 0x3366FF80;
    o->line_width = 1 + i % 4;
    if (auto* r = dynamic_cast<rect_object*>(o.get())) r->corner_kind = i % 2;
    if (auto* l = dynamic_cast<line_object*>(o.get())) l->line_type = i % 3;
    shapes.push_back(std::move(o));
  }
  const bool rebuild = state.range(0) != 0;
  int frame = 0;
  for (auto _ : state) {
    // With argument 1 the zoom alternates 99, 100, 99, so it differs from the previous pass each
    // time. With argument 0 the counter is not touched and the zoom stays 100.
    const double zoom = rebuild && (++frame & 1) ? 99 : 100;
    for (auto& o : shapes) o->draw(nullptr, 0, 0, zoom, 1, 0);
    benchmark::DoNotOptimize(bits.data());
  }
  // Counts shapes, not repaints: 30 items for each iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_ShapesRepaint)->Arg(0)->Arg(1);

}  // namespace
