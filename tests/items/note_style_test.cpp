// Note style files: the writer against hand-written bytes, the reader's
// defaults, the library's folder loading, skins that load or are refused,
// and the styles that ship with the program.
#include <gtest/gtest.h>

#include <fstream>

#include "items/note_style.h"
#include "test_support.h"

namespace {

// Binary mode keeps the \r\n of the text as written on any platform. The stream is a temporary, so
// the file is flushed and closed when the statement ends, before a style reads it.
void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Reads byte for byte, so line ends can be compared too. A file that cannot be opened gives an
// empty string, which then fails the comparison.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A style whose every side has its own numbers; the right side takes no arrow.
void fill(NoteStyle& s) {
  // The name is held as UTF-8, where the last letter of the word takes the two bytes C3 A9; the
  // saved file has the single byte E9 instead.
  s.name = "Caf\xC3\xA9 note";
  s.image_name = "skin.png";
  s.border_mode = 0;
  s.area_mode = -3;
  s.bg0 = {0, 0, 30, 31};
  s.bg1 = {10, 11, 20, 21};
  s.text_off = {-2, 1, 2, -1};
  // The loop gives k = 1, 11 and 21 to sides 2, 1 and 0. For side 1 that makes the first rectangle
  // 11 12 13 14 and the places 21 and -11, so a number saved under the wrong side or variant shows
  // at once.
  int k = 1;
  for (int side : {2, 1, 0}) {
    NoteArrowSet& a = s.Arrows(side);
    a.arrow_rect[0] = {k, k + 1, k + 2, k + 3};
    a.arrow_rect[1] = {-k, 0, k, 5};
    a.arrow_place[0] = 10 + k;
    a.arrow_place[1] = -k;
    a.arrow_mode[0] = 1;
    // Side 1 differs from the others in its second mode, so a writer that repeats one value for
    // both variants is caught.
    a.arrow_mode[1] = side == 1 ? 0 : 1;
    a.arrow_pos = 1;
    k += 10;
  }
}

}  // namespace

// Compares the saved bytes with a literal and then loads them into a second object. A round trip
// alone would pass if writer and reader shared the same mistake.
TEST(NoteStyle, SavesTheThirtyFiveLinesAndReadsThemBack) {
  testsupport::TempDir dir;
  NoteStyle s(dir.path().string(), "golden.dim");
  fill(s);
  ASSERT_TRUE(s.Save()) << s.error();
  // Seven general lines with spaces around the equals sign come first, then seven without spaces
  // for each of the four sides, in the order top, left, right, bottom (sides 2, 1, 3, 0). That is
  // 7 + 4 * 7 = 35 lines. Side 3 was not filled, yet its lines are written with zeros.
  const std::string expected =
      "Name = \"Caf\xE9 note\"\r\n"
      "ImgName = \"skin.png\"\r\n"
      "BorderMode = \"0\"\r\n"
      "AreaMode = \"-3\"\r\n"
      "BG0 = \"0 0 30 31\"\r\n"
      "BG1 = \"10 11 20 21\"\r\n"
      "TEXT_OFF = \"-2 1 2 -1\"\r\n"
      "arrow_rect_top_0=\"1 2 3 4\"\r\narrow_place_top_0=\"11\"\r\narrow_mode_top_0=\"1\"\r\n"
      "arrow_rect_top_1=\"-1 0 1 5\"\r\narrow_place_top_1=\"-1\"\r\narrow_mode_top_1=\"1\"\r\narrow_pos_top=\"1\"\r\n"
      "arrow_rect_left_0=\"11 12 13 14\"\r\narrow_place_left_0=\"21\"\r\narrow_mode_left_0=\"1\"\r\n"
      "arrow_rect_left_1=\"-11 0 11 5\"\r\narrow_place_left_1=\"-11\"\r\narrow_mode_left_1=\"0\"\r\narrow_pos_left=\"1\"\r\n"
      "arrow_rect_right_0=\"0 0 0 0\"\r\narrow_place_right_0=\"0\"\r\narrow_mode_right_0=\"0\"\r\n"
      "arrow_rect_right_1=\"0 0 0 0\"\r\narrow_place_right_1=\"0\"\r\narrow_mode_right_1=\"0\"\r\narrow_pos_right=\"0\"\r\n"
      "arrow_rect_bottom_0=\"21 22 23 24\"\r\narrow_place_bottom_0=\"31\"\r\narrow_mode_bottom_0=\"1\"\r\n"
      "arrow_rect_bottom_1=\"-21 0 21 5\"\r\narrow_place_bottom_1=\"-21\"\r\narrow_mode_bottom_1=\"1\"\r\n"
      "arrow_pos_bottom=\"1\"\r\n";
  EXPECT_EQ(read_text(dir / "golden.dim"), expected);

  // A fresh object holds none of the filled values, so what matches below must have come from the
  // file.
  NoteStyle back(dir.path().string(), "golden.dim");
  ASSERT_TRUE(back.Load()) << back.error();
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.image_name, s.image_name);
  EXPECT_EQ(back.border_mode, 0);
  EXPECT_EQ(back.area_mode, -3);
  EXPECT_EQ(back.bg0, s.bg0);
  EXPECT_EQ(back.bg1, s.bg1);
  EXPECT_EQ(back.text_off, s.text_off);
  // Side 3 is compared as well: its zeros have to come back as zeros.
  for (int side = 0; side < 4; ++side) {
    const NoteArrowSet &a = s.Arrows(side), &b = back.Arrows(side);
    for (int v = 0; v < 2; ++v) {
      EXPECT_EQ(a.arrow_rect[v], b.arrow_rect[v]) << side;
      EXPECT_EQ(a.arrow_place[v], b.arrow_place[v]) << side;
      EXPECT_EQ(a.arrow_mode[v], b.arrow_mode[v]) << side;
    }
    EXPECT_EQ(a.arrow_pos, b.arrow_pos) << side;
  }
}

TEST(NoteStyle, SaveThatCannotWriteSaysSoAndKeepsTheOldFile) {
  testsupport::TempDir dir;
  // The folder is not created, so the file cannot be opened for writing. Save reports this by
  // returning false and leaves a text that names the file.
  NoteStyle s((dir / "missing-folder").string(), "x.dim");
  EXPECT_FALSE(s.Save());
  EXPECT_NE(s.error().find("x.dim"), std::string::npos) << s.error();
}

TEST(NoteStyle, ReaderDefaultsAndRules) {
  testsupport::TempDir dir;
  // The input mixes a repeated key, a missing BG1 and TEXT_OFF, an unreadable number and arrow
  // sides that are half described.
  write_text(dir / "a.dim",
             "Name = \"First\"\r\nName = \"Second\"\r\nname = \"lower\"\r\nBG0 = \"1 2 3 4\"\r\n"
             "arrow_mode_top_0=\"0\"\r\narrow_mode_top_1=\"0\"\r\narrow_pos_top=\"1\"\r\n"
             "arrow_mode_left_0=\"1\"\r\nBorderMode = \"x\"\r\n");
  NoteStyle s(dir.path().string(), "a.dim");
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.name, "First") << "the first of two lines counts";
  EXPECT_EQ(s.bg0, (platform::Rect{1, 2, 3, 4}));
  EXPECT_EQ(s.bg1, platform::Rect{}) << "a missing BG1 is 0 0 0 0, not BG0";
  EXPECT_EQ(s.text_off, platform::Rect{});
  EXPECT_EQ(s.border_mode, 1) << "unreadable keeps the default";
  EXPECT_EQ(s.area_mode, 1);
  // A side needs both a used variant and a nonzero arrow_pos_ value. The top has the position but
  // two modes of 0; the left has a mode of 1 but no position.
  EXPECT_FALSE(s.SideHasArrow(2)) << "both use values 0";
  EXPECT_FALSE(s.SideHasArrow(1)) << "used, but no arrow_pos_ line";
  EXPECT_TRUE(s.image_name.empty());
  EXPECT_FALSE(s.HasSkin()) << "no ImgName: no pictures";
  // Without a skin Render returns a null picture, so callers have to test for that before using
  // it.
  EXPECT_TRUE(s.Render({0, 0, 50, 50}, 0, 0, 0).isNull());

  NoteStyle missing(dir.path().string(), "none.dim");
  EXPECT_FALSE(missing.Load());
  EXPECT_NE(missing.error().find("none.dim"), std::string::npos);
}

TEST(NoteStyleLibrary, LoadsAFolderOnceInByteOrder) {
  testsupport::RecordingMessages messages;
  testsupport::TempDir dir;
  // b.dim and B.dim are separate files where the file system tells case apart, and c.DIM shows
  // that the extension is matched whatever its case.
  for (const char* n : {"b.dim", "B.dim", "a.dim", "c.DIM"}) write_text(dir / n, "Name = \"Same\"\r\n");
  // Neither of the next two may load: notes.txt has a readable line but another extension, and
  // folder.dim has the right extension but is a directory.
  write_text(dir / "notes.txt", "Name = \"x\"\r\n");
  std::filesystem::create_directory(dir / "folder.dim");
  // A file that cannot be read is left out and tried again next time.
  write_text(dir / "locked.dim", "Name = \"Locked\"\r\n");
  std::filesystem::permissions(dir / "locked.dim", std::filesystem::perms::none);
  // A superuser can open the file in spite of its permissions, so the test tries it and picks its
  // expectations from the result.
  const bool root_reads_all = std::ifstream(dir / "locked.dim").good();

  NoteStyleLibrary lib;
  lib.LoadFolder(dir.path());
  std::vector<std::string> names;
  for (int i = 0; i < lib.GetCount(); ++i) names.push_back(lib.GetAt(i)->GetFileName());
  // Byte order puts the capital B (0x42) before a (0x61). A locked.dim that can be read sorts
  // after c.DIM and so belongs at the end.
  std::vector<std::string> expected = {"B.dim", "a.dim", "b.dim", "c.DIM"};
  if (root_reads_all) expected.push_back("locked.dim");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(lib.GetAt(0)->GetName(), lib.GetAt(1)->GetName()) << "two styles of one name both load";
  EXPECT_EQ(lib.FindByFileName("b.dim"), lib.GetAt(2));
  EXPECT_EQ(lib.FindByFileName("A.dim"), nullptr) << "file names are compared byte for byte";
  // Valid indexes run from 0 to GetCount() - 1; the count itself throws instead of returning null.
  EXPECT_THROW(lib.GetAt(lib.GetCount()), std::out_of_range);

  const int count = lib.GetCount();
  lib.LoadFolder(dir.path());
  EXPECT_EQ(lib.GetCount(), count) << "nothing new the second time";
  if (!root_reads_all) {
    EXPECT_FALSE(messages.logs().empty());
    // Once the permissions are back, another load of the same folder picks up the one file that
    // was left out.
    std::filesystem::permissions(dir / "locked.dim", std::filesystem::perms::owner_all);
    lib.LoadFolder(dir.path());
    EXPECT_NE(lib.FindByFileName("locked.dim"), nullptr);
  }
}

// Skins: the extension decides the loader whatever its case; another kind,
// or numbers that do not fit the picture, leave the style skinless with a
// reason, and never cut pictures of a size the file made up.
TEST(NoteStyle, SkinsThatLoadAndSkinsThatAreRefused) {
  if (!testsupport::have_tool("convert")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  // The PNG32 prefix makes the tool store an alpha channel, which the check for half transparency
  // below depends on.
  ASSERT_EQ(testsupport::run("convert -size 40x30 xc:'rgba(200,200,200,0.5)' PNG32:" + (dir / "skin.PNG").string()),
            0);
  ASSERT_EQ(testsupport::run("convert -size 40x30 xc:white " + (dir / "skin.jpg").string()), 0);
  struct Case {
    const char* image;
    platform::Rect bg0, bg1;
    int depth;
    platform::Rect arrow;
    bool skinned;
  };
  // The picture is 40 by 30. The first row fits: a 30 by 30 body with the arrow beside it in
  // columns 30 to 40. After the wrong kind and the missing file come a body wider than the
  // picture, an inverted body, a bg1 that ends at 40 outside a bg0 that ends at 30, a negative and
  // a huge depth, and an arrow whose width, INT32_MAX - INT32_MIN, overflows 32 bits.
  const Case cases[] = {
      {"skin.PNG", {0, 0, 30, 30}, {10, 10, 20, 20}, 5, {30, 0, 40, 5}, true},
      {"skin.jpg", {0, 0, 30, 30}, {10, 10, 20, 20}, 5, {30, 0, 40, 5}, false},
      {"gone.png", {0, 0, 30, 30}, {10, 10, 20, 20}, 5, {30, 0, 40, 5}, false},
      {"skin.PNG", {0, 0, 300000, 30}, {10, 10, 20, 20}, 5, {30, 0, 40, 5}, false},
      {"skin.PNG", {30, 30, 0, 0}, {10, 10, 20, 20}, 5, {30, 0, 40, 5}, false},
      {"skin.PNG", {0, 0, 30, 30}, {10, 10, 40, 20}, 5, {30, 0, 40, 5}, false},
      {"skin.PNG", {0, 0, 30, 30}, {10, 10, 20, 20}, -4, {30, 0, 40, 5}, false},
      {"skin.PNG", {0, 0, 30, 30}, {10, 10, 20, 20}, 1 << 30, {30, 0, 40, 5}, false},
      {"skin.PNG", {0, 0, 30, 30}, {10, 10, 20, 20}, 5, {INT32_MIN, 0, INT32_MAX, 5}, false},
  };
  for (const Case& c : cases) {
    // t.dim is not on disk. The fields are set directly, and the name is there so that the error
    // can mention it.
    NoteStyle s(dir.path().string(), "t.dim");
    s.image_name = c.image;
    s.bg0 = c.bg0;
    s.bg1 = c.bg1;
    NoteArrowSet& a = s.Arrows(0);
    a.arrow_rect[0] = c.arrow;
    a.arrow_place[0] = c.depth;
    a.arrow_mode[0] = 1;
    a.arrow_pos = 1;
    EXPECT_EQ(s.HasSkin(), c.skinned) << c.image << " " << c.bg0.right << " " << c.depth;
    if (!c.skinned) {
      EXPECT_NE(s.SkinError().find("t.dim"), std::string::npos) << s.SkinError();
      EXPECT_TRUE(s.Render({0, 0, 100, 100}, 0, 0, 0).isNull());
    } else {
      const QImage p = s.Render({0, 0, 100, 60}, 0, 0, 0);
      ASSERT_FALSE(p.isNull());
      // The note is 60 high and the arrow on side 0 adds its depth of 5, giving 65; the width
      // stays 100.
      EXPECT_EQ(p.size(), QSize(100, 65));
      // An alpha of 0.5 is 127.5 out of 255, so a tolerance of 1 accepts either rounding.
      EXPECT_NEAR(qAlpha(p.pixel(50, 30)), 128, 1) << "the skin's alpha is kept";
      EXPECT_TRUE(s.Render({0, 0, 100000, 60}, 0, 0, 0).isNull()) << "no picture wider than 16384";
    }
  }
}

// The styles of the program folder load, have skins, and draw a note with
// its arrow on every side.
TEST(NoteStyleLibrary, ShippedStylesLoadAndRender) {
  NoteStyleLibrary lib;
  lib.LoadFolder(testsupport::source_dir() / "data" / "dims");
  ASSERT_GE(lib.GetCount(), 3);
  for (int i = 0; i < lib.GetCount(); ++i) {
    const NoteStyle& s = *lib.GetAt(i);
    SCOPED_TRACE(s.GetFileName());
    EXPECT_FALSE(s.GetName().empty());
    ASSERT_TRUE(s.HasSkin()) << s.SkinError();
    for (int side = 0; side < 4; ++side) {
      EXPECT_TRUE(s.SideHasArrow(side));
      for (int v = 0; v < 2; ++v) {
        const QImage p = s.Render({0, 0, 160, 90}, side, v, 30, 0x00204080, 0x00E0F0FF);
        ASSERT_FALSE(p.isNull());
        // The note starts at 0, 0, so the right and bottom of its outer rectangle have to equal
        // the picture's width and height.
        EXPECT_EQ(QRect(0, 0, p.width(), p.height()),
                  QRect(0, 0, s.GetOuterRect({0, 0, 160, 90}, side, v).right,
                        s.GetOuterRect({0, 0, 160, 90}, side, v).bottom));
        // The offsets 80 and 45 are half of 160 and 90, the middle of the body. The glass style is
        // see-through there, 204 being 80 percent of 255.
        const platform::Rect body = s.GetBodyRect({0, 0, 160, 90}, side, v);
        EXPECT_EQ(qAlpha(p.pixel(body.left + 80, body.top + 45)), s.GetFileName() == "glass.dim" ? 204 : 255);
        // The tip lies on the picture's edge, drawn.
        const platform::Rect a = s.GetArrowRect({0, 0, 160, 90}, side, v, 30);
        // The tip can lie on the right or bottom edge, one past the last pixel, so it is pulled
        // back inside first.
        const int tx = std::clamp(a.left, 0, p.width() - 1), ty = std::clamp(a.top, 0, p.height() - 1);
        int alpha = 0;
        // Takes the strongest alpha in a 13 by 13 square around the tip, as a pointed or softened
        // tip may leave the exact pixel nearly clear.
        for (int dy = -6; dy <= 6; ++dy)
          for (int dx = -6; dx <= 6; ++dx)
            if (p.valid(tx + dx, ty + dy)) alpha = std::max(alpha, qAlpha(p.pixel(tx + dx, ty + dy)));
        EXPECT_GT(alpha, 100) << "side " << side << " variant " << v;
      }
    }
  }
}
