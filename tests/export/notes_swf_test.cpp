// A still project whose callout notes and text field, in the colours a new
// object gets, fill most of the page for the whole movie: the exported movie
// read back by swf-parser (bodies, texts as glyphs, the edit text and when
// each is shown), and shown by the web SWF player as the editor draws the
// page at zoom 100. Kept as artefacts: notes.swf, notes.png (the editor's
// page) and notes-player.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <map>

#include "export/swf_export.h"
#include "items/object_profile.h"
#include "items/text_objects.h"
#include "platform/profile.h"
#include "swf_player.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr uint32_t kEnd = 2000;

// The objects' defaults come from an empty profile of the test's own.
class NotesProject {
 public:
  NotesProject() : profile_(dir_ / "objects.ini") {
    set_object_profile(&profile_);
    movie = MakeMovie(kWidth, kHeight, 0);
    AddFrame(*movie, 0, {{{0, 0, kWidth, kHeight}, Flat(kWidth, kHeight, 0xFFFFFF)}});
    movie->end_ms = kEnd;
    // Tails pointing into the middle, so that every zone side is used.
    Note(0, {16, 12, 188, 112}, 200, 140, "A rectangle callout with its tail to the middle");
    Note(1, {212, 12, 384, 112}, 200, 140, "A rounded callout, corners cut sixteen pixels");
    Note(1, {16, 168, 188, 236}, 200, 150, "Rounded, tail up");
    Note(0, {212, 168, 384, 236}, 200, 150, "Straight, tail up");
    auto* field = new text_field_object(0, kEnd);
    field->x1 = 16, field->y1 = 252, field->x2 = 384, field->y2 = 284;
    field->text = "Type your name here";
    movie->objects.add_object(ObjectPtr(field));
  }
  ~NotesProject() { set_object_profile(nullptr); }

  std::unique_ptr<vistrel> movie;

 private:
  void Note(int32_t shape, platform::Rect box, int tx, int ty, const std::string& text) {
    auto* n = new note_object(0, kEnd);
    n->shape = shape;
    n->x1 = box.left, n->y1 = box.top, n->x2 = box.right, n->y2 = box.bottom;
    n->tip_x = tx, n->tip_y = ty;
    n->text = text;
    movie->objects.add_object(ObjectPtr(n));
  }

  testsupport::TempDir dir_;
  platform::Profile profile_;
};

struct Edges {
  int straight = 0, curved = 0;
};

Edges CountEdges(const QJsonObject& shape_tag) {
  Edges e;
  for (const auto& rv : shape_tag["shape"].toObject()["records"].toArray()) {
    const QJsonObject r = rv.toObject();
    if (r.contains("delta")) ++(r.contains("controlDelta") ? e.curved : e.straight);
  }
  return e;
}

TEST(NotesSwf, StillProjectOfNotesAndAField) {
  ORV_REQUIRE_SWF_PARSER();
  NotesProject project;
  testsupport::TempDir dir;

  const QImage page = EditorPictureAt(*project.movie, 1000);
  KeepPicture(page, "notes.png");
  // The editor's page: white bodies outlined in black, black text.
  EXPECT_EQ(page.pixelColor(100, 60), QColor(Qt::white));
  EXPECT_LT(qGray(page.pixel(16, 60)), 200) << "left edge of the first note";
  EXPECT_EQ(page.pixelColor(212 + 2, 12 + 2), QColor(Qt::white)) << "outside the rounded corner";

  const auto path = dir / "notes.swf";
  ASSERT_EQ(ExportProjectAsSwf(*project.movie, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "notes.swf");
  const QJsonObject parsed = swftest::ParseSwf(path);
  const auto tags = TagsWithFrames(parsed);

  // The four bodies (the recorded picture's blocks have a bitmap fill):
  // straight edges for the rectangle callouts, four corners for the rounded
  // ones; by their top-left bound (twips), which the tip may widen.
  std::map<std::pair<int, int>, Edges> bodies;
  std::map<int, int> placed_frame, removed_frame;  // by character id
  std::map<int, int> id_at_depth;
  int texts = 0, fields = 0;
  for (const auto& t : tags) {
    const QString type = t.tag["type"].toString();
    if (type == "DefineShape") {
      bool bitmap = false;
      for (const auto& f : t.tag["shape"].toObject()["initialStyles"].toObject()["fill"].toArray())
        bitmap |= f.toObject().contains("bitmapId");
      if (bitmap) continue;
      const QJsonObject b = t.tag["bounds"].toObject();
      bodies[{b["xMin"].toInt(), b["yMin"].toInt()}] = CountEdges(t.tag);
    } else if (type == "DefineText") {
      ++texts;
    } else if (type == "DefineDynamicText") {
      ++fields;
      EXPECT_EQ(t.tag["text"].toString(), "Type your name here");
      EXPECT_TRUE(t.tag["variableName"].toString().startsWith("edit"));
      EXPECT_TRUE(t.tag["border"].toBool());
      EXPECT_FALSE(t.tag["password"].toBool());
      EXPECT_FALSE(t.tag["readonly"].toBool());
      const QJsonObject c = t.tag["color"].toObject();
      EXPECT_EQ(c["r"].toInt() + c["g"].toInt() + c["b"].toInt(), 0) << "black text";
    } else if (type == "PlaceObject" && t.tag.contains("characterId") && !t.tag["characterId"].isNull()) {
      placed_frame[t.tag["characterId"].toInt()] = t.frame;
      id_at_depth[t.tag["depth"].toInt()] = t.tag["characterId"].toInt();
    } else if (type == "RemoveObject" && id_at_depth.count(t.tag["depth"].toInt())) {
      removed_frame[id_at_depth[t.tag["depth"].toInt()]] = t.frame;
    }
  }
  ASSERT_EQ(bodies.size(), 4u);
  int straight = 0, rounded = 0;
  for (const auto& [at, e] : bodies) {
    straight += e.straight == 7 && e.curved == 0;
    rounded += e.curved == 4;
  }
  EXPECT_EQ(straight, 2);
  EXPECT_EQ(rounded, 2);
  ASSERT_TRUE(bodies.count({16 * 20, 12 * 20})) << "the first note, its tail down to the right";
  EXPECT_EQ((bodies[{16 * 20, 12 * 20}].straight), 7);
  EXPECT_EQ(fields, 1);
  EXPECT_GE(texts, 8) << "each note's words as static texts";
  // Everything of the notes shows from the first frame to the movie's end.
  int shown = 0;
  for (const auto& [id, frame] : placed_frame) {
    if (frame != 0 && frame != 1) continue;
    ++shown;
    if (removed_frame.count(id)) {
      EXPECT_GE(removed_frame[id], 20) << "character " << id;
    }
  }
  EXPECT_GE(shown, 4 + 1 + texts);
}

// The page in the web player against the editor's, cell by cell: the
// bodies, tails, outlines and glyph texts of the notes and the field's box
// darken the same cells alike; the page and the bodies stay white.
TEST(NotesSwf, PlayerShowsThePageAsTheEditorDrawsIt) {
  ORV_REQUIRE_SWF_PLAYER();
  NotesProject project;
  testsupport::TempDir dir;
  const auto path = dir / "notes.swf";
  ASSERT_EQ(ExportProjectAsSwf(*project.movie, path, 1, nullptr), 1);
  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(path)) << player.error();
  ASSERT_EQ(player.movie().width, kWidth);
  ASSERT_EQ(player.movie().height, kHeight);
  ASSERT_TRUE(player.PlayToTime(1000)) << player.error();
  const QImage shown = player.Picture();
  ASSERT_FALSE(shown.isNull()) << player.error();
  KeepPicture(shown, "notes-player.png");
  const QImage editor = EditorPictureAt(*project.movie, 1000);

  // White where neither draws anything: the page and inside the bodies.
  const std::vector<QPoint> white = {{200, 4},  {4, 150},   {395, 150}, {200, 295}, {150, 95},
                                     {340, 95}, {150, 225}, {340, 225}, {200, 120}, {300, 275}};
  EXPECT_EQ(PixelDifferences(shown, editor, white, 12), "");
  // Darkness per 16 x 16 cell, outside the field's text (the movie's field
  // shows it in the player's own device font). The movie's texts sit a few
  // pixels lower than the editor's (their lines start 4 pixels lower), so a
  // cell is matched with the player's cell up to 4 pixels further down.
  auto darkness = [](const QImage& img, int x0, int y0) {
    int sum = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 16; ++x) sum += 255 - qGray(img.pixel(x, y));
    return sum / 256;
  };
  std::string differences;
  int inked = 0;
  for (int y = 0; y + 16 <= kHeight; y += 16)
    for (int x = 0; x + 16 <= kWidth; x += 16) {
      if (y + 16 > 252 && y < 284 && x < 384) continue;  // the field's text
      const int b = darkness(editor, x, y);
      int best = 255, a = 0;
      for (int dy = 0; dy <= 4 && y + dy + 16 <= kHeight; ++dy) {
        const int d = darkness(shown, x, y + dy);
        if (std::abs(d - b) < best) best = std::abs(d - b), a = d;
      }
      inked += b > 8;
      if (best > 24)
        differences += "cell " + std::to_string(x) + "," + std::to_string(y) + ": player " + std::to_string(a) +
                       ", editor " + std::to_string(b) + "\n";
    }
  EXPECT_EQ(differences, "");
  EXPECT_GT(inked, 60) << "outlines, tails and texts cover many cells";
}

}  // namespace
