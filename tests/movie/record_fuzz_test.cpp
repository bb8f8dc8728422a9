/*
 * Feeds damaged bytes to the readers of tracks, frames and whole movies and then uses whatever was
 * accepted. Each test first writes a well-formed seed with the program's own serialize, so that
 * mutations start from data the readers can follow. A refusal by return value or by archive
 * exception is fine. Whole movies are read twice, from memory and through a file, and both ways
 * must agree on success and on content.
 */
#include <gtest/gtest.h>

#include <random>

#include "movie/mouse_track.h"
#include "movie/rect_item.h"
#include "movie_fixtures.h"
#include "platform/archive.h"
#include "test_support.h"

using namespace moviefix;

TEST(MovieRecordFuzz, MutatedTracksAndFramesNeverCrash) {
  testsupport::RecordingMessages quiet;
  mouse_track track;
  track.add_point(make_cursor(3, 2, 1, 1, {0xFF000000, 0, 0xFFFFFFFF, 0x80808080, 0, 0xFF00FF00}, false), 5, 5, 1, 100);
  track.add_point(make_cursor(1, 1, 0, 0, {0xFF123456}, true), 6, 6, 3, 250);
  TrackLock(&track.record)->cursors[1].theme_image = make_bitmap(2, 2, 32);
  track.click_sound = "c.wav";
  platform::Archive w = platform::Archive::writer();
  // Track and frame go into one archive back to back; the loop below must read them in the same
  // order.
  track.serialize(w);
  rect_item frame;
  const Bytes pic = encoded_picture(6, 4, 3);
  frame.count = 2;
  // Each slot gets its own heap copy, so the two entries never share a block.
  frame.set_image(0, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
  frame.set_image(1, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
  frame.serialize(w);
  const Bytes seed = w.take_written();

  std::mt19937 rng(5);
  const int n = testsupport::fuzz_iterations(2500);
  for (int i = 0; i < n; ++i) {
    const Bytes b = testsupport::mutate(seed, rng);
    // Each mutation is read once per version, with a fresh reader and fresh objects, so a failed
    // read leaves nothing behind for the next.
    for (uint32_t version : {2u, 17u, 20u}) {
      platform::Archive ar = platform::Archive::reader(b);
      ar.set_version(version);
      try {
        mouse_track t;
        t.serialize(ar);
        rect_item f;
        // The frame is reached only if the track did not throw, and is checked only if its own
        // read succeeded.
        if (f.serialize(ar)) f.check_bug();
        // What was read is used the way the program uses it.
        platform::Archive out = platform::Archive::writer();
        t.serialize(out);
        t.classify_clicks(500);
        mouse_track c;
        c.copy_from(&t);
      } catch (const platform::ArchiveException&) {
      }
    }
  }
}

#include "items/event_object.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"

namespace {
// Fills many parts of a movie, among them cursors, frames, a sound, stop flags and an event, so
// that cuts and mutations can land in each of them.
Bytes rich_project() {
  vistrel m;
  m.name = "rich";
  m.folder = "/tmp";
  m.start_ms = 1000;
  m.end_ms = 5000;
  m.author = "author";
  m.has_loading_screen = 1;
  m.set_sound_file("rich.wav");
  m.track.add_point(make_cursor(2, 2, 1, 1, {0xFF000000, 0, 0xFFFFFFFF, 0xFF0000FF}, false), 3, 3, 1, 1200);
  m.track.add_point(make_cursor(1, 2, 0, 0, {0xFF000000, 0xFF00FF00}, true), 4, 4, 3, 1300);
  m.track.click_sound = "click.wav";
  const Bytes pic = encoded_picture(5, 3, 2);
  for (uint32_t t : {1000u, 1500u, 2000u}) {
    auto f = std::make_unique<rect_item>();
    f->time_ms = t;
    f->count = 2;
    f->set_image(0, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
    f->set_image(1, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
    FrameLock(&m.frame_lists)->frames.push_back(std::move(f));
  }
  auto s = new sound_object(1000, 2000);
  s->wav_name = "voice.wav";
  m.objects.append_object(ObjectPtr(s));
  m.stop_flags = {1500, 2500};
  auto e = std::make_unique<event_object>();
  e->time_ms = 1800;
  e->name = "label";
  m.events.push_back(std::move(e));
  platform::Archive ar = platform::Archive::writer();
  m.serialize(ar);
  return ar.take_written();
}

// The movie as it stores itself, under the given name and folder (which a
// load from a file takes from the file's path).
Bytes stored(vistrel& m) {
  // This changes the movie itself, not a copy; both movies get the same values so that their bytes
  // can be compared.
  m.name = "n";
  m.folder = "/f";
  platform::Archive out = platform::Archive::writer();
  m.serialize(out);
  return out.take_written();
}

// What load does around the reader, from memory and from a file: real
// loads read through the file reader, which must give the same movie.
void load_bytes(const Bytes& b, const std::filesystem::path& file) {
  vistrel m;
  platform::Archive ar = platform::Archive::reader(b);
  // Stays 0 when the read throws, so an exception and a plain refusal both have to match a load
  // that returns 0.
  int from_memory = 0;
  try {
    from_memory = m.serialize(ar);
  } catch (const platform::ArchiveException&) {
  } catch (const std::bad_alloc&) {
  }
  testsupport::write_file(file, b);
  vistrel f;
  const int from_file = f.load(file);
  ASSERT_EQ(from_file, from_memory);
  if (!from_memory) return;
  ASSERT_EQ(stored(f), stored(m));
  // These run after the comparison, so nothing they change can make the two movies differ.
  m.update_end_time();
  auto c = m.clone();
}
}  // namespace

TEST(ProjectFileFuzz, EveryCutAndMutationLoadsOrFailsCleanly) {
  testsupport::RecordingMessages quiet;
  testsupport::TempDir dir;
  const Bytes file = rich_project();
  // Cuts at every length up to 400 bytes, then at every seventh (400, 407, 414), starting with an
  // empty file; the uncut file is not among them.
  for (size_t n = 0; n < file.size(); n += (n < 400 ? 1 : 7))
    load_bytes(Bytes(file.begin(), file.begin() + n), dir / "p.mvq");
  std::mt19937 rng(9);
  const int iterations = testsupport::fuzz_iterations(1500);
  for (int i = 0; i < iterations; ++i) load_bytes(testsupport::mutate(file, rng), dir / "p.mvq");
}
