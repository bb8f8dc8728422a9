// Writes the three control-bar movies "playbar1.swf" to "playbar3.swf".
//
// The exporter copies every tag between byte 26 and the last 4 bytes into
// the first frame of a movie, so each file is: a 21-byte header, a 5-byte
// background tag (left out), the bar's tags, then ShowFrame and End. The
// copied tags use only character ids 1 to 256 and depths below 64.
//
// The bar is one clip at depth 1: a flat strip with a play and a pause
// button and a progress track. Its script reads the stage variables that
// the movie's first frame sets ("width", "height") to sit below the picture
// and stretch to its width, and fills the track as the movie plays.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "swf/swf_actions.h"
#include "swf/swf_buttons.h"
#include "swf/swf_shapes.h"
#include "swf/swf_stream.h"
#include "swf/swf_tags.h"

namespace {

constexpr int kDesignWidth = 640;  // pixels; also makes the header's RECT 9 bytes
constexpr int kHeight = 25;
constexpr int kTrackLeft = 54, kTrackTop = 10, kTrackHeight = 5, kTrackWidth = 100;

struct Theme {
  SwfRgba background, button, button_over, glyph, track, fill;
};

const Theme kThemes[3] = {
    {{45, 45, 48, 255}, {70, 70, 76, 255}, {95, 95, 104, 255}, {235, 235, 235, 255}, {80, 80, 86, 255}, {64, 156, 255, 255}},
    {{236, 236, 236, 255}, {210, 210, 214, 255}, {190, 190, 198, 255}, {50, 50, 56, 255}, {200, 200, 204, 255}, {48, 132, 230, 255}},
    {{24, 62, 110, 255}, {40, 90, 150, 255}, {60, 115, 180, 255}, {255, 255, 255, 255}, {30, 76, 128, 255}, {250, 190, 40, 255}},
};

int tw(int px) { return px * 20; }

// A filled polygon in pixels, as a DefineShape3 taking the next id.
std::unique_ptr<SwfDefineShape3> polygon(const std::vector<std::pair<int, int>>& pts, SwfRgba color) {
  int x0 = pts[0].first, y0 = pts[0].second, x1 = x0, y1 = y0;
  for (auto [x, y] : pts) {
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  auto shape = std::make_unique<SwfDefineShape3>(std::make_unique<SwfRect>(tw(x0), tw(y0), tw(x1), tw(y1)));
  shape->AddFillStyle(SwfFillStyle::Solid(color));
  shape->FinishStyles();
  shape->AddRecord(std::make_unique<SwfShapeStyleChange>(false, false, true, false, true, tw(pts[0].first),
                                                         tw(pts[0].second), 0, 1, 0));
  for (size_t i = 1; i <= pts.size(); ++i) {
    const auto& a = pts[i - 1];
    const auto& b = pts[i % pts.size()];
    shape->AddRecord(std::make_unique<SwfShapeStraightEdge>(tw(b.first - a.first), tw(b.second - a.second)));
  }
  shape->AddRecord(std::make_unique<SwfShapeEnd>());
  return shape;
}

std::vector<std::pair<int, int>> rect(int x, int y, int w, int h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

// PlaceObject2 with a character, a translation in pixels and an instance name.
void place(SwfStream& out, uint16_t depth, uint16_t id, int x, int y, const char* name) {
  SwfPlaceObject2 p(false, false, true, false, depth, id,
                    std::make_unique<SwfMatrix>(SwfMatrix::Translation(tw(x), tw(y))), nullptr, 0,
                    name ? std::optional<std::string>(name) : std::nullopt, 0);
  p.Write(out);
}

void raw(SwfActionList& list, std::vector<uint8_t> bytes) { list.Add(std::make_unique<SwfRawAction>(std::move(bytes))); }
void push(SwfActionList& list, const char* s) { list.Add(std::make_unique<SwfActionPush>(s)); }
void push(SwfActionList& list, int32_t v) { list.Add(std::make_unique<SwfActionPush>(v)); }
constexpr uint8_t kSubtract = 0x0B, kMultiply = 0x0C, kDivide = 0x0D, kGetVariable = 0x1C,
                  kGetProperty = 0x22, kSetProperty = 0x23;
constexpr int32_t kPropY = 1, kPropXScale = 2, kPropCurrentFrame = 4, kPropTotalFrames = 5;

// The clip's frame script: follow the stage size and the play position.
void layout_script(SwfActionList& a) {
  // _y = /:height
  push(a, ""), push(a, kPropY), push(a, "/:height"), raw(a, {kGetVariable}), raw(a, {kSetProperty});
  // bg._xscale = /:width * 100 / 640
  push(a, "bg"), push(a, kPropXScale), push(a, "/:width"), raw(a, {kGetVariable}), push(a, 100),
      raw(a, {kMultiply}), push(a, kDesignWidth), raw(a, {kDivide}), raw(a, {kSetProperty});
  // track._xscale = (/:width - 60) * 100 / 100
  push(a, "track"), push(a, kPropXScale), push(a, "/:width"), raw(a, {kGetVariable}), push(a, kTrackLeft + 6),
      raw(a, {kSubtract}), raw(a, {kSetProperty});
  // fill._xscale = (/:width - 60) * _currentframe / _totalframes
  push(a, "fill"), push(a, kPropXScale), push(a, "/:width"), raw(a, {kGetVariable}), push(a, kTrackLeft + 6),
      raw(a, {kSubtract}), push(a, "/"), push(a, kPropCurrentFrame), raw(a, {kGetProperty}), raw(a, {kMultiply}),
      push(a, "/"), push(a, kPropTotalFrames), raw(a, {kGetProperty}), raw(a, {kDivide}), raw(a, {kSetProperty});
}

// A button whose release runs the root timeline's play or stop.
std::unique_ptr<SwfDefineButton2> control_button(uint16_t up, uint16_t over, bool play) {
  auto b = std::make_unique<SwfDefineButton2>();
  auto rec = [](uint16_t id, bool hit, bool down, bool over_state, bool up_state) {
    auto r = std::make_unique<SwfButtonRecord>();
    r->character_id = id, r->depth = 1, r->hit = hit, r->down = down, r->over = over_state, r->up = up_state;
    return r;
  };
  b->AddRecord(rec(up, true, false, false, true));
  b->AddRecord(rec(over, false, true, true, false));
  auto cond = std::make_unique<SwfButtonCondAction>();
  cond->SetCondition(6);  // release inside the button
  cond->list().Add(std::make_unique<SwfActionSetTarget>("/"));
  if (play) cond->list().Add(std::make_unique<SwfActionPlay>());
  else cond->list().Add(std::make_unique<SwfActionStop>());
  cond->list().Add(std::make_unique<SwfActionSetTarget>(""));
  b->AddCondAction(std::move(cond));
  return b;
}

std::vector<uint8_t> make_bar(const Theme& t) {
  ResetCharacterIds();
  SwfStream tags;
  // Writes a defining tag and returns its id.
  auto define = [&](auto tag) {
    tag->Write(tags);
    return tag->GetCharacterId();
  };
  const uint16_t bg = define(polygon(rect(0, 0, kDesignWidth, kHeight), t.background));
  const uint16_t face = define(polygon(rect(0, 0, 20, 19), t.button));
  const uint16_t face_over = define(polygon(rect(0, 0, 20, 19), t.button_over));
  const uint16_t track = define(polygon(rect(0, 0, kTrackWidth, kTrackHeight), t.track));
  const uint16_t fill = define(polygon(rect(0, 0, kTrackWidth, kTrackHeight), t.fill));
  const uint16_t play_glyph = define(polygon({{7, 5}, {15, 9}, {7, 14}}, t.glyph));
  uint16_t pause_glyph;
  {
    auto shape = std::make_unique<SwfDefineShape3>(std::make_unique<SwfRect>(tw(6), tw(5), tw(14), tw(14)));
    shape->AddFillStyle(SwfFillStyle::Solid(t.glyph));
    shape->FinishStyles();
    for (int x : {6, 11}) {
      shape->AddRecord(std::make_unique<SwfShapeStyleChange>(false, false, true, false, true, tw(x), tw(5), 0, 1, 0));
      shape->AddRecord(std::make_unique<SwfShapeStraightEdge>(tw(3), 0));
      shape->AddRecord(std::make_unique<SwfShapeStraightEdge>(0, tw(9)));
      shape->AddRecord(std::make_unique<SwfShapeStraightEdge>(-tw(3), 0));
      shape->AddRecord(std::make_unique<SwfShapeStraightEdge>(0, -tw(9)));
    }
    shape->AddRecord(std::make_unique<SwfShapeEnd>());
    pause_glyph = define(std::move(shape));
  }
  const uint16_t play_button = define(control_button(face, face_over, true));
  const uint16_t pause_button = define(control_button(face, face_over, false));

  // The clip: two frames, each running the layout script, so it follows
  // the stage size and the play position while the movie plays.
  const uint16_t clip = NextCharacterId();
  SwfStream body;
  body.WriteUI16(clip);
  body.WriteUI16(2);
  place(body, 1, bg, 0, 0, "bg");
  place(body, 2, play_button, 3, 3, nullptr);
  place(body, 3, play_glyph, 3, 3, nullptr);
  place(body, 4, pause_button, 27, 3, nullptr);
  place(body, 5, pause_glyph, 27, 3, nullptr);
  place(body, 6, track, kTrackLeft, kTrackTop, "track");
  place(body, 7, fill, kTrackLeft, kTrackTop, "fill");
  for (int frame = 0; frame < 2; ++frame) {
    SwfDoAction script;
    layout_script(script.list());
    script.Write(body);
    SwfShowFrame().Write(body);
  }
  body.WriteTagHeader(0, 0, nullptr);
  tags.WriteTagHeader(kSwfDefineSprite, body.TotalSize(), &body);
  place(tags, 1, clip, 0, 0, "playbar");

  // The file around the tags.
  SwfStream file;
  file.WriteUI8('F'), file.WriteUI8('W'), file.WriteUI8('S'), file.WriteUI8(6);
  file.WriteUI32(0);  // length, patched below
  SwfRect(0, 0, tw(kDesignWidth), tw(kHeight)).Write(file);
  file.Flush();
  file.WriteUI16(12 << 8);  // 12 frames a second, 8.8
  file.WriteUI16(1);
  if (file.Count() != 21) throw SwfError("control-bar header must be 21 bytes");
  SwfSetBackgroundColor(SwfColor(t.background.r, t.background.g, t.background.b)).Write(file);
  if (file.Count() != 26) throw SwfError("control-bar background tag must be 5 bytes");
  file.Append(tags);
  SwfShowFrame().Write(file);
  file.WriteTagHeader(0, 0, nullptr);
  file.PatchUI32(4, file.TotalSize());
  return file.ToBytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_playbars <output folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (int kind = 1; kind <= 3; ++kind) {
    const std::vector<uint8_t> bytes = make_bar(kThemes[kind - 1]);
    const auto path = dir / ("playbar" + std::to_string(kind) + ".swf");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      std::fprintf(stderr, "make_playbars: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
