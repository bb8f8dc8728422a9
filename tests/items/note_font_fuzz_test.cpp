// The "Note Properties" dialog's fonts in random orders of B, I, U, size,
// "&Font", OK and Cancel: each new font is freed once, the note's own font
// never changes before OK, and OK hands over the last one made. Run under
// AddressSanitizer, a double free or a leak fails the program.
#include <gtest/gtest.h>

#include <random>

#include "items/note_dialogs.h"
#include "test_support.h"

TEST(NoteFontFuzz, NewFontsAreFreedOnceOnOkAndCancel) {
  std::mt19937 rng(3917);
  const int rounds = testsupport::fuzz_iterations(400);
  const char* faces[] = {"DejaVu Sans", "Liberation Serif", "A face longer than thirty-one bytes, cut"};
  for (int round = 0; round < rounds; ++round) {
    LogFont note;
    note.set_face("Arial");
    note.height = -int32_t(rng() % 120);
    note.weight = 400;
    const LogFont original = note;
    std::unique_ptr<NoteFontChoice> choice = std::make_unique<NoteFontChoice>(note);
    LogFont expected = note;
    bool made = false;
    const int steps = int(rng() % 12);
    for (int s = 0; s < steps; ++s) {
      if (rng() % 4 == 0) {
        LogFont chosen;
        chosen.set_face(faces[rng() % 3]);
        chosen.height = -int32_t(rng() % 200);
        choice->Replace(chosen);
        expected = chosen, made = true;
      } else {
        const LogFont entry = NoteFaceEntry(faces[rng() % 3]);
        // Now and then a list without a selection: nothing is rebuilt.
        const bool no_size = rng() % 5 == 0;
        const int points = no_size ? -1 : kNoteSizes[rng() % kNoteSizes.size()];
        const bool b = rng() & 1, i = rng() & 1, u = rng() & 1;
        const bool rebuilt = choice->Rebuild(rng() % 7 == 0 ? nullptr : &entry, points, b, i, u);
        if (rebuilt) {
          expected = entry;
          expected.weight = b ? 700 : 400, expected.italic = i, expected.underline = u;
          expected.height = NoteFontHeight(points);
          made = true;
        }
      }
      ASSERT_EQ(choice->shown(), made ? expected : original);
    }
    EXPECT_EQ(note, original);
    if (rng() & 1) {
      choice->Ok(note);
      EXPECT_EQ(note, made ? expected : original);
    } else {
      choice->Cancel();
      EXPECT_EQ(note, original);
    }
    EXPECT_FALSE(choice->has_new_font());
    choice.reset();
  }
}

TEST(NoteFontFuzz, SizeTableAtNinetySixDpi) {
  struct Row {
    int32_t height;
    int points;
  } rows[] = {{-18, 12}, {18, 12}, {-21, 14}, {-12, 8}, {0, 8}, {-108, 72}, {INT32_MIN, 72}, {INT32_MAX, 72}};
  for (const Row& r : rows) EXPECT_EQ(kNoteSizes[size_t(NoteSizeIndexForHeight(r.height))], r.points) << r.height;
  EXPECT_EQ(NoteFontHeight(12), -18);
  EXPECT_EQ(NoteFontHeight(9), -13);  // truncated toward zero
  // Any screen's dpi, zero included, stays within the list.
  for (int dpi : {-1, 0, 1, 72, 96, 192, 100000}) {
    const int i = NoteSizeIndexForHeight(-30, dpi);
    EXPECT_GE(i, 0);
    EXPECT_LT(i, int(kNoteSizes.size()));
  }
}
