/*
 * Runs FormatProgress over a table of formats, comparing each result with the expected text.
 */
#include <gtest/gtest.h>

#include "export/progress_format.h"

// Position and total are used up in order and a further %d prints 0. Field widths count too: %3d
// turns 5 into two spaces and a 5.
TEST(FormatProgress, FillsPositionThenTotal) {
  struct Case {
    const char* format;
    int32_t pos, total;
    const char* expect;
  } cases[] = {
      {"Generating frame (%d/%d)", 3, 10, "Generating frame (3/10)"},
      {"Generating frame (%d/%d)", 0, 0, "Generating frame (0/0)"},
      {"Compressing frame %d/%d", 7, 9, "Compressing frame 7/9"},
      {"only %d", 4, 5, "only 4"},              // fewer conversions ignore the rest
      {"100%% %3d|%-3d|", 5, 6, "100%   5|6  |"},
      {"%s %n %x %d", 1, 2, "%s %n %x 1"},       // foreign conversions stay text
      {"%d %d %d", 1, 2, "1 2 0"},
      {"", 1, 2, ""},
      {"trailing %", 1, 2, "trailing %"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgress(c.format, c.pos, c.total), c.expect) << c.format;
}
