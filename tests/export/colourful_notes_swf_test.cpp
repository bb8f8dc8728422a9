// A still project without control bar whose colourful notes, of the three
// shipped styles with arrows on all four sides and rich text, cover much of
// the page: swf-parser reads one lossless bitmap with alpha for each note,
// shown for the whole movie; the web SWF player shows the page as the
// editor draws it at zoom 100. Kept as artefacts: colourful-notes.swf,
// colourful-notes.png (the editor's page) and colourful-notes-player.png.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <set>

#include "export/swf_export.h"
#include "items/text_objects.h"
#include "items/note_style.h"
#include "items/rich_text.h"
#include "swf_player.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr uint32_t kEnd = 2000;

// The notes' rich text needs the fonts of a GUI application.
void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "export_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

struct NoteSpec {
  const char* style;
  platform::Rect box;
  int side, variant, position;
  uint32_t fill, line;  // COLORREFs
  const char* rtf;
};

const NoteSpec kNotes[] = {
    {"rounded.dim", {16, 12, 186, 100}, 0, 0, 30, 0x00D0F0FF, 0x00803000,
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red200\\green0\\blue0;}"
     "\\pard\\f0\\fs20 Click \\b Save\\b0  to keep\\par \\cf1 your work\\cf0\\par}"},
    {"square.dim", {212, 12, 360, 110}, 3, 1, 20, 0x0080FFFF, 0x00004080,
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs24 \\i Centred\\i0\\par}"},
    {"glass.dim", {16, 170, 190, 280}, 2, 1, 60, 0x00FFE0C0, 0x00602000,
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Caf\\'e9 glass\\par}"},
    {"rounded.dim", {240, 160, 384, 280}, 1, 0, 10, 0x00C0FFC0, 0x00006000,
     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qr\\f0\\fs20 Left arrow\\par}"},
};

class ColourfulProject {
 public:
  ColourfulProject() {
    EnsureGuiApplication();
    note_style_library().LoadFolder(testsupport::source_dir() / "data" / "dims");
    movie = MakeMovie(kWidth, kHeight, 0);
    AddFrame(*movie, 0, {{{0, 0, kWidth, kHeight}, Flat(kWidth, kHeight, 0xFFFFFF)}});
    movie->end_ms = kEnd;
    for (const NoteSpec& s : kNotes) {
      auto* n = new colorful_note_object(0, kEnd);
      n->style_name = s.style;
      n->find_style();
      n->x1 = s.box.left, n->y1 = s.box.top, n->x2 = s.box.right, n->y2 = s.box.bottom;
      n->arrow_side = s.side, n->arrow_variant = s.variant, n->arrow_position = s.position;
      n->fill_color = make_colour_word(s.fill, 255);
      n->line_color = make_colour_word(s.line, 255);
      n->rich_text.assign(s.rtf, s.rtf + std::strlen(s.rtf));
      movie->objects.add_object(ObjectPtr(n));
    }
  }
  std::unique_ptr<vistrel> movie;
};

// Lossless bitmaps with alpha: width, height, and how many pixels are partly
// or wholly transparent.
struct AlphaBitmap {
  int width = 0, height = 0, clear = 0, partial = 0;
};

AlphaBitmap ReadAlphaBitmap(const QJsonObject& tag) {
  const std::vector<uint8_t> body = HexBytes(tag["data"]);
  AlphaBitmap b;
  if (body.size() < 5 || body[0] != 5) return b;
  b.width = body[1] | (body[2] << 8);
  b.height = body[3] | (body[4] << 8);
  std::vector<uint8_t> raw(size_t(b.width) * b.height * 4);
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, body.data() + 5, body.size() - 5), Z_OK);
  for (size_t i = 0; i < raw.size(); i += 4) {
    b.clear += raw[i] == 0;
    b.partial += raw[i] > 0 && raw[i] < 255;
  }
  return b;
}

// Points inside each body away from its text, beside the arrows and on the
// page between the notes.
const std::vector<QPoint> kBodyPoints = {{150, 85}, {330, 95}, {170, 265}, {370, 265},
                                         {100, 60}, {300, 70}, {110, 240}, {330, 235}};
const std::vector<QPoint> kPagePoints = {{200, 4}, {4, 150}, {396, 150}, {200, 296}, {200, 140}, {395, 8}};

TEST(ColourfulNotesSwf, BitmapsWithAlphaForEachNote) {
  ORV_REQUIRE_SWF_PARSER();
  ColourfulProject project;
  testsupport::TempDir dir;
  const QImage page = EditorPictureAt(*project.movie, 1000);
  KeepPicture(page, "colourful-notes.png");
  // The editor's page: bodies in their fill colours, the page white.
  for (const QPoint& p : kPagePoints) EXPECT_EQ(page.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
  EXPECT_EQ(page.pixelColor(150, 85), QColor(0xFF, 0xF0, 0xD0)) << "the first note's fill";

  const auto path = dir / "colourful-notes.swf";
  ASSERT_EQ(ExportProjectAsSwf(*project.movie, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "colourful-notes.swf");
  const QJsonObject parsed = swftest::ParseSwf(path);
  std::vector<AlphaBitmap> notes;
  std::map<int, int> placed;  // character -> frame
  std::set<std::pair<int, int>> places;  // translations, twips
  for (const auto& t : TagsWithFrames(parsed)) {
    const QString type = t.tag["type"].toString();
    if (type == "DefineBitmap" && t.tag["mediaType"].toString() == "image/x-swf-lossless2") {
      const AlphaBitmap b = ReadAlphaBitmap(t.tag);
      if (b.clear > 0) notes.push_back(b);
    } else if (type == "PlaceObject" && t.tag.contains("characterId") && !t.tag["characterId"].isNull()) {
      placed[t.tag["characterId"].toInt()] = t.frame;
      const QJsonObject m = t.tag["matrix"].toObject();
      places.insert({m["translateX"].toInt(), m["translateY"].toInt()});
    }
  }
  ASSERT_EQ(notes.size(), std::size(kNotes));
  for (size_t i = 0; i < notes.size(); ++i) {
    const NoteSpec& s = kNotes[i];
    const NoteStyle* style = note_style_library().FindByFileName(s.style);
    ASSERT_NE(style, nullptr);
    const platform::Rect outer = style->GetOuterRect(s.box, s.side, s.variant);
    bool found = false;
    for (const AlphaBitmap& b : notes) found |= b.width == outer.right && b.height == outer.bottom;
    EXPECT_TRUE(found) << "a bitmap of " << outer.right << " x " << outer.bottom << " for note " << i;
    // The picture's corner: the body at the note's rectangle, 2 twips up and left.
    const platform::Rect body = style->GetBodyRect(s.box, s.side, s.variant);
    EXPECT_TRUE(places.count({(s.box.left - body.left) * 20 - 2, (s.box.top - body.top) * 20 - 2})) << "note " << i;
  }
  for (const AlphaBitmap& b : notes) EXPECT_GT(b.partial, 20) << "soft edges";
  int first_frame = 0;
  for (const auto& [id, frame] : placed) first_frame += frame <= 1;
  EXPECT_GE(first_frame, int(std::size(kNotes)));
}

TEST(ColourfulNotesSwf, PlayerShowsThePageAsTheEditorDrawsIt) {
  ORV_REQUIRE_SWF_PLAYER();
  ColourfulProject project;
  testsupport::TempDir dir;
  const auto path = dir / "colourful-notes.swf";
  ASSERT_EQ(ExportProjectAsSwf(*project.movie, path, 1, nullptr), 1);
  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(path)) << player.error();
  ASSERT_TRUE(player.PlayToTime(1000)) << player.error();
  const QImage shown = player.Picture();
  ASSERT_FALSE(shown.isNull()) << player.error();
  KeepPicture(shown, "colourful-notes-player.png");
  const QImage editor = EditorPictureAt(*project.movie, 1000);

  EXPECT_EQ(PixelDifferences(shown, editor, kPagePoints, 8), "");
  EXPECT_EQ(PixelDifferences(shown, editor, kBodyPoints, 8), "");
  // Arrows, borders, glows and texts: every 8 x 8 cell alike on average.
  std::string differences;
  for (int y = 0; y + 8 <= kHeight; y += 8)
    for (int x = 0; x + 8 <= kWidth; x += 8) {
      int diff[3] = {0, 0, 0};
      for (int yy = y; yy < y + 8; ++yy)
        for (int xx = x; xx < x + 8; ++xx) {
          const QRgb a = shown.pixel(xx, yy), b = editor.pixel(xx, yy);
          diff[0] += qRed(a) - qRed(b), diff[1] += qGreen(a) - qGreen(b), diff[2] += qBlue(a) - qBlue(b);
        }
      for (int c = 0; c < 3; ++c)
        if (std::abs(diff[c]) / 64 > 10) {
          differences += "cell " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                         ": " + std::to_string(diff[c] / 64) + "\n";
          break;
        }
    }
  EXPECT_EQ(differences, "");
}

}  // namespace
