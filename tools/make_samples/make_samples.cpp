// Makes the sample projects of the Help menu into <program folder>/samples:
// GameMine (a game board uncovered click by click), record (a window being
// typed into, with a narration), Mask (a highlighted area) and Alpha
// (see-through shapes over a picture). Everything in them is drawn here.
//   make_samples <program folder>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"

namespace fs = std::filesystem;

namespace {

using Painter = std::function<uint32_t(int x, int y, int frame)>;  // 0xRRGGBB

// Movie time in milliseconds at which each sample begins; frames and objects are stamped as this
// plus an offset, and Begin uses the same base for start_ms and end_ms.
constexpr uint32_t kStart = 1000;

// A full picture of the frame; the first frame is the whole screen and
// every later frame the box around what changed since the one before.
struct Recorder {
  vistrel& movie;
  int w, h;
  // Previous full picture, row by row, w * h entries. Being empty is what makes add keep the whole
  // screen for its first frame.
  std::vector<uint32_t> last;

  // Only the painter sees n and only the stored frame sees time. Each picture is compared with
  // that of the previous call, so calls must come in playing order.
  void add(int n, uint32_t time, const Painter& paint) {
    std::vector<uint32_t> now(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) now[static_cast<size_t>(y) * w + x] = paint(x, y, n);
    int left = 0, top = 0, right = w, bottom = h;
    if (!last.empty()) {
      // The box starts inside out so that the first differing pixel sets all four sides. One
      // change at (5, 7) gives 5, 7, 6, 8, with right and bottom exclusive.
      left = w, top = h, right = 0, bottom = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (now[static_cast<size_t>(y) * w + x] != last[static_cast<size_t>(y) * w + x]) {
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1),
            bottom = std::max(bottom, y + 1);
          }
      // Still inside out means nothing changed, so no frame is stored. In Alpha the brightness
      // reaches its cap of 80 at n = 8, so n = 9 ends here.
      if (right <= left) {
        last = std::move(now);
        return;
      }
    }
    Owned<ImageSurface> s(surface_create(right - left, bottom - top, 32, 0xFF0000, 0x00FF00, 0x0000FF));
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t c = now[static_cast<size_t>(y) * w + x];
        // Surface rows and columns count from the box's corner, while the picture is indexed by
        // screen position.
        uint8_t* px = s->row(y - top) + (x - left) * 4;
        px[0] = c & 0xFF, px[1] = (c >> 8) & 0xFF, px[2] = (c >> 16) & 0xFF, px[3] = 0;
      }
    uint32_t length = 0;
    EncodedFrame* encoded = lossless_encode(s.get(), &length, kMethodZlib9);
    auto frame = std::make_unique<rect_item>();
    frame->time_ms = time;
    // The box stays in screen coordinates, which place the cropped image on the canvas.
    frame->rects[0] = {left, top, right, bottom};
    frame->entry_kind[0] = ENTRY_ENCODED;
    frame->set_image(0, encoded, length);
    frame->count = 1;
    // The temporary lock object lives until the end of this statement, so it covers the whole
    // append.
    FrameLock(&movie.frame_lists)->frames.push_back(std::move(frame));
    last = std::move(now);
  }
};

void Begin(vistrel& m, const std::string& name, int w, int h, uint32_t length) {
  m.init();
  // All three rectangles are equal, so painter, frame and object coordinates share one origin.
  m.canvas_rect = m.screen_rect = m.capture_rect = {0, 0, w, h};
  m.start_ms = kStart;
  m.end_ms = kStart + length;
  m.control_bar_kind = 2;
  m.track.show_pointer = 0;
  m.author = "Orvanto";
  m.description = "Sample project: " + name;
  m.name = name;
  m.extension = ".zqe";
}

bool Save(vistrel& m, const fs::path& folder) {
  fs::create_directories(folder);
  m.folder = folder.string();
  if (m.save() != 1) {
    std::fprintf(stderr, "make_samples: %s not written\n", m.project_path().c_str());
    return false;
  }
  return true;
}

// A window of the desktop: title bar, frame and client colour.
uint32_t Desktop(int x, int y, int w, int h) {
  if (x < 16 || y < 16 || x >= w - 16 || y >= h - 16) return 0x3A6EA5;
  // The title bar's green rises from left to right. The added part stays below 96, and 0x24 + 95
  // fits in a byte, so it can't carry into red.
  if (y < 36) return 0x0A246A + ((x * 96 / w) << 8);
  return 0xECE9D8;
}

void WriteWav(const fs::path& file, int ms) {
  // 1500 ms gives 16537 samples after rounding down, and 33074 bytes. The product rate * ms is
  // 32-bit, which limits ms to about 389 seconds.
  const uint32_t rate = 11025, samples = rate * ms / 1000, bytes = samples * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2),
      u16(2), u16(16), out.write("data", 4), u32(bytes);
  for (uint32_t i = 0; i < samples; ++i) {
    // A soft chime: two tones that fade.
    const double t = static_cast<double>(i) / rate, fade = std::exp(-3.0 * t);
    // The two sines together reach at most 12000, within 16 bits. Going through int16_t keeps the
    // bit pattern of negative samples.
    u16(static_cast<uint16_t>(static_cast<int16_t>(6000 * fade * (std::sin(2 * M_PI * 523 * t) + std::sin(2 * M_PI * 784 * t)))));
  }
}

bool GameMine(const fs::path& root) {
  const int w = 320, h = 240, cells = 8, size = 20, ox = 80, oy = 50;
  vistrel m;
  Begin(m, "GameMine", w, h, 6000);
  Recorder r{m, w, h, {}};
  const auto paint = [&](int x, int y, int n) -> uint32_t {
    const int cx = (x - ox) / size, cy = (y - oy) / size;
    // Division rounds towards zero, so points just left of or above the board would also get cell
    // 0; the tests against ox and oy keep them out.
    if (x < ox || y < oy || cx >= cells || cy >= cells) return Desktop(x, y, w, h);
    const bool edge = (x - ox) % size == 0 || (y - oy) % size == 0;
    if (edge) return 0x808080;
    // 37 is odd, so multiplying modulo 64 gives each of the 64 cells its own number in a scattered
    // order. Cell 2 gets 74 % 64 = 10 and opens at n = 4, when 10 < 12; by n = 19, 57 cells are
    // open.
    const int index = cy * cells + cx, uncovered = (index * 37) % 64;
    if (uncovered < n * 3) return (cx + cy) % 5 == 0 ? 0xC02020 : 0xFFFFFF;
    return 0xC0C0C0;
  };
  for (int n = 0; n < 20; ++n) r.add(n, kStart + 300 * n, paint);
  return Save(m, root / "GameMine");
}

bool Record(const fs::path& root) {
  const int w = 320, h = 240;
  vistrel m;
  Begin(m, "record", w, h, 5000);
  Recorder r{m, w, h, {}};
  const auto paint = [&](int x, int y, int n) -> uint32_t {
    const uint32_t back = Desktop(x, y, w, h);
    if (back != 0xECE9D8) return back;
    // Lines of "text" growing as they are typed.
    const int line = (y - 48) / 14, in_line = (y - 48) % 14;
    if (y < 48 || in_line > 8 || line > 8) return back;
    const int typed = std::max(0, n * 24 - line * 160);
    return x - 28 < std::min(typed, 260) && (x / 6) % 4 != 3 ? 0x202020 : back;
  };
  for (int n = 0; n < 25; ++n) r.add(n, kStart + 200 * n, paint);
  WriteWav(root / "record" / "record.wav", 1500);
  // The sound spans 1500 ms, the length of the file just written.
  auto* sound = new sound_object(kStart + 500, kStart + 2000);
  sound->wav_name = "record.wav";
  m.objects.add_object(ObjectPtr(sound));
  return Save(m, root / "record");
}

bool Mask(const fs::path& root) {
  const int w = 320, h = 240;
  vistrel m;
  Begin(m, "Mask", w, h, 4000);
  Recorder r{m, w, h, {}};
  const auto paint = [&](int x, int y, int n) -> uint32_t {
    const uint32_t back = Desktop(x, y, w, h);
    if (back != 0xECE9D8) return back;
    // A form with fields; the third one is being filled in.
    const int row = (y - 52) / 30;
    if (y >= 52 && row < 5 && (y - 52) % 30 < 18 && x >= 120 && x < 280)
      return row == 2 && x < 124 + n * 12 ? 0x304080 : 0xFFFFFF;
    return back;
  };
  for (int n = 0; n < 12; ++n) r.add(n, kStart + 300 * n, paint);
  auto* frame = new rect_object(kStart, kStart + 4000);
  // Surrounds the third field, which covers x 120 to 279 and y 112 to 129, with a few pixels to
  // spare.
  frame->x1 = 112, frame->y1 = 106, frame->x2 = 290, frame->y2 = 134;
  frame->fill_color = 0xFFFF0040;
  frame->line_color = 0xFF0000FF;
  frame->line_width = 3;
  m.objects.add_object(ObjectPtr(frame));
  return Save(m, root / "Mask");
}

bool Alpha(const fs::path& root) {
  const int w = 320, h = 240;
  vistrel m;
  Begin(m, "Alpha", w, h, 4000);
  Recorder r{m, w, h, {}};
  const auto paint = [&](int x, int y, int n) -> uint32_t {
    const uint32_t back = Desktop(x, y, w, h);
    if (back != 0xECE9D8) return back;
    // A picture that brightens: a sky over a hill.
    const int hill = 170 - static_cast<int>(30 * std::sin(x / 40.0));
    // The cap keeps the largest varying channel at 140 + 80 = 220, so no channel spills into its
    // neighbour.
    const int k = std::min(n * 10, 80);
    if (y > hill) return ((40 + k) << 16) | ((120 + k) << 8) | 40;
    return ((80 + k) << 16) | ((140 + k) << 8) | 220;
  };
  for (int n = 0; n < 10; ++n) r.add(n, kStart + 400 * n, paint);
  const uint32_t colours[3] = {0xFF000080, 0x00C00080, 0x0000FF80};
  for (int i = 0; i < 3; ++i) {
    // Each ellipse appears 500 ms after the one before and sits 50 pixels further right, half its
    // width, so neighbours overlap; all stay until the movie ends.
    auto* e = new ellipse_object(kStart + 500 * i, kStart + 4000);
    e->x1 = 60 + 50 * i, e->y1 = 70, e->x2 = 160 + 50 * i, e->y2 = 170;
    e->fill_color = colours[i];
    e->line_color = 0x00000000;
    e->line_width = 0;
    m.objects.add_object(ObjectPtr(e));
  }
  return Save(m, root / "Alpha");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples <program folder>\n");
    return 2;
  }
  const fs::path root = fs::path(argv[1]) / "samples";
  // Record writes its WAV before Save creates the project folder, and an output stream doesn't
  // create folders, so this one must exist beforehand.
  fs::create_directories(root / "record");
  // The single & doesn't short-circuit: after one sample fails the others are still made, and the
  // exit code reports the failure.
  const bool ok = GameMine(root) & Record(root) & Mask(root) & Alpha(root);
  return ok ? 0 : 1;
}
