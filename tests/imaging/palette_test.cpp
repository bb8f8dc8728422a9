/*
 * Checks the built-in colour tables, palette files and the nearest-colour cache. palette_select
 * changes one current palette that all calls share, and null only reads it, so the order of calls
 * within a test matters and a test that leaves another table selected could affect later ones. The
 * cache tests take their palette as an argument and do not depend on that state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "imaging/palette.h"
#include "test_support.h"

namespace {
// Widens the bytes to int, so that a failed comparison prints numbers rather than characters.
std::vector<int> entry(const uint8_t* p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }
}  // namespace

TEST(Palette, WindowsTable) {
  const uint8_t* p = palette_select("windows");
  const struct {
    int index;
    std::vector<int> rgb;
  } cases[] = {
      {0, {0, 0, 0}},       {9, {166, 202, 240}},   {10, {42, 63, 170}},    {211, {255, 255, 170}},
      {212, {204, 204, 255}}, {217, {204, 255, 255}}, {218, {0, 127, 0}},   {245, {42, 63, 85}},
      {246, {255, 251, 240}}, {249, {255, 0, 0}},    {255, {255, 255, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(entry(p, c.index), c.rgb) << c.index;
}

TEST(Palette, MacTable) {
  const uint8_t* p = palette_select("mac");
  // The mac table starts with white and the windows table with black, so entry 0 is enough to tell
  // which one is current.
  EXPECT_EQ(entry(p, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(entry(p, 214), (std::vector<int>{0, 0, 51}));
  EXPECT_EQ(entry(p, 215), (std::vector<int>{238, 0, 0}));
  EXPECT_EQ(entry(p, 235), (std::vector<int>{0, 0, 238}));
  EXPECT_EQ(entry(p, 254), (std::vector<int>{17, 17, 17}));
  EXPECT_EQ(entry(p, 255), (std::vector<int>{0, 0, 0}));
  // "current" and null leave it as it is.
  EXPECT_EQ(entry(palette_select("current"), 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(entry(palette_select(nullptr), 0), (std::vector<int>{255, 255, 255}));
  // Entry 0 turning from white to black shows that the mac selection is gone.
  palette_init_current();
  EXPECT_EQ(entry(palette_select(nullptr), 0), (std::vector<int>{0, 0, 0}));
}

TEST(Palette, FilesSaveLoadAndShortFiles) {
  testsupport::TempDir dir;
  palette_select("mac");
  ASSERT_EQ(palette_save((dir / "mac.act").string()), 1);
  // A palette file is just the table: 256 entries of 3 bytes, 768 in all.
  EXPECT_EQ(testsupport::read_file(dir / "mac.act"), std::vector<uint8_t>(mac_palette_table(), mac_palette_table() + 768));
  // Switches away first, so that only the load can bring the mac colours back.
  palette_select("windows");
  ASSERT_EQ(palette_load((dir / "mac.act").string()), 1);
  EXPECT_EQ(std::vector<uint8_t>(palette_select(nullptr), palette_select(nullptr) + 768),
            std::vector<uint8_t>(mac_palette_table(), mac_palette_table() + 768));
  // A short file replaces only what it holds; the selected name is loaded.
  testsupport::write_file(dir / "short.act", {1, 2, 3, 4, 5, 6});
  // Gives the entries beyond the file a known content: its six bytes replace entries 0 and 1, and
  // entry 2 must still be the windows green.
  palette_select("windows");
  const uint8_t* p = palette_select((dir / "short.act").string().c_str());
  EXPECT_EQ(entry(p, 1), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(entry(p, 2), (std::vector<int>{0, 128, 0}));
  EXPECT_EQ(palette_load((dir / "missing.act").string()), 0);
  // The parent directories do not exist, and saving must report this rather than create them.
  EXPECT_EQ(palette_save((dir / "no" / "such" / "x.act").string()), 0);
  // Leaves the windows table selected for whatever runs next.
  palette_select("windows");
}

TEST(Palette, ShippedWindowsStandardFileIsTheBuiltInTable) {
  const auto bytes = testsupport::read_file(testsupport::source_dir() / "data/images/windows_standard.act");
  EXPECT_EQ(bytes, std::vector<uint8_t>(windows_palette_table(), windows_palette_table() + 768));
}

TEST(ColorCache, NearestEntryAndFirstOnTies) {
  const uint8_t* pal = windows_palette_table();
  for (int n : {8, 16, 32}) {
    // The size given here must also go to each lookup and to the free call.
    ColorCache* c = color_cache_build(pal, 256, n);
    ASSERT_TRUE(c);
    // Entries 246 to 255 include pure red at 249, an exact match.
    EXPECT_EQ(color_cache_lookup(c, n, 255, 0, 0), 249);
    // (128, 128, 128) is entries 7 and 248: the first wins.
    EXPECT_EQ(color_cache_lookup(c, n, 128, 128, 128), 7);
    EXPECT_EQ(color_cache_lookup(c, n, 166, 202, 240), 9);
    color_cache_free(c, n);
  }
  // A cell without entries finds the nearest of the whole cache and keeps it
  // for its cell.
  const uint8_t two[6] = {0, 0, 0, 250, 250, 250};
  // On each channel 100 is 100 away from entry 0 and 150 from entry 1, so 0 wins; 160 is 160 and
  // 90 away, so 1 wins.
  ColorCache* c = color_cache_build(two, 2, 8);
  EXPECT_EQ(color_cache_lookup(c, 8, 100, 100, 100), 0);
  EXPECT_EQ(color_cache_lookup(c, 8, 120, 120, 120), 0);  // same cell: same answer
  EXPECT_EQ(color_cache_lookup(c, 8, 160, 160, 160), 1);
  EXPECT_EQ(color_cache_lookup(c, 8, 250, 250, 250), 1);
  color_cache_free(c, 8);
  // 12 is not an accepted cache size, so there is nothing to free.
  EXPECT_EQ(color_cache_build(two, 2, 12), nullptr);
}
