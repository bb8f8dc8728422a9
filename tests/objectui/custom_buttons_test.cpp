// Saved custom buttons: the bytes of "cumbut.dat", damaged files and the
// pictures copied beside it.
#include <gtest/gtest.h>

#include <QImage>


#include "objectui/custom_buttons.h"
#include "objectui/ui/button_pictures.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Sets the three names and leaves the preview as a new entry has it. The order here is up, down,
// over, the order in which the file stores the strings, while custom_buttons::Add takes its
// pictures as up, over, down.
CustomButtonEntry Entry(std::string up, std::string down, std::string over) {
  CustomButtonEntry e;
  e.up = std::move(up);
  e.down = std::move(down);
  e.over = std::move(over);
  return e;
}

// The short form of a string: one length byte, then the characters with no terminator, so "d.png"
// becomes 5 and five bytes. It holds for at most 254 characters, because a length byte of 0xFF
// announces a longer form.
std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> b{uint8_t(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Joins the parts in the order given and puts nothing between them, so each part has to bring its
// own count or length bytes.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(CustomButtonList, GoldenBytes) {
  // Count 0 reads as an empty list and is written back as count 0.
  const std::vector<uint8_t> empty{0, 0, 0, 0};
  std::vector<CustomButtonEntry> entries;
  ASSERT_TRUE(custom_buttons::Decode(empty, &entries, nullptr));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(custom_buttons::Encode(entries), empty);

  // A 255-character name takes the three-byte length (0xFF, then 16 bits).
  const std::string long_name = std::string(251, 'b') + ".png";
  // The count is 32 bits, low byte first. The long name has 251 + 4 = 255 characters, the smallest
  // length one byte can't give because 0xFF is taken as the marker; it follows as 0x00FF, low byte
  // first. Each entry is then up, down, over.
  const std::vector<uint8_t> golden = Cat({{2, 0, 0, 0},
                                           {0xFF, 0xFF, 0x00},
                                           std::vector<uint8_t>(long_name.begin(), long_name.end()),
                                           Str("d.png"), Str("o.png"),
                                           Str("u2.jpg"), Str("d2.jpg"), Str("o2.jpg")});
  const std::vector<CustomButtonEntry> two = {Entry(long_name, "d.png", "o.png"), Entry("u2.jpg", "d2.jpg", "o2.jpg")};
  EXPECT_EQ(custom_buttons::Encode(two), golden);
  entries.clear();
  ASSERT_TRUE(custom_buttons::Decode(golden, &entries, nullptr));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].up, long_name);
  EXPECT_EQ(entries[1].over, "o2.jpg");
}

TEST(CustomButtonList, SixteenBitNamesLoadAndAreWrittenBackAsEightBit) {
  // 0xFF 0xFEFF marks 16-bit text; then the length in characters.
  auto wide = [](const std::string& s) {
    // Each character becomes its own byte and a zero high byte, so this suits plain ASCII names.
    // "up.png" takes 4 bytes of marker and length and 12 of text, 16 in all.
    std::vector<uint8_t> b{0xFF, 0xFE, 0xFF, uint8_t(s.size())};
    for (char c : s) b.insert(b.end(), {uint8_t(c), 0});
    return b;
  };
  // One entry mixes both forms, so a reader has to look at the marker of each string and can't
  // settle the width once for the whole file.
  const auto bytes = Cat({{1, 0, 0, 0}, wide("up.png"), wide("dn.png"), Str("ov.png")});
  std::vector<CustomButtonEntry> entries;
  ASSERT_TRUE(custom_buttons::Decode(bytes, &entries, nullptr));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].up, "up.png");
  EXPECT_EQ(entries[0].down, "dn.png");
  // The input is 4 + 16 + 16 + 7 = 43 bytes and comes back as 4 + 7 + 7 + 7 = 25. The original
  // width of a name is not remembered.
  EXPECT_EQ(custom_buttons::Encode(entries), Cat({{1, 0, 0, 0}, Str("up.png"), Str("dn.png"), Str("ov.png")}));
}

TEST(CustomButtonList, DamagedFilesKeepWhatWasReadAndSayWhy) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Entries that must be there after the failure. An entry counts once all three of its strings
    // were read: a count of 3 with strings for one entry keeps 1, while a good up name followed by
    // a length of 200 with one byte behind it keeps 0.
    size_t kept;
  } cases[] = {
      {"count past the end", Cat({{3, 0, 0, 0}, Str("a.png"), Str("b.png"), Str("c.png")}), 1},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF}, 0},
      {"string past the end", Cat({{1, 0, 0, 0}, Str("a.png"), {200, 'x'}}), 0},
      {"huge 32-bit length", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, 0},
      {"short count", {1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list and the reason are new for each case, so neither a kept entry nor an error text can
    // come from the case before.
    std::vector<CustomButtonEntry> entries;
    std::string error;
    EXPECT_FALSE(custom_buttons::Decode(c.bytes, &entries, &error));
    EXPECT_EQ(entries.size(), c.kept);
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  }
}

TEST(CustomButtonList, MissingFileIsEmptyAndSaveLoadRoundTrips) {
  testsupport::TempDir dir;
  std::vector<CustomButtonEntry> entries;
  // A file that isn't there is a success with no entries, unlike a file that is too short. The
  // null pointer shows that a caller may go without the reason.
  EXPECT_TRUE(custom_buttons::Load(dir / "cumbut.dat", &entries, nullptr));
  EXPECT_TRUE(entries.empty());
  entries = {Entry("u.png", "d.png", "o.png")};
  ASSERT_TRUE(custom_buttons::Save(dir / "cumbut.dat", entries, nullptr));
  // A second list, so that what is checked below can have come from the file alone.
  std::vector<CustomButtonEntry> back;
  ASSERT_TRUE(custom_buttons::Load(dir / "cumbut.dat", &back, nullptr));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].over, "o.png");
}

TEST(CustomButtonPictures, CopiedWithFirstFreeNameAndFailuresAddNothing) {
  testsupport::TempDir dir;
  const fs::path images = dir / "images";
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  // Fills the whole picture with one colour, which PNG keeps exactly, so reading pixel (0, 0) of a
  // copy is enough to tell which source it was made from.
  auto picture = [&](const fs::path& p, QRgb colour) {
    QImage img(64, 24, QImage::Format_ARGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
  };
  picture(dir / "a" / "Up.png", qRgb(200, 0, 0));
  picture(dir / "a" / "over.png", qRgb(0, 200, 0));
  picture(dir / "a" / "down.png", qRgb(0, 0, 200));
  picture(dir / "b" / "Up.png", qRgb(9, 9, 9));  // same name, other picture

  std::vector<CustomButtonEntry> entries;
  std::string error;
  // The third picture is Down, not Over. The loader passed last is what gives the entry its
  // preview; the calls below leave it out and look at names and files only.
  ASSERT_TRUE(custom_buttons::Add(dir / "a" / "Up.png", dir / "a" / "over.png", dir / "a" / "down.png", images,
                                  &entries, &error, custom_buttons::LoadPicture))
      << error;
  EXPECT_EQ(entries[0].up, "Up.png");  // the case as chosen
  EXPECT_FALSE(entries[0].preview.isNull());
  // The same pictures again: a second entry, the files reused.
  ASSERT_TRUE(custom_buttons::Add(dir / "a" / "Up.png", dir / "a" / "over.png", dir / "a" / "down.png", images,
                                  &entries, &error));
  EXPECT_EQ(entries[1].up, "Up.png");
  // Another picture under a taken name gets the first free name.
  ASSERT_TRUE(custom_buttons::Add(dir / "b" / "Up.png", dir / "a" / "over.png", dir / "a" / "down.png", images,
                                  &entries, &error));
  // The number starts at 2. The name was taken by other picture content; with the same content, as
  // in the call before, "Up.png" itself is used again.
  EXPECT_EQ(entries[2].up, "Up_2.png");
  EXPECT_EQ(QImage(QString::fromStdString((images / "Up_2.png").string())).pixel(0, 0), qRgb(9, 9, 9));
  // The first two entries still name this file, so the newcomer must not have overwritten it.
  EXPECT_EQ(QImage(QString::fromStdString((images / "Up.png").string())).pixel(0, 0), qRgb(200, 0, 0));

  // A missing Down picture: no entry, no new copies left behind, a reason.
  picture(dir / "b" / "new.png", qRgb(1, 2, 3));
  // Counted before the call because new.png and over.png can both be read and the failure comes
  // with the third picture. A copy made before that was noticed would raise the number.
  const size_t files = std::distance(fs::directory_iterator(images), fs::directory_iterator());
  EXPECT_FALSE(custom_buttons::Add(dir / "b" / "new.png", dir / "a" / "over.png", dir / "gone.png", images, &entries,
                                   &error));
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_NE(error.find("gone.png"), std::string::npos) << error;
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(images), fs::directory_iterator())), files);

  // The list of two entries as a person would look at it.
  entries.resize(2);
  ASSERT_TRUE(custom_buttons::Save(dir / "cumbut.dat", entries, &error));
  testsupport::keep_artefact(dir / "cumbut.dat", "cumbut.dat");
}

}  // namespace
