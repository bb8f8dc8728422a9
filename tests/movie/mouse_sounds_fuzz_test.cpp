// Hostile pointer-set and sound-list files: mutated copies of good ones are
// read under AddressSanitizer; whatever is read keeps to plain names.
#include <gtest/gtest.h>

#include <random>

#include "items/sound_object.h"
#include "movie/mouse_sounds.h"
#include "movie/pointer_set.h"
#include "test_support.h"

// Each round mutates fresh copies of three well-formed files, so damage does not build up. A
// reader may return fewer entries or none; the checks apply to whatever it does return.
TEST(MouseFilesFuzz, MutatedFilesReadOnlySoundEntries) {
  const std::vector<uint8_t> pointers =
      write_pointer_records({{1, 2, "arrow.png"}, {-3, 40, "hand.tga"}, {0, 0, "wait.png"}});
  const std::vector<uint8_t> ops = write_custom_sounds({"/home/u/one.wav", "/srv/two.wav"});
  const std::vector<uint8_t> ssc =
      write_sound_schemes({{"a.wav", "b.wav", "c.wav", "First"}, {"", "", "k.wav", "Second"}});
  // The fixed seed starts every run from the same generator state, which helps to repeat a
  // failure.
  std::mt19937 rng(45);
  const int n = testsupport::fuzz_iterations(4000);
  for (int i = 0; i < n; ++i) {
    for (const PointerRecord& r : read_pointer_records(testsupport::mutate(pointers, rng)))
      ASSERT_TRUE(is_plain_file_name(r.name) && r.name.size() <= kMaxPointerNameLength) << r.name;
    for (const std::string& p : read_custom_sounds(testsupport::mutate(ops, rng))) {
      // Custom sounds are full paths, unlike the plain names in the other two files, so they must
      // start at the root and never climb through a parent folder.
      ASSERT_EQ(p.front(), '/') << p;
      ASSERT_EQ(p.find("/../"), std::string::npos) << p;
    }
    for (const SoundScheme& s : read_sound_schemes(testsupport::mutate(ssc, rng)))
      for (const std::string* name : {&s.click, &s.double_click, &s.key})
        ASSERT_TRUE(name->empty() || is_plain_file_name(*name)) << *name;
  }
}
