// Damaged project files as the program meets them: written to disk, loaded
// through the file reader (what opening a project uses) and exported to SWF
// (both writers), GIF and AVI. Nothing crashes or overflows, every export
// either writes a file or says why, and what it writes is bounded by what
// the project holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "export/avi_export.h"
#include "export/gif_export.h"
#include "export/swf_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/button_object.h"
#include "items/event_object.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "movie/cursor_image.h"
#include "movie/vistrel.h"
#include "cancel_after.h"
#include "platform/progress_sink.h"
#include "test_support.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void PutU32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
void PutTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// Mono 8-bit sound of `ms` milliseconds at 8 kHz.
void WriteWav(const fs::path& path, uint32_t ms) {
  const uint32_t n = ms * 8;
  Bytes w;
  PutTag(w, "RIFF");
  PutU32(w, 36 + n);
  PutTag(w, "WAVE");
  PutTag(w, "fmt ");
  PutU32(w, 16);
  PutU16(w, 1);
  PutU16(w, 1);
  PutU32(w, 8000);
  PutU32(w, 8000);
  PutU16(w, 1);
  PutU16(w, 8);
  PutTag(w, "data");
  PutU32(w, n);
  for (uint32_t i = 0; i < n; ++i) w.push_back(uint8_t(128 + ((i / 8) % 2 ? 40 : -40)));
  testsupport::write_file(path, w);
}

// A 4 x 4 24-bit BMP.
void WriteBmp(const fs::path& path) {
  Bytes b = {'B', 'M'};
  PutU32(b, 54 + 48);
  PutU32(b, 0);
  PutU32(b, 54);
  PutU32(b, 40);
  PutU32(b, 4);
  PutU32(b, 4);
  PutU16(b, 1);
  PutU16(b, 24);
  PutU32(b, 0);
  PutU32(b, 48);
  for (int i = 0; i < 4; ++i) PutU32(b, 0);
  for (int i = 0; i < 48; ++i) b.push_back(uint8_t(i * 5));
  testsupport::write_file(path, b);
}

void AddFrame(vistrel& m, uint32_t time, platform::Rect r, uint8_t seed) {
  Owned<ImageSurface> s(surface_create(r.right - r.left, r.bottom - r.top, 32, 0xFF0000, 0xFF00, 0xFF));
  for (size_t i = 0; i < s->pixel_bytes(); ++i) s->pixels()[i] = uint8_t(seed + i * 13);
  uint32_t length = 0;
  EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
  auto f = std::make_unique<rect_item>();
  f->time_ms = time;
  f->count = 1;
  f->rects[0] = r;
  f->set_image(0, e, length);
  FrameLock(&m.frame_lists)->frames.push_back(std::move(f));
}

template <class T>
T* Place(vistrel& m, T* o, platform::Rect r, uint32_t start, uint32_t end) {
  o->x1 = r.left, o->y1 = r.top, o->x2 = r.right, o->y2 = r.bottom;
  o->start_ms = start;
  o->end_ms = end;
  m.objects.append_object(ObjectPtr(o));
  return o;
}

// A project holding one of everything a project file carries, saved into
// the folder with the sound and picture files it names; `damage` changes
// it before it is saved.
Bytes RichProject(const fs::path& folder, const std::function<void(vistrel&)>& damage = {}) {
  WriteWav(folder / "voice.wav", 600);
  WriteWav(folder / "click.wav", 100);
  WriteBmp(folder / "pic.bmp");
  vistrel m;
  m.folder = folder.string();
  m.name = "rich";
  m.capture_rect = m.canvas_rect = m.screen_rect = {0, 0, 40, 30};
  m.start_ms = 1000;
  m.end_ms = 3000;
  m.control_bar_kind = 2;
  m.has_loading_screen = 1;
  AddFrame(m, 1000, {0, 0, 40, 30}, 1);
  AddFrame(m, 1400, {5, 5, 20, 15}, 2);
  AddFrame(m, 2100, {30, 20, 40, 30}, 3);
  m.track.add_point(make_cursor(2, 2, 0, 0, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}, false), 3, 3, 1, 1000);
  m.track.add_point(make_cursor(1, 2, 0, 0, {0xFF102030, 0xFF405060}, true), 20, 12, 3, 1500);
  m.track.add_point(make_cursor(2, 2, 0, 0, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}, false), 30, 25, 1,
                    2600);
  m.track.click_sound = "click.wav";
  Place(m, new rect_object(0, 0), {2, 2, 12, 9}, 1000, 2000)->line_width = 2;
  Place(m, new line_object(0, 0), {20, 10, 16, 25}, 1100, 2500)->line_width = 3;
  static_cast<line_object*>(m.objects.objects().back().get())->line_type = 2;
  Place(m, new ellipse_object(0, 0), {24, 4, 36, 18}, 1200, 2800);
  Place(m, new text_object(0, 0), {1, 18, 30, 28}, 1000, 3000);
  static_cast<text_object*>(m.objects.objects().back().get())->text = "Hi";
  Place(m, new note_object(0, 0), {10, 10, 30, 20}, 1500, 2000);
  auto* image = Place(m, new image_object(0, 0), {8, 8, 12, 12}, 1300, 2300);
  image->path = "pic.bmp";
  Place(m, new button_object(0, 0), {2, 20, 18, 28}, 1000, 3000);
  Place(m, new text_field_object(0, 0), {20, 20, 38, 28}, 1000, 3000);
  Place(m, new loading_bar_object(0, 0), {4, 4, 36, 10}, 0, 100)->scene = 1;
  Place(m, new control_bar_object(0, 0), {0, 26, 40, 30}, 1000, 3000);
  auto* group = Place(m, new group_object(0, 0), {0, 0, 20, 20}, 1200, 2200);
  group->add_child(ObjectPtr(new rect_object(1200, 2200)));
  group->add_child(ObjectPtr(new ellipse_object(1200, 2200)));
  for (auto& c : group->children) c->x2 = c->y2 = 9;
  auto* voice = Place(m, new sound_object(0, 0), {}, 1000, 1600);
  voice->wav_name = "voice.wav";
  voice->locked = 1;
  Place(m, new sound_object(0, 0), {}, 1800, 2400)->wav_name = "voice.wav";
  m.objects.relink();
  m.stop_flags = {1500, 2500};
  auto e = std::make_unique<event_object>();
  e->time_ms = 1800;
  e->name = "label";
  m.events.push_back(std::move(e));
  if (damage) damage(m);
  EXPECT_EQ(m.save(), 1);
  return testsupport::read_file(m.project_path());
}

// What came out of an export: nothing, or a file no larger than the bound.
void ExpectBounded(const fs::path& file, int result, uint64_t bound, const std::string& what) {
  std::error_code ec;
  if (!result) {
    EXPECT_FALSE(fs::exists(file)) << what;
    return;
  }
  EXPECT_LE(fs::file_size(file, ec), bound) << what;
  fs::remove(file, ec);
}

// How the outputs of a damaged project are bounded.
struct Bounds {
  // Shapes with corners or widths far off the page take up to about a
  // megabyte each in an SWF file, whose edges are short.
  bool far_shapes = false;
  // The time the outputs may cover; by default the span from the start to
  // the latest time anything in the project happens.
  std::optional<uint64_t> span_ms;
  // A project that holds more than a minute is no fault, only slow to
  // export: false skips its exports, true leaves out only its AVI file.
  bool export_long = false;
};

// The span from the start to the latest time anything in the movie happens.
uint64_t HeldSpan(const vistrel& movie) { return uint64_t(movie.latest_time() - movie.start_ms) + 100; }

// Loads the file through the file reader and runs every export over what
// was read. Exports either write a file or leave none; what they write is
// bounded by what the project holds: its capture area, its span, the
// pictures and sounds it names (a few kB here). False when the file was
// refused or its exports were skipped.
bool LoadAndExport(const fs::path& dir, const fs::path& file, std::mt19937& rng, const std::string& what,
                   const Bounds& bounds) {
  vistrel movie;
  if (movie.load(file) != 1) return false;
  const uint64_t held = HeldSpan(movie);
  const bool long_movie = held > 60000;
  const platform::Rect& cap = movie.capture_rect;
  const int64_t w = int64_t(cap.right) - cap.left, h = int64_t(cap.bottom) - cap.top;
  if (!bounds.export_long && (long_movie || w > 4096 || h > 4096)) return false;
  const uint64_t slot_count = bounds.span_ms.value_or(held) / 100 + 2;
  const bool checked = bounds.span_ms || !long_movie;
  const int swf = ExportProjectAsSwf(movie, dir / "o.swf", 1 + 2 * int(rng() % 2), nullptr, int(rng() % 2));
  const uint64_t shapes = bounds.far_shapes ? (movie.objects.objects().size() + 2) << 20 : 0;
  ExpectBounded(dir / "o.swf", swf, checked ? (64 << 10) + slot_count * 256 + shapes : UINT64_MAX, "swf " + what);
  const int gif = ExportProjectAsGif(movie, dir / "o.gif", nullptr, int(rng() % 2));
  ExpectBounded(dir / "o.gif", gif, checked ? (64 << 10) + slot_count * (64 * 48 + 64) : UINT64_MAX, "gif " + what);
  if (long_movie) return true;
  AviExportSettings avi;
  avi.path = dir / "o.avi";
  avi.project = &movie;
  avi.largest_width = 64;
  avi.largest_height = 48;
  avi.pointer = uint8_t(rng() % 2);
  avi.sound = uint8_t(rng() % 2);
  // Cancels once the export wrote more slots than the project holds and
  // the still end allowed after it, so that a fault shows as a failure
  // rather than gigabytes on the disk.
  const uint64_t avi_slots = slot_count + kAviLongestStillEndMs / 100;
  testsupport::CancelAfter limit(avi_slots + ConstFrameLock(&movie.frame_lists)->frames.size() + 8);
  avi.sink = &limit;
  const bool written = ExportAviFile(avi);
  EXPECT_FALSE(limit.IsCancelled()) << "the AVI export ran past what the project holds: " << what;
  // Frames of at most 64 x 48 pixels, one every 100 ms of the project,
  // and at most the sound file's samples.
  ExpectBounded(dir / "o.avi", written, avi_slots * (64 * 48 * 3 + 64) + (64 << 10), "avi " + what);
  return true;
}

}  // namespace

TEST(ProjectFileFuzz, DamagedFilesLoadFromDiskAndExportWithinBounds) {
  testsupport::RecordingMessages quiet;
  testsupport::TempDir dir;
  const Bytes seed = RichProject(dir.path());
  ASSERT_GT(seed.size(), 200u);
  std::mt19937 rng(2121);
  const int iterations = testsupport::fuzz_iterations(60);
  int exported = 0;
  for (int i = 0; i < iterations; ++i) {
    Bytes bytes = seed;
    for (int r = int(rng() % 3); r >= 0 && i > 0; --r) bytes = testsupport::mutate(bytes, rng);
    // Values at the ends of their ranges, where fields from a file meet
    // arithmetic that may wrap or overflow.
    if (rng() % 2 && bytes.size() >= 4) {
      const uint32_t ends[] = {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFF9C, 0x7FFFFF00, 0x80000100};
      const uint32_t v = ends[rng() % std::size(ends)];
      std::memcpy(bytes.data() + rng() % (bytes.size() - 3), &v, 4);
    }
    testsupport::write_file(dir / "m.mvq", bytes);
    exported += LoadAndExport(dir.path(), dir / "m.mvq", rng, "iteration " + std::to_string(i), {.far_shapes = true, .span_ms = std::nullopt, .export_long = false});
  }
  EXPECT_GT(exported, iterations / 8);
}

// Values at the ends of their ranges in the fields a damaged file may hold:
// rectangles at the ends of the 32-bit range, widths, and times whose
// repairs or differences would wrap.
TEST(ProjectFileFuzz, ExtremeValuesLoadAndExportWithinBounds) {
  testsupport::RecordingMessages quiet;
  testsupport::TempDir dir;
  constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  constexpr uint32_t last = std::numeric_limits<uint32_t>::max();
  const platform::Rect ends[] = {{lo, lo, hi, hi}, {hi - 10, hi - 10, hi, hi}, {lo, lo, lo + 10, lo + 10},
                                 {hi, hi, lo, lo}, {lo, 0, hi, 30}};
  // Times past the longest movie an SWF file holds show in no SWF file,
  // and the project's own end adds nothing to what it holds.
  vistrel plain;
  testsupport::write_file(dir / "plain.mvq", RichProject(dir.path()));
  ASSERT_EQ(plain.load(dir / "plain.mvq"), 1);
  const Bounds far{.far_shapes = true, .span_ms = std::nullopt, .export_long = true};
  const Bounds as_plain{.far_shapes = false, .span_ms = HeldSpan(plain), .export_long = true};
  struct Case {
    std::string name;
    std::function<void(vistrel&)> damage;
    Bounds bounds;
  };
  std::vector<Case> cases;
  for (const platform::Rect& r : ends) {
    const std::string at = "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")";
    cases.push_back({"canvas " + at, [r](vistrel& m) { m.canvas_rect = r; }, as_plain});
    cases.push_back({"capture " + at, [r](vistrel& m) { m.capture_rect = m.screen_rect = r; }, as_plain});
    cases.push_back({"recorded rectangles " + at, [r](vistrel& m) {
                       for (auto& f : FrameLock(&m.frame_lists)->frames) f->rects[0] = r;
                     }, as_plain});
    // Shapes are drawn and exported from their ordered corners: the swapped
    // rectangle would only repeat the first (slowly: its SWF edges are many).
    if (r.left > r.right) continue;
    cases.push_back({"object corners " + at, [r](vistrel& m) {
                       for (auto& o : m.objects.objects()) o->x1 = r.left, o->y1 = r.top, o->x2 = r.right, o->y2 = r.bottom;
                     }, far});
  }
  for (int32_t width : {lo, hi, -5, 100000})
    cases.push_back({"line width " + std::to_string(width), [width](vistrel& m) {
                       for (auto& o : m.objects.objects()) o->line_width = width;
                     }, far});
  // Both at once: every shape far larger than the page with the widest
  // line, which the drawing of the GIF and AVI exports must not stroke whole.
  cases.push_back({"huge shapes with the widest line", [](vistrel& m) {
                     for (auto& o : m.objects.objects()) {
                       o->x1 = o->y1 = -100000000, o->x2 = o->y2 = 100000000;
                       o->line_width = hi;
                     }
                   }, far});
  cases.push_back({"one frame at the last millisecond", [](vistrel& m) {
                     FrameLock(&m.frame_lists)->frames.back()->time_ms = last;
                   }, as_plain});
  cases.push_back({"project end at the last millisecond", [](vistrel& m) { m.end_ms = last; }, as_plain});
  cases.push_back({"project start near the last millisecond", [](vistrel& m) {
                     TrackLock(&m.track.record)->points.clear();  // else the first point gives the start
                     m.start_ms = last - 50;
                   }, as_plain});
  // Stored rounded down to 0xFFFFFF3C and 0xFFFFFFA0: the second's end,
  // repaired to 100 ms after its start, would wrap round to 4.
  for (uint32_t start : {0xFFFFFF9Cu, last})
    cases.push_back({"object starting at " + std::to_string(start), [start](vistrel& m) {
                       m.objects.objects().front()->start_ms = start;
                       m.objects.objects().front()->end_ms = 0;
                     }, as_plain});
  cases.push_back({"frames near the last millisecond", [](vistrel& m) {
                     for (auto& f : FrameLock(&m.frame_lists)->frames) f->time_ms = last - 150;
                   }, as_plain});
  cases.push_back({"pointer near the last millisecond", [](vistrel& m) {
                     for (auto& p : TrackLock(&m.track.record)->points) p.time_ms = last - 150;
                   }, as_plain});
  cases.push_back({"stop flags at the last millisecond", [](vistrel& m) { m.stop_flags = {last, last - 100}; },
                   as_plain});
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::write_file(dir / "m.mvq", RichProject(dir.path(), c.damage));
    EXPECT_TRUE(LoadAndExport(dir.path(), dir / "m.mvq", rng, c.name, c.bounds));
  }
}
