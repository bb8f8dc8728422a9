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
  track.cursors[1].theme_image = make_bitmap(2, 2, 32);
  track.click_sound = "c.wav";
  platform::Archive w = platform::Archive::writer();
  track.serialize(w);
  rect_item frame;
  const Bytes pic = encoded_picture(6, 4, 3);
  frame.count = 2;
  frame.set_image(0, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
  frame.set_image(1, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
  frame.serialize(w);
  const Bytes seed = w.take_written();

  std::mt19937 rng(5);
  const int n = testsupport::fuzz_iterations(4000);
  for (int i = 0; i < n; ++i) {
    const Bytes b = testsupport::mutate(seed, rng);
    for (uint32_t version : {2u, 17u, 20u}) {
      platform::Archive ar = platform::Archive::reader(b);
      ar.set_version(version);
      try {
        mouse_track t;
        t.serialize(ar);
        rect_item f;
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
