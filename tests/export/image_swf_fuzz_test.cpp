// Mutated GIF files in the image cache go through the SWF preparation and
// export without crashing: a GIF that does not decode exports nothing, one
// that does gives one consistent bitmap per picture.
#include <gtest/gtest.h>

#include <random>

#include "export/swf_image_prep.h"
#include "gif_test_file.h"
#include "items/image_cache.h"
#include "movie/vistrel.h"
#include "swf/swf_bitmaps.h"
#include "swf/swf_stream.h"
#include "test_support.h"

// Feeds randomly damaged GIF files through SWF preparation and export, building a fresh movie with
// one cache entry and one image object in each round. The entry is exported first, and its result
// must agree with whether a decoded GIF is present. The per-picture arrays are then checked
// against the decoded pictures. Last, the object is exported into the same timeline whether or not
// the GIF decoded.
TEST(ImageSwfFuzz, MutatedGifsExportConsistentlyOrNotAtAll) {
  const std::vector<uint8_t> seeds[] = {giftest::Encode(giftest::ThreeFrames(0)),
                                        giftest::Encode(giftest::ThreeFrames(2))};
  // The fixed seed makes a failing round come out the same on the next run.
  std::mt19937 rng(6126);
  const int iterations = testsupport::fuzz_iterations(3000);
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> bytes = seeds[i % 2];
    for (int r = 1 + int(rng() % 3); r > 0; --r) bytes = testsupport::mutate(bytes, rng);
    vistrel movie;
    movie.init();
    auto owned = std::make_unique<image_cache_entry>();
    // Taken before the entry moves into the movie, which owns it from then on.
    image_cache_entry* entry = owned.get();
    entry->path = "c:\\a.gif";
    entry->gif_file = bytes;
    movie.objects.images().push_back(std::move(owned));
    auto* object = new image_object(0, 100 * (1 + int(rng() % 30)));
    object->path = entry->path;
    object->x2 = 1 + int(rng() % 50), object->y2 = 1 + int(rng() % 50);
    object->entry = entry;
    object->first_user = 1;
    movie.objects.add_object(ObjectPtr(object));
    EncodeImagesForSwf(&movie, 1 + int(rng() % 3), nullptr, true);
    ResetCharacterIds();
    SwfTimeline timeline;
    const bool built = entry->export_swf(0, 0, timeline, SwfMovieTimes{});
    const GifStream* gif = entry->gif();
    ASSERT_EQ(built, gif != nullptr);
    if (gif) {
      ASSERT_EQ(entry->gif_frame_shapes().size(), gif->images.size());
      ASSERT_EQ(entry->gif_frame_pixels.size(), gif->images.size());
      for (size_t k = 0; k < gif->images.size(); ++k) {
        const GifImage& image = gif->images[k];
        const GifFramePixels& frame = entry->gif_frame_pixels[k];
        ASSERT_GE(frame.table_entries, 1u);
        ASSERT_LE(frame.table_entries, 256u);
        // An index at or past the table's end would name a colour that the bitmap does not hold.
        for (uint8_t index : image.pixels) ASSERT_LT(index, frame.table_entries);
      }
    }
    SwfMovieTimes times;
    times.frame_limit = 400;
    const int used = movie.objects.objects().front()->export_swf(0, 0, timeline, times, 1, 0);
    ASSERT_GE(used, 1);
    // The limit is the last frame's number, so frames 0 to 400 make 401.
    ASSERT_LE(timeline.frame_count(), 401);
  }
  ResetCharacterIds();
}
