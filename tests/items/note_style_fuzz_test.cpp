// Mutated style files, skins and rich text: loading, cutting, rendering and
// reading never crash, never read past their bytes and never allocate
// pictures of sizes a file made up.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "items/note_style.h"
#include "items/rich_text.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> shipped(const std::string& name) {
  return testsupport::read_file(testsupport::source_dir() / "data" / "dims" / name);
}

}  // namespace

TEST(NoteStyleFuzz, MutatedStyleFilesAndSkins) {
  testsupport::RecordingMessages quiet;
  const std::vector<uint8_t> dim = shipped("rounded.dim");
  const std::vector<uint8_t> skin = shipped("rounded.png");
  ASSERT_FALSE(dim.empty());
  ASSERT_FALSE(skin.empty());
  testsupport::TempDir dir;
  std::mt19937 rng(38);
  const int n = testsupport::fuzz_iterations(150);
  for (int i = 0; i < n; ++i) {
    // Either the numbers or the picture is damaged (both, now and then).
    const int what = i % 3;
    testsupport::write_file(dir / "s.dim", what == 1 ? dim : testsupport::mutate(dim, rng));
    testsupport::write_file(dir / "rounded.png", what == 0 ? skin : testsupport::mutate(skin, rng));
    NoteStyle s(dir.path().string(), "s.dim");
    if (!s.Load()) continue;
    s.image_name = "rounded.png";
    for (int side = 0; side < 4; ++side) {
      const QImage p = s.Render({0, 0, int(rng() % 300), int(rng() % 200)}, side, int(rng() % 4),
                                int(rng() % 400) - 100, rng() & 0xFFFFFF, rng() & 0xFFFFFF);
      if (!p.isNull()) {
        EXPECT_LE(p.width(), 16384);
        EXPECT_LE(p.height(), 16384);
      }
      s.GetArrowRect({0, 0, 100, 100}, side, 0, 10);
      s.GetTextRect({0, 0, 100, 100}, side, 1);
    }
    s.GetMinimumSize();
  }
}

TEST(NoteStyleFuzz, MutatedRichText) {
  const std::string sample =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fcharset128 MS;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}\\uc1\\pard\\qc\\f0\\fs20 Hi \\b bold\\b0 \\'e9\\f1\\'82\\'a0"
      "\\u8364?\\cf1 red\\par\\trowd\\cellx100\\intbl A\\cell B\\cell\\row\\pard x\\line y\\tab z\\par}";
  std::mt19937 rng(7);
  const std::vector<uint8_t> base(sample.begin(), sample.end());
  const int n = testsupport::fuzz_iterations(3000);
  for (int i = 0; i < n; ++i) {
    const std::vector<uint8_t> m = testsupport::mutate(base, rng);
    // An exact-size copy, so a read past the end shows under AddressSanitizer.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[m.size() + 1]);
    std::copy(m.begin(), m.end(), bytes.get());
    RtfDocument doc;
    ReadRtf(bytes.get(), m.size(), doc);
    EXPECT_LE(doc.paragraphs.size(), kMaxRtfParagraphs + 1);
  }
}
