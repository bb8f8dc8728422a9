// Shapes and groups of a project in the exported SWF, read back by
// swf-parser: shape bounds, fill and line styles, closed outlines, the frames
// they are placed and removed in, group children, and bitmaps defined before
// any placement of them; and the movie played in the web player against the
// editor's picture.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <map>
#include <set>

#include "export/swf_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/shape_objects.h"
#include "swf_player.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

template <class T>
T* Put(vistrel& movie, T* object, platform::Rect r, uint32_t start, uint32_t end) {
  object->x1 = r.left, object->y1 = r.top, object->x2 = r.right, object->y2 = r.bottom;
  object->start_ms = start;
  object->end_ms = end;
  movie.objects.add_object(ObjectPtr(object));
  return object;
}

struct Shape {
  int frame = -1;
  QJsonObject tag;
  int placed = -1, removed = -1, depth = -1;
  QJsonObject bounds() const { return tag["bounds"].toObject(); }
  QJsonObject styles() const { return tag["shape"].toObject()["initialStyles"].toObject(); }
  QJsonObject fill() const { return styles()["fill"].toArray()[0].toObject()["color"].toObject(); }
  QJsonArray lines() const { return styles()["line"].toArray(); }
  // The pen walked through every record: where it ends against where it
  // started, and how many straight and curved edges it took.
  struct Walk {
    int64_t sx = 0, sy = 0, x = 0, y = 0;
    int edges = 0, curves = 0;
  };
  Walk walk() const {
    Walk w;
    bool first = true;
    for (const auto& rv : tag["shape"].toObject()["records"].toArray()) {
      const QJsonObject r = rv.toObject();
      if (r.contains("moveTo") && !r["moveTo"].isNull()) {
        w.x = r["moveTo"].toObject()["x"].toInt();
        w.y = r["moveTo"].toObject()["y"].toInt();
        if (first) w.sx = w.x, w.sy = w.y, first = false;
      }
      if (r.contains("delta")) {
        w.x += r["delta"].toObject()["x"].toInt();
        w.y += r["delta"].toObject()["y"].toInt();
        ++(r.contains("controlDelta") ? w.curves : w.edges);
      }
    }
    return w;
  }
};

// Vector shapes (no bitmap fill) by their top-left bound, with the frames
// they are placed and removed in.
std::map<std::pair<int, int>, Shape> VectorShapes(const std::vector<FrameTag>& tags) {
  std::map<int, Shape> by_id;
  for (const auto& t : tags) {
    if (t.tag["type"] != "DefineShape") continue;
    bool bitmap = false;
    for (const auto& f : t.tag["shape"].toObject()["initialStyles"].toObject()["fill"].toArray())
      bitmap |= f.toObject().contains("bitmapId");
    if (!bitmap) by_id[t.tag["id"].toInt()] = Shape{t.frame, t.tag};
  }
  std::map<int, int> id_at_depth;
  for (const auto& t : tags) {
    if (t.tag["type"] == "PlaceObject" && by_id.count(t.tag["characterId"].toInt())) {
      Shape& s = by_id[t.tag["characterId"].toInt()];
      s.placed = t.frame;
      s.depth = t.tag["depth"].toInt();
      id_at_depth[s.depth] = t.tag["characterId"].toInt();
    } else if (t.tag["type"] == "RemoveObject" && id_at_depth.count(t.tag["depth"].toInt())) {
      by_id[id_at_depth[t.tag["depth"].toInt()]].removed = t.frame;
    }
  }
  std::map<std::pair<int, int>, Shape> out;
  for (auto& [id, s] : by_id) out[{s.bounds()["xMin"].toInt(), s.bounds()["yMin"].toInt()}] = s;
  return out;
}

std::vector<uint8_t> FlatImage(int w, int h) {
  Owned<ImageSurface> s(surface_create(w, h, 24, surface_masks::kDibRed, surface_masks::kDibGreen,
                                       surface_masks::kDibBlue));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) s->row(y)[x] = uint8_t(x * 7 + y);
  uint32_t length = 0;
  Owned<EncodedFrame> e(lossless_encode(s.get(), &length, kMethodZlib9));
  const auto* bytes = reinterpret_cast<const uint8_t*>(e.get());
  return std::vector<uint8_t>(bytes, bytes + length);
}

// The shapes project: over a grey recorded page of 120 x 90, a translucent
// rectangle, rounded ones, an ellipse, lines, a group of two (one hidden),
// a picture, and a group holding a picture.
struct ShapesProject {
  std::unique_ptr<vistrel> movie;
  rect_object* grouped_rect = nullptr;
  ellipse_object* hidden_child = nullptr;
};

ShapesProject MakeShapesProject() {
  ShapesProject p;
  p.movie = MakeMovie(120, 90, 0);
  vistrel* movie = p.movie.get();
  AddFrame(*movie, 0, {{{0, 0, 120, 90}, Flat(120, 90, 0x808080)}});

  // Added on top of each other, so the last one is the first in the list.
  auto* rect = Put(*movie, new rect_object(0, 0), {60, 40, 10, 10}, 500, 1900);  // dragged right to left
  rect->fill_color = 0x3366FF80;  // red FF, green 66, blue 33, alpha 80
  rect->line_color = 0x00FF00FF;
  rect->line_width = 2;
  auto* round = Put(*movie, new rect_object(0, 0), {70, 10, 110, 30}, 0, 900);
  round->corner_kind = 1;
  auto* small = Put(*movie, new rect_object(0, 0), {70, 50, 76, 80}, 0, 900);  // too narrow for 10-pixel corners
  small->corner_kind = 1;
  auto* ellipse = Put(*movie, new ellipse_object(0, 0), {60, 80, 20, 50}, 0, 900);
  ellipse->line_width = 9;  // wider than 4: 80 twips
  auto* line = Put(*movie, new line_object(0, 0), {5, 85, 115, 85}, 0, 900);
  line->line_type = 2;
  line->line_width = 3;
  Put(*movie, new line_object(0, 0), {7, 7, 7, 7}, 0, 900);  // zero length: nothing
  auto* group = new group_object(0, 0);
  auto* a = p.grouped_rect = new rect_object(0, 0);
  a->x1 = 2, a->y1 = 60, a->x2 = 8, a->y2 = 66, a->start_ms = 100, a->end_ms = 200;
  auto* b = p.hidden_child = new ellipse_object(0, 0);
  b->x1 = 3, b->y1 = 70, b->x2 = 9, b->y2 = 76, b->visible = 0;
  group->add_child(ObjectPtr(a));
  group->add_child(ObjectPtr(b));
  Put(*movie, group, {0, 0, 0, 0}, 2000, 2900);

  // A picture shown by an image object from 1500 ms, and by a group's child
  // whose own start (3000) is later but which the group shows from 1000.
  AddFrame(*movie, 3500, {{{0, 0, 10, 10}, Flat(10, 10, 0x101010)}});
  auto entry = std::make_unique<image_cache_entry>();
  entry->path = "pic.bmp";
  entry->image_data = FlatImage(8, 6);
  movie->objects.images().push_back(std::move(entry));
  auto* outside = new image_object(0, 0);
  outside->path = "pic.bmp";
  Put(*movie, outside, {90, 60, 98, 66}, 1500, 2500);
  auto* pictures = new group_object(0, 0);
  auto* child = new image_object(3000, 3500);
  child->path = "pic.bmp";
  child->x1 = 100, child->y1 = 70, child->x2 = 108, child->y2 = 76;
  pictures->add_child(ObjectPtr(child));
  Put(*movie, pictures, {0, 0, 0, 0}, 1000, 3000);
  return p;
}

TEST(ShapeSwfExport, ShapesAndGroupsReadBackBySwfParser) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  ShapesProject project = MakeShapesProject();
  auto& movie = project.movie;
  rect_object* a = project.grouped_rect;
  ellipse_object* b = project.hidden_child;

  const auto path = dir / "shapes.swf";
  ASSERT_EQ(ExportProjectAsSwf(*movie, path, 1, nullptr), 1);
  const QJsonObject parsed = swftest::ParseSwf(path);
  const auto tags = TagsWithFrames(parsed);
  auto shapes = VectorShapes(tags);

  // The rectangle: ordered bounds in twips, RGBA fill, a 40-twip line.
  ASSERT_TRUE(shapes.count({200, 200}));
  const Shape& r = shapes[{200, 200}];
  EXPECT_EQ(r.bounds()["xMax"].toInt(), 1200);
  EXPECT_EQ(r.bounds()["yMax"].toInt(), 800);
  EXPECT_EQ(r.fill()["r"].toInt(), 0xFF);
  EXPECT_EQ(r.fill()["g"].toInt(), 0x66);
  EXPECT_EQ(r.fill()["b"].toInt(), 0x33);
  EXPECT_EQ(r.fill()["a"].toInt(), 0x80);
  ASSERT_EQ(r.lines().size(), 1);
  EXPECT_EQ(r.lines()[0].toObject()["width"].toInt(), 40);
  EXPECT_EQ(r.lines()[0].toObject()["fill"].toObject()["color"].toObject()["g"].toInt(), 255);
  EXPECT_EQ(r.placed, 5);
  EXPECT_EQ(r.removed, 20);
  EXPECT_EQ(r.walk().edges, 4);

  // Rounded: eight edges and four corners that close at the start; a
  // narrow one has its corners cut to half its width and still closes.
  for (auto key : {std::pair{1400, 200}, std::pair{1400, 1000}}) {
    ASSERT_TRUE(shapes.count(key)) << key.first << "," << key.second;
    const Shape::Walk w = shapes[key].walk();
    EXPECT_EQ(w.curves, 4);
    EXPECT_EQ(w.x, w.sx);
    EXPECT_EQ(w.y, w.sy);
  }
  const Shape& wide = shapes[{1400, 200}];
  const Shape& narrow = shapes[{1400, 1000}];
  EXPECT_EQ(wide.walk().sx, 1400 + 200);
  EXPECT_EQ(narrow.walk().sx, 1400 + 60);
  EXPECT_EQ(narrow.bounds()["xMax"].toInt(), 1520);

  // The ellipse: ordered bounds, capped line.
  ASSERT_TRUE(shapes.count({400, 1000}));
  const Shape& e = shapes[{400, 1000}];
  EXPECT_EQ(e.bounds()["xMax"].toInt(), 1200);
  EXPECT_EQ(e.bounds()["yMax"].toInt(), 1600);
  EXPECT_EQ(e.walk().curves, 8);
  EXPECT_EQ(e.lines()[0].toObject()["width"].toInt(), 80);

  // The line: a closed ten-point polygon at 20 twips whatever its width.
  const Shape* l = nullptr;
  for (auto& [k, s] : shapes)
    if (s.walk().edges == 10) l = &s;
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->bounds()["xMin"].toInt(), 100);
  EXPECT_EQ(l->bounds()["xMax"].toInt(), 2300);
  EXPECT_EQ(l->lines()[0].toObject()["width"].toInt(), 20);
  EXPECT_EQ(l->walk().x, l->walk().sx);

  // The group's children, with the group's span (20 to 30), on two depths;
  // the hidden child is shown as the group is.
  ASSERT_TRUE(shapes.count({40, 1200}));
  ASSERT_TRUE(shapes.count({60, 1400}));
  const Shape& ga = shapes[{40, 1200}];
  const Shape& gb = shapes[{60, 1400}];
  EXPECT_EQ(ga.placed, 20);
  EXPECT_EQ(ga.removed, 30);
  EXPECT_EQ(gb.placed, 20);
  EXPECT_NE(ga.depth, gb.depth);
  EXPECT_EQ(shapes.size(), 7u) << "nothing for the zero-length line";

  // Every placed character was defined before.
  std::set<int> defined;
  int placed_at_1000 = 0;
  for (const auto& t : tags) {
    if (t.tag.contains("id")) defined.insert(t.tag["id"].toInt());
    if (t.tag["type"] == "PlaceObject" && t.tag.contains("characterId") && !t.tag["characterId"].isNull()) {
      EXPECT_TRUE(defined.count(t.tag["characterId"].toInt()))
          << "character " << t.tag["characterId"].toInt() << " placed in frame " << t.frame << " before its definition";
      placed_at_1000 += t.frame == 10;
    }
  }
  EXPECT_EQ(placed_at_1000, 1) << "the group's picture is shown from 1000 ms";

  // The project itself keeps its children's own times.
  EXPECT_EQ(a->start_ms, 100u);
  EXPECT_EQ(b->visible, 0u);
}

}  // namespace

namespace {

// Played in the web player the preview uses, the movie shows what the
// editor shows at the same time, at points inside each object and on the
// page around them.
TEST(ShapeSwfExport, PlayerShowsWhatTheEditorShows) {
  ORV_REQUIRE_SWF_PLAYER();
  testsupport::TempDir dir;
  ShapesProject project = MakeShapesProject();
  vistrel& movie = *project.movie;
  const auto path = dir / "shapes.swf";
  ASSERT_EQ(ExportProjectAsSwf(movie, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "shapes.swf");

  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(path)) << player.error();
  ASSERT_EQ(player.movie().width, 120);
  ASSERT_EQ(player.movie().height, 90);

  const QPoint page{115, 45}, rect{35, 25}, round{90, 20}, small{73, 65}, ellipse{40, 65}, ellipse_line{20, 65},
      line{60, 84}, grouped{5, 63}, hidden{6, 73};
  struct Moment {
    uint32_t time_ms;
    std::vector<QPoint> objects;  // each unlike the page there
    std::vector<QPoint> bare;     // the page shows
    std::string name;
  };
  const std::vector<Moment> moments = {
      {600, {rect, round, small, ellipse, ellipse_line, line}, {page, grouped}, ""},
      {1600, {rect}, {page, round, small, ellipse, line}, "-1600"},
      {2500, {grouped, hidden}, {page, rect, round, ellipse}, "-2500"},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(std::to_string(m.time_ms) + " ms");
    ASSERT_TRUE(player.PlayToTime(m.time_ms)) << player.error();
    const QImage shown = player.Picture();
    ASSERT_FALSE(shown.isNull()) << player.error();
    const QImage editor = EditorPictureAt(movie, m.time_ms);
    KeepPicture(shown, "shapes-player" + m.name + ".png");
    KeepPicture(editor, "shapes-editor" + m.name + ".png");
    // The chosen points tell objects from the page, or the check is empty.
    const QRgb bare = editor.pixel(page);
    for (const QPoint& p : m.objects) {
      const QRgb c = editor.pixel(p);
      EXPECT_GT(std::max({std::abs(qRed(c) - qRed(bare)), std::abs(qGreen(c) - qGreen(bare)),
                          std::abs(qBlue(c) - qBlue(bare))}),
                24)
          << "(" << p.x() << "," << p.y() << ") shows no object in the editor";
    }
    std::vector<QPoint> points = m.objects;
    points.insert(points.end(), m.bare.begin(), m.bare.end());
    const std::string differences = PixelDifferences(shown, editor, points, 10);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

}  // namespace
