// Random outlines that cross, touch and double back on themselves, with
// repeated points and corners from next to each other to far off the
// canvas, turned into sorted paths, stroked and rendered. Each run happens
// in a child process that must end within an alarm: a sweep that never
// finishes fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "imaging/vector_canvas.h"
#include "test_support.h"

namespace {

void DrawRandomOutlines(int count) {
  std::mt19937 rng(4242);
  const int w = 48, h = 40, stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> bits(size_t(stride) * h);
  VectorCanvas canvas;
  canvas.Attach(bits.data(), w, h, stride);
  const int far[] = {-1000000000, -70000, 70000, 1000000000};
  for (int i = 0; i < count; ++i) {
    const int n = 3 + int(rng() % 12);
    const int spread = rng() % 4 == 0 ? 2 : 60;
    std::vector<CanvasPoint> pts;
    for (int k = 0; k < n; ++k) {
      CanvasPoint p{int(rng() % spread) - 6, int(rng() % spread) - 6};
      if (rng() % 9 == 0) p.x = far[rng() % 4];
      if (!pts.empty() && rng() % 5 == 0) p = pts.back();         // a repeated point
      if (!pts.empty() && rng() % 6 == 0) p.x = pts.back().x;     // an upright edge
      pts.push_back(p);
    }
    pts.push_back(pts.front());
    ArtVpath* path = canvas.polyline_vpath(pts.data(), int(pts.size()));
    ArtSVP* fill = canvas.svp_from_vpath(path);
    ArtSVP* outline = canvas.stroke_vpath(path, 1 + rng() % 4);
    canvas.render_svp(fill, 0xFF000080);
    canvas.render_svp(outline, 0x0000FFFF);
    canvas.hit_test(fill, rng() % w, rng() % h);
    canvas.free_svp(fill);
    canvas.free_svp(outline);
    canvas.free(path);
  }
  canvas.Detach();
}

TEST(VectorCanvasFuzz, SelfCrossingOutlinesAlwaysFinish) {
  const int count = testsupport::fuzz_iterations(3000);
  EXPECT_EXIT(
      {
        alarm(120);  // a sweep that never finishes ends the child with SIGALRM
        DrawRandomOutlines(count);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
