// Buttons of a project in the exported SWF, read back by swf-parser: per
// style the button records with their states and depths (the hit area is
// the up look), the bitmap matrices, the condition of each trigger and key,
// the action bytes, and the frames the button lives in; the stock button
// images; and a still page of one button of each style kept as buttons.swf
// and buttons.png.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <cstring>
#include <map>

#include "export/swf_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "imaging/vector_canvas.h"
#include "items/button_object.h"
#include "items/event_swf.h"
#include "items/image_cache.h"
#include "platform/app_folder.h"
#include "swf_player.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

std::unique_ptr<event_action> Action(uint8_t kind, int number = 0, std::string value = "", std::string variable = "",
                                     std::string target = "") {
  auto a = std::make_unique<event_action>();
  a->kind = kind;
  a->number = number;
  a->value = std::move(value);
  a->variable = std::move(variable);
  a->target = std::move(target);
  return a;
}

button_object* Put(vistrel& movie, uint8_t style, platform::Rect r, uint32_t start = 0, uint32_t end = 2000) {
  auto* b = new button_object(start, end);
  b->style = style;
  b->x1 = r.left, b->y1 = r.top, b->x2 = r.right, b->y2 = r.bottom;
  b->font.height = -14;
  movie.objects.add_object(ObjectPtr(b));
  return b;
}

// An image file's picture kept in the movie's cache under a path.
void AddPicture(vistrel& movie, const std::string& path, int w, int h, int bits, uint32_t argb) {
  Owned<ImageSurface> s(surface_create(w, h, bits, surface_masks::kFileRed, surface_masks::kFileGreen,
                                       surface_masks::kFileBlue));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s->row(y) + x * (bits / 8);
      p[0] = uint8_t(argb >> 16), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb);
      if (bits == 32) p[3] = uint8_t(argb >> 24);
    }
  uint32_t length = 0;
  Owned<EncodedFrame> e(lossless_encode(s.get(), &length, kMethodZlib9));
  auto entry = std::make_unique<image_cache_entry>();
  entry->path = path;
  const auto* b = reinterpret_cast<const uint8_t*>(e.get());
  entry->image_data.assign(b, b + length);
  movie.objects.images().push_back(std::move(entry));
}

std::vector<FrameTag> OfType(const std::vector<FrameTag>& tags, const char* type) {
  std::vector<FrameTag> out;
  for (const auto& t : tags)
    if (t.tag["type"] == type) out.push_back(t);
  return out;
}

double Fixed16(const QJsonValue& v) {
  if (v.isObject()) return v.toObject()["epsilons"].toDouble() / 65536.0;
  return v.toDouble();
}

QJsonObject Export(const vistrel& movie, const testsupport::TempDir& dir, const std::string& name = "b.swf") {
  const auto path = dir / name;
  EXPECT_EQ(ExportProjectAsSwf(movie, path, 1, nullptr), 1);
  return swftest::ParseSwf(path);
}

// What swf-parser reads of one DefineButton2.
struct Button {
  int frame = -1, id = -1;
  QJsonArray records;
  QJsonObject conditions;
  std::vector<uint8_t> actions;
  QJsonObject record(int i) const { return records[i].toObject(); }
  int char_at(int i) const { return record(i).value("characterId").toInt(); }
  int depth_at(int i) const { return record(i).value("depth").toInt(); }
  // 0 up, 1 over, 2 down, 3 hit; -1 when not exactly one flag is set.
  int state_at(int i) const {
    const QJsonObject r = record(i);
    const bool f[4] = {r["stateUp"].toBool(), r["stateOver"].toBool(), r["stateDown"].toBool(),
                       r["stateHitTest"].toBool()};
    int state = -1, set = 0;
    for (int k = 0; k < 4; ++k)
      if (f[k]) state = k, ++set;
    return set == 1 ? state : -1;
  }
};

std::vector<Button> Buttons(const std::vector<FrameTag>& tags) {
  std::vector<Button> out;
  for (const auto& t : OfType(tags, "DefineButton")) {
    Button b;
    b.frame = t.frame;
    b.id = t.tag["id"].toInt();
    b.records = t.tag["records"].toArray();
    const QJsonArray actions = t.tag["actions"].toArray();
    EXPECT_EQ(actions.size(), 1) << "one condition-action record";
    if (!actions.isEmpty()) {
      b.conditions = actions[0].toObject()["conditions"].toObject();
      b.actions = HexBytes(actions[0].toObject()["actions"]);
    }
    out.push_back(b);
  }
  return out;
}

std::map<int, QJsonObject> ShapesById(const std::vector<FrameTag>& tags) {
  std::map<int, QJsonObject> out;
  for (const auto& t : OfType(tags, "DefineShape")) out[t.tag["id"].toInt()] = t.tag;
  return out;
}

QJsonObject Bounds(const QJsonObject& shape) { return shape["bounds"].toObject(); }
QJsonObject FillColour(const QJsonObject& shape) {
  return shape["shape"].toObject()["initialStyles"].toObject()["fill"].toArray()[0].toObject()["color"].toObject();
}
int Curves(const QJsonObject& shape) {
  int n = 0;
  for (const auto& r : shape["shape"].toObject()["records"].toArray()) n += r.toObject().contains("controlDelta");
  return n;
}

// The conditions set in a record, by swf-parser's names.
std::vector<std::string> SetConditions(const QJsonObject& c) {
  std::vector<std::string> out;
  for (auto it = c.begin(); it != c.end(); ++it)
    if (it.value().isBool() && it.value().toBool()) out.push_back(it.key().toStdString());
  return out;
}

// The bytes of the action code the event blocks make of an action list,
// with the record's end byte.
std::vector<uint8_t> ActionBytes(const ActionList& actions, double speed) {
  SwfActionList list;
  add_event_actions(actions, speed, list);
  SwfStream stream;
  list.Write(stream);
  stream.WriteUI8(0);
  return swftest::Bytes(stream);
}

// Every state's records, checked against the form: `per_state` records a
// state in the order up, over, down, hit, the hit records showing the up
// characters at the up depths, and the depths of each state as given.
void ExpectForm(const Button& b, int per_state, const std::vector<int>& depths) {
  ASSERT_EQ(b.records.size(), 4 * per_state);
  for (int i = 0; i < 4 * per_state; ++i) {
    EXPECT_EQ(b.state_at(i), i / per_state) << "record " << i;
    EXPECT_EQ(b.depth_at(i), depths[i % per_state]) << "record " << i;
  }
  for (int i = 0; i < per_state; ++i) {
    EXPECT_EQ(b.char_at(3 * per_state + i), b.char_at(i)) << "the hit area is the up look";
    EXPECT_EQ(b.depth_at(3 * per_state + i), b.depth_at(i));
  }
}

TEST(ButtonSwfExport, EveryStyleWithItsStatesConditionsAndActions) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  platform::set_app_folder(ORV_PROGRAM_DIR);  // where the stock images are made
  auto movie = MakeMovie(320, 240, 0);
  movie->play_speed = 2.0;
  AddFrame(*movie, 0, {{{0, 0, 320, 240}, Flat(320, 240, 0x808080)}});

  // A square body with a caption, released: a branch, a URL, a frame and a
  // variable; its down look moves by (2, 3).
  auto* square = Put(*movie, BUTTON_RECT, {110, 40, 10, 10}, 500, 1900);  // dragged right to left
  square->caption = "Play";
  square->fill_color = 0x00FFFFFF;  // yellow
  square->over_fill_color = 0xFF0000FF;  // blue
  square->down_fill_color = 0x0000FFFF;  // red
  square->line_width = 2;
  square->down_dx = 2, square->down_dy = 3;
  square->click.trigger = 1;
  auto& list = square->click.actions;
  list.push_back(Action(ACTION_IF, 0, "1", "x"));
  list.push_back(Action(ACTION_PLAY));
  list.push_back(Action(ACTION_ELSE));
  list.push_back(Action(ACTION_STOP));
  list.push_back(Action(ACTION_END_IF));
  list.push_back(Action(ACTION_GET_URL, 0, "http://example.org/", "", "_blank"));
  list.push_back(Action(ACTION_GOTO_FRAME, 25));
  list.push_back(Action(ACTION_SET_VARIABLE, 0, "2", "v"));
  // A rounded body shown from the pointer rolling over, or key 65.
  auto* rounded = Put(*movie, BUTTON_ROUNDED, {10, 50, 110, 80});
  rounded->caption = "Roll";
  rounded->click.trigger = 0;
  rounded->click.key_code = 65;
  rounded->click.actions.push_back(Action(ACTION_STOP));
  // Three pictures of the author's, pressed; 80 x 40.
  AddPicture(*movie, "c:\\pics\\up.bmp", 8, 4, 24, 0xFFFF0000);
  AddPicture(*movie, "c:\\pics\\over.png", 16, 8, 32, 0x80008000);
  AddPicture(*movie, "c:\\pics\\down.png", 4, 4, 32, 0xFF0000FF);
  auto* pictures = Put(*movie, BUTTON_IMAGES, {120, 10, 200, 50});
  pictures->image_names = {"c:\\pics\\up.bmp", "c:\\pics\\over.png", "c:\\pics\\down.png", ""};
  pictures->click.trigger = 2;
  // A stock style, 96 x 48: caps of 32 pixels, a shadowed caption.
  auto* stock = Put(*movie, BUTTON_STOCK_IMAGES, {120, 60, 216, 108});
  stock->image_names = {"button3_0.tga", "button3_1.tga", "button3_2.tga", "button3_3.tga"};
  stock->caption = "Next";
  stock->shadow_color = 0x808080FF;
  // The invisible hot area.
  Put(*movie, BUTTON_HOT_AREA, {10, 100, 60, 140});
  // Pictures without a down look: no button.
  auto* missing = Put(*movie, BUTTON_IMAGES, {250, 10, 300, 40});
  missing->image_names = {"c:\\pics\\up.bmp", "c:\\pics\\over.png", "c:\\pics\\none.png", ""};

  const auto tags = TagsWithFrames(Export(*movie, dir));
  const auto shapes = ShapesById(tags);
  const auto buttons = Buttons(tags);
  ASSERT_EQ(buttons.size(), 5u) << "none for the button without its down picture";
  const Button *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
  for (const Button& x : buttons) {
    if (x.records.size() == 20) d = &x;
    if (x.records.size() == 4) (x.char_at(0) == x.char_at(1) ? e : c) = &x;
    if (x.records.size() == 8 && shapes.count(x.char_at(0)))
      (Bounds(shapes.at(x.char_at(0)))["yMin"].toInt() == 200 ? a : b) = &x;
  }
  ASSERT_TRUE(a && b && c && d && e);

  // Square: body and caption a state at depths 0 and 1.
  ExpectForm(*a, 2, {0, 1});
  const QJsonObject up_body = shapes.at(a->char_at(0)), down_body = shapes.at(a->char_at(4));
  EXPECT_EQ(Bounds(up_body)["xMin"].toInt(), 200);
  EXPECT_EQ(Bounds(up_body)["xMax"].toInt(), 2200);
  EXPECT_EQ(Bounds(up_body)["yMax"].toInt(), 800);
  EXPECT_EQ(Bounds(down_body)["xMin"].toInt(), 240);
  EXPECT_EQ(Bounds(down_body)["yMin"].toInt(), 260);
  EXPECT_EQ(FillColour(up_body)["g"].toInt(), 255);
  EXPECT_EQ(FillColour(up_body)["b"].toInt(), 0);
  EXPECT_EQ(FillColour(shapes.at(a->char_at(2)))["b"].toInt(), 255);
  EXPECT_EQ(FillColour(down_body)["r"].toInt(), 255);
  EXPECT_EQ(FillColour(down_body)["g"].toInt(), 0);
  EXPECT_EQ(up_body["shape"].toObject()["initialStyles"].toObject()["line"].toArray()[0].toObject()["width"].toInt(),
            40);
  const QJsonObject caption = Bounds(shapes.at(a->char_at(1)));
  EXPECT_GT(caption["xMin"].toInt(), 200);
  EXPECT_LT(caption["xMax"].toInt(), 2200);
  EXPECT_NEAR((caption["xMin"].toInt() + caption["xMax"].toInt()) / 2, 1200, 60) << "centred across";
  EXPECT_NEAR((caption["yMin"].toInt() + caption["yMax"].toInt()) / 2, 500 - 20, 30) << "centred, 20 twips up";
  EXPECT_EQ(SetConditions(a->conditions), std::vector<std::string>{"overDownToOverUp"});
  EXPECT_FALSE(a->conditions.contains("keyPress") && !a->conditions["keyPress"].isNull());
  EXPECT_EQ(swftest::ToHex(a->actions), swftest::ToHex(ActionBytes(square->click.actions, 2.0)));

  // Rounded: four corners; the roll-over condition with key 65.
  ExpectForm(*b, 2, {0, 1});
  EXPECT_EQ(Curves(shapes.at(b->char_at(0))), 4);
  EXPECT_EQ(SetConditions(b->conditions), std::vector<std::string>{"idleToOverUp"});
  EXPECT_EQ(b->conditions["keyPress"].toInt(), 65);
  EXPECT_EQ(swftest::ToHex(b->actions), "07 00");

  // The author's pictures: one a state at depth 1, each scaled to the button.
  ExpectForm(*c, 1, {1});
  EXPECT_EQ(SetConditions(c->conditions), std::vector<std::string>{"overUpToOverDown"});
  EXPECT_EQ(swftest::ToHex(c->actions), "00");
  const double want_scale[3] = {10.0, 5.0, 20.0};
  for (int s = 0; s < 3; ++s) {
    const QJsonObject m = c->record(s)["matrix"].toObject();
    EXPECT_EQ(m["translateX"].toInt(), 2400) << s;
    EXPECT_EQ(m["translateY"].toInt(), 200) << s;
    EXPECT_NEAR(Fixed16(m["scaleX"]), want_scale[s], 1e-4) << s;
    EXPECT_NEAR(Fixed16(m["scaleY"]), want_scale[s] * (s == 2 ? 0.5 : 1), 1e-4) << s;
  }
  EXPECT_EQ(Bounds(shapes.at(c->char_at(0)))["xMax"].toInt(), 8 * 20 - 2);
  EXPECT_EQ(Bounds(shapes.at(c->char_at(0)))["yMin"].toInt(), -2);
  // The pictures went in lossless, the one without alpha too.
  for (const auto& t : OfType(tags, "DefineBitmap")) EXPECT_NE(t.tag["mediaType"].toString(), "image/jpeg");

  // Stock: caption, shadow and three slices a state at depths 5 to 1.
  ExpectForm(*d, 5, {5, 4, 3, 2, 1});
  const QJsonObject text = Bounds(shapes.at(d->char_at(0))), shadow = Bounds(shapes.at(d->char_at(1)));
  EXPECT_EQ(shadow["xMin"].toInt() - text["xMin"].toInt(), 20) << "one pixel right";
  EXPECT_EQ(shadow["yMin"].toInt() - text["yMin"].toInt(), 20) << "and down";
  EXPECT_EQ(FillColour(shapes.at(d->char_at(1)))["r"].toInt(), 0x80);
  struct Slice {
    int tx;
    double sx;
  };
  const Slice slices[3] = {{2400, 2.0}, {2400 + 640, 1.0}, {2400 + 1920 - 640, 2.0}};
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 3; ++k) {
      const QJsonObject m = d->record(s * 5 + 2 + k)["matrix"].toObject();
      EXPECT_EQ(m["translateX"].toInt(), slices[k].tx) << s << " " << k;
      EXPECT_EQ(m["translateY"].toInt(), 1200);
      EXPECT_NEAR(Fixed16(m["scaleX"]), slices[k].sx, 1e-4);
      EXPECT_NEAR(Fixed16(m["scaleY"]), 2.0, 1e-4);
    }

  // The hot area: one transparent shape for all four states.
  ASSERT_EQ(e->records.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e->state_at(i), i);
    EXPECT_EQ(e->char_at(i), e->char_at(0));
  }
  EXPECT_EQ(FillColour(shapes.at(e->char_at(0)))["a"].toInt(), 0);

  // The square lives from 500 to 1900 ms at 200 ms a frame: frames 2 to 10.
  int placed = -1, depth = -1, removed = -1;
  for (const auto& t : OfType(tags, "PlaceObject"))
    if (t.tag["characterId"].toInt() == a->id) placed = t.frame, depth = t.tag["depth"].toInt();
  for (const auto& t : OfType(tags, "RemoveObject"))
    if (t.tag["depth"].toInt() == depth && t.frame > placed) removed = t.frame;
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(a->frame, 2);
  EXPECT_EQ(removed, 10);
}

TEST(ButtonSwfExport, CaptionsOfEveryFontHeightKeepTheirSize) {
  // Character height -16, cell height +16 and the default 0 all give a
  // caption of about the size the editor draws, right way up.
  const std::string text = "Hg";
  for (int height : {-16, 16, 0}) {
    LogFont font = twelve_point_font("Arial");
    font.height = height;
    double scale = 0;
    auto path = button_caption_path(text, font, 0, 0, 2000, 600, scale);
    ASSERT_NE(path, nullptr) << height;
    EXPECT_GT(scale, 0) << height;
    const int tall = path->bounds().ymax - path->bounds().ymin;
    EXPECT_GT(tall, 12 * 20) << height;
    EXPECT_LT(tall, 22 * 20) << height;
  }
  // Wider than the button: still centred.
  double scale = 0;
  auto wide = button_caption_path("A caption far wider than its button", twelve_point_font("Arial"), 1000, 0, 400,
                                  300, scale);
  ASSERT_NE(wide, nullptr);
  EXPECT_LT(wide->bounds().xmin, 1000);
  EXPECT_GT(wide->bounds().xmax, 1400);
  EXPECT_NEAR((wide->bounds().xmin + wide->bounds().xmax) / 2, 1200, 80);
  EXPECT_EQ(button_caption_path("  \r\n", twelve_point_font("Arial"), 0, 0, 100, 100, scale), nullptr);
}

TEST(ButtonSwfExport, StockImagesAreSlicedLooksWithAlpha) {
  // Eight styles of four 64 x 24 pictures with alpha: corners see-through,
  // the middle opaque and the same in every column, so it stretches
  // without a seam.
  for (int s = 0; s < 8; ++s)
    for (int k = 0; k < 4; ++k) {
      const auto path = std::filesystem::path(ORV_PROGRAM_DIR) / "images" /
                        ("button" + std::to_string(s) + "_" + std::to_string(k) + ".tga");
      const auto bytes = testsupport::read_file(path);
      Owned<ImageSurface> p(tga_decode_surface(bytes.data(), bytes.size()));
      ASSERT_TRUE(p) << path;
      ASSERT_EQ(p->width, 64);
      ASSERT_EQ(p->height, 24);
      ASSERT_EQ(p->bits, 32);
      EXPECT_EQ(p->row(0)[3], 0) << path;
      EXPECT_EQ(p->row(23)[63 * 4 + 3], 0) << path;
      for (int y = 0; y < 24; ++y) {
        EXPECT_EQ(p->row(y)[32 * 4 + 3], y == 0 || y == 23 ? p->row(y)[32 * 4 + 3] : 255);
        for (int x = 16; x < 48; ++x)
          ASSERT_EQ(std::memcmp(p->row(y) + x * 4, p->row(y) + 16 * 4, 4), 0) << path << " " << x << "," << y;
      }
    }
}

// A still page without control bar: a button of each style, the square one
// over the middle of the page with over and down colours unlike its own.
std::unique_ptr<vistrel> StillButtonPage() {
  auto movie = MakeMovie(320, 240, 0);
  movie->end_ms = 3000;
  AddFrame(*movie, 0, {{{0, 0, 320, 240}, Flat(320, 240, 0xDDE6EE)}});
  const std::string images = (std::filesystem::path(ORV_PROGRAM_DIR) / "images").string() + "/";
  auto* rounded = Put(*movie, BUTTON_ROUNDED, {20, 20, 120, 50}, 0, 3000);
  rounded->caption = "Back";
  rounded->fill_color = 0xC0E0C0FF;
  auto* pictures = Put(*movie, BUTTON_IMAGES, {200, 20, 296, 44}, 0, 3000);
  for (int k = 0; k < 4; ++k) pictures->image_names[k] = images + "button1_" + std::to_string(k) + ".tga";
  auto* stock = Put(*movie, BUTTON_STOCK_IMAGES, {20, 180, 140, 212}, 0, 3000);
  for (int k = 0; k < 4; ++k) stock->image_names[k] = "button0_" + std::to_string(k) + ".tga";
  stock->caption = "Next";
  stock->text_color = 0xFFFFFFFF;
  stock->shadow_color = 0x000000FF;
  Put(*movie, BUTTON_HOT_AREA, {220, 180, 300, 220}, 0, 3000);
  auto* centre = Put(*movie, BUTTON_RECT, {110, 100, 210, 140}, 0, 3000);
  centre->caption = "Click";
  centre->fill_color = 0x00FFFFFF;        // yellow
  centre->text_color = 0x000000FF;        // black
  centre->over_fill_color = 0xC0401FFF;   // blue
  centre->over_text_color = 0xFFFFFFFF;   // white
  centre->down_fill_color = 0x2020D0FF;   // red
  centre->down_text_color = 0xFFFFFFFF;
  centre->line_width = 2;
  centre->click.actions.push_back(Action(ACTION_STOP));
  movie->objects.relink();
  return movie;
}

TEST(ButtonSwfExport, StillPageOfEveryStyleKeptAsMovieAndPicture) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  platform::set_app_folder(ORV_PROGRAM_DIR);
  auto movie = StillButtonPage();

  const auto path = dir / "buttons.swf";
  ASSERT_EQ(ExportProjectAsSwf(*movie, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "buttons.swf");
  const auto tags = TagsWithFrames(swftest::ParseSwf(path));
  const auto buttons = Buttons(tags);
  ASSERT_EQ(buttons.size(), 5u);
  std::map<int, int> per_state;  // records a state -> buttons
  for (const Button& b : buttons) ++per_state[int(b.records.size()) / 4];
  EXPECT_EQ(per_state, (std::map<int, int>{{1, 2}, {2, 2}, {5, 1}}));
  for (const auto& t : OfType(tags, "PlaceObject")) EXPECT_EQ(t.frame, 0) << "all shown from the first frame";

  // The editor's page: the square button yellow around its black caption
  // in the middle, the stock button in its blue look, the hot area faint.
  const QImage page = EditorPictureAt(*movie, 0);
  KeepPicture(page, "buttons.png");
  auto rgb = [&](int x, int y) { return page.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(115, 105), 0xFFFF00u);
  EXPECT_EQ(rgb(205, 135), 0xFFFF00u);
  EXPECT_EQ(rgb(100, 120), 0xDDE6EEu);
  int ink = 0;
  for (int y = 100; y < 140; ++y)
    for (int x = 110; x < 210; ++x) ink += qGray(page.pixel(x, y)) < 60;
  EXPECT_GT(ink, 40) << "the caption";
  const QColor stock_middle(page.pixel(34, 204));  // in the left cap, below the caption
  EXPECT_GT(stock_middle.blue(), stock_middle.red() + 60);
  int white = 0;
  for (int y = 180; y < 212; ++y)
    for (int x = 44; x < 116; ++x) white += qGray(page.pixel(x, y)) > 235;
  EXPECT_GT(white, 30) << "the stock button's caption";
  const QColor hot(page.pixel(260, 200));
  EXPECT_GT(hot.red(), hot.blue());
  EXPECT_LT(hot.blue(), 0xEE);
}

// The still page in the web player: each button shows its normal look as
// the editor draws it (the hot area shows nothing there); the pointer over
// the middle button brings its over look, a press its down look, and after
// the click it shows the over look again.
TEST(ButtonSwfExport, PlayerShowsTheEditorsPageAndAClickChangesTheLook) {
  ORV_REQUIRE_SWF_PLAYER();
  testsupport::TempDir dir;
  platform::set_app_folder(ORV_PROGRAM_DIR);
  auto movie = StillButtonPage();
  const auto path = dir / "buttons.swf";
  ASSERT_EQ(ExportProjectAsSwf(*movie, path, 1, nullptr), 1);

  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(path)) << player.error();
  ASSERT_EQ(player.movie().width, 320);
  ASSERT_EQ(player.movie().height, 240);
  ASSERT_TRUE(player.PlayToTime(500)) << player.error();
  const QImage shown = player.Picture();
  ASSERT_FALSE(shown.isNull()) << player.error();
  const QImage editor = EditorPictureAt(*movie, 500);
  KeepPicture(shown, "buttons-player.png");

  const QPoint page[] = {{5, 5}, {160, 70}, {310, 120}, {160, 230}};
  const QPoint looks[] = {{115, 105}, {205, 135}, {116, 120},  // the middle button's body
                          {25, 45},   {115, 25},               // the rounded one
                          {204, 38},  {292, 38},               // the author's pictures
                          {26, 206},  {134, 206}};             // the stock slices
  std::vector<QPoint> points(std::begin(page), std::end(page));
  points.insert(points.end(), std::begin(looks), std::end(looks));
  const std::string differences = PixelDifferences(shown, editor, points, 12);
  EXPECT_TRUE(differences.empty()) << differences;
  // The hot area is an authoring aid: the movie shows the page there.
  const QRgb hot = shown.pixel(260, 200), bare = shown.pixel(5, 5);
  EXPECT_EQ(hot & 0xFFFFFF, bare & 0xFFFFFF);

  // Normal yellow, over blue, down red, then over again after the release.
  const QPoint body{115, 105};
  auto colour_at = [&](const char* what) {
    const QImage now = player.Picture();
    KeepPicture(now, std::string("buttons-player-") + what + ".png");
    return QColor(now.pixel(body));
  };
  const QColor normal(shown.pixel(body));
  EXPECT_GT(normal.red(), 200);
  EXPECT_GT(normal.green(), 200);
  EXPECT_LT(normal.blue(), 60);
  ASSERT_TRUE(player.MoveMouse(160, 120)) << player.error();
  const QColor over = colour_at("over");
  EXPECT_GT(over.blue(), 160) << over.name().toStdString();
  EXPECT_LT(over.red(), 80) << over.name().toStdString();
  ASSERT_TRUE(player.Press(160, 120)) << player.error();
  const QColor down = colour_at("down");
  EXPECT_GT(down.red(), 160) << down.name().toStdString();
  EXPECT_LT(down.blue(), 80) << down.name().toStdString();
  ASSERT_TRUE(player.Release(160, 120)) << player.error();
  EXPECT_EQ(colour_at("released").name(), over.name());
  // A click at the centre from elsewhere changes the look from the normal one.
  ASSERT_TRUE(player.MoveMouse(5, 5)) << player.error();
  EXPECT_EQ(colour_at("away").name(), normal.name());
  ASSERT_TRUE(player.Click(160, 120)) << player.error();
  EXPECT_NE(colour_at("clicked").name(), normal.name());
}

}  // namespace
