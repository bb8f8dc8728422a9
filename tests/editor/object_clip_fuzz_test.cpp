// Hostile clipboard data in the objects' private format: cut at every byte,
// bytes flipped, counts and lengths made huge. The reader must neither
// crash nor read outside the data nor allocate for a count the data cannot
// hold, and a paste keeps what it read before the fault.
#include <gtest/gtest.h>

#include <random>

#include "editor/object_edit.h"
#include "editor/zor_project.h"
#include "items/group_object.h"
#include "items/object_factory.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"
#include "movie/vistrel.h"

namespace {

std::unique_ptr<vistrel> Movie() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->capture_rect = {0, 0, 320, 240};
  movie->start_ms = 1000;
  movie->end_ms = 9000;
  return movie;
}

// A clip of every pasteable class, a group holding a note among them.
std::vector<uint8_t> Seed() {
  std::vector<ObjectPtr> keep;
  std::vector<timeline_object*> objects;
  for (unsigned t = OBJ_RECT; t <= OBJ_COLORFUL_NOTE; ++t) {
    ObjectPtr o = make_object(t);
    if (!o) continue;
    o->x1 = 5, o->y1 = 6, o->x2 = 50, o->y2 = 60;
    o->start_ms = 1000, o->end_ms = 2000;
    if (auto* g = dynamic_cast<group_object*>(o.get())) {
      ObjectPtr kid = make_object(OBJ_NOTE);
      g->add_child(std::move(kid));
    }
    objects.push_back(o.get());
    keep.push_back(std::move(o));
  }
  return write_object_clip(1000, objects);
}

void PasteInto(std::span<const uint8_t> bytes) {
  ZorProject project;
  project.AttachProject(Movie());
  const int n = project.edit().Paste(bytes);
  EXPECT_EQ(static_cast<size_t>(n), project.movie()->objects.objects().size());
  project.edit().DeleteSelection(true);
  project.edit().Undo();
}

TEST(ObjectClipFuzz, TruncatedAtEveryByte) {
  const std::vector<uint8_t> seed = Seed();
  for (size_t n = 0; n < seed.size(); ++n) {
    std::vector<uint8_t> cut(seed.begin(), seed.begin() + n);  // its own block, so ASan sees over-reads
    ObjectClip clip = read_object_clip(cut);
    EXPECT_FALSE(clip.complete);
  }
  EXPECT_TRUE(read_object_clip(seed).complete);
}

TEST(ObjectClipFuzz, FlippedBytesAndHugeFields) {
  const std::vector<uint8_t> seed = Seed();
  std::mt19937 rng(20261217);
  // Bounded: a few hundred mutants, each pasted into a fresh project.
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> m = seed;
    const int flips = 1 + int(rng() % 4);
    for (int i = 0; i < flips; ++i) {
      const size_t at = rng() % m.size();
      switch (rng() % 3) {
        case 0: m[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: m[at] = 0xFF; break;
        default:
          // A four-byte field made huge (counts, string lengths, sizes).
          for (size_t k = at; k < std::min(m.size(), at + 4); ++k) m[k] = 0xFF;
          break;
      }
    }
    PasteInto(m);
  }
}

}  // namespace
