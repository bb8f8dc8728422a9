// Writes the three control-bar movies "playbar1.swf" to "playbar3.swf".
//
// The exporter copies every tag between byte 26 and the last 4 bytes into
// the first frame of a movie, so each file is: a 21-byte header, a 5-byte
// background tag (left out), the bar's tags, then ShowFrame and End. The
// copied tags use only character ids 1 to 256 and depths below 64, and show
// no frame of the movie's own timeline.
//
// The bar is one clip at depth 1 in the look the editor draws
// (control_bar_look.h): the strip, the play, pause and stop buttons at the
// left, the progress groove and a loudness wedge at the right end. Its
// script reads the stage variables that the movie's first frame sets
// ("width", "height") to sit below the picture, stretches the strip and the
// groove to the stage's width, keeps the wedge at the right end and the
// buttons as they are, and fills the groove as far as the movie has played.
// The clip's pixels are those of the editor's picture, 23 high, stretched to
// the 25 pixels of the bar as the editor stretches them.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control_bar_look.h"
#include "swf/swf_actions.h"
#include "swf/swf_buttons.h"
#include "swf/swf_shapes.h"
#include "swf/swf_stream.h"
#include "swf/swf_tags.h"

namespace {

using controlbar::Look;
using controlbar::Rgb;

constexpr int kDesignWidth = 640;  // pixels of the strip's shape; also makes the header's RECT 9 bytes
constexpr int kBarHeight = 25;     // pixels of the bar on the stage
// The groove's shape is this wide; its scale in percent is then its width in pixels.
constexpr int kGrooveShapeWidth = 100;

// Twips of a design pixel: across as it is, down stretched from the
// picture's height to the bar's.
int32_t tx(double px) { return int32_t(std::lround(px * 20)); }
int32_t ty(double px) { return int32_t(std::lround(px * 20 * kBarHeight / controlbar::kHeight)); }

SwfRgba rgba(const Rgb& c) { return {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255}; }
Rgb mix(const Rgb& a, const Rgb& b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; }

using Outline = std::vector<std::pair<double, double>>;

// Filled outlines in design pixels, as one DefineShape3 taking the next id.
std::unique_ptr<SwfDefineShape3> shape(const std::vector<Outline>& outlines, const Rgb& color) {
  double x0 = outlines[0][0].first, x1 = x0, y0 = outlines[0][0].second, y1 = y0;
  for (const Outline& o : outlines)
    for (auto [x, y] : o) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  auto out = std::make_unique<SwfDefineShape3>(std::make_unique<SwfRect>(tx(x0), ty(y0), tx(x1), ty(y1)));
  out->AddFillStyle(SwfFillStyle::Solid(rgba(color)));
  out->FinishStyles();
  for (const Outline& o : outlines) {
    out->AddRecord(std::make_unique<SwfShapeStyleChange>(false, false, true, false, true, tx(o[0].first),
                                                         ty(o[0].second), 0, 1, 0));
    // Edges between rounded corners, so that the outline closes exactly.
    for (size_t i = 1; i <= o.size(); ++i) {
      const auto& a = o[i - 1];
      const auto& b = o[i % o.size()];
      out->AddRecord(std::make_unique<SwfShapeStraightEdge>(tx(b.first) - tx(a.first), ty(b.second) - ty(a.second)));
    }
  }
  out->AddRecord(std::make_unique<SwfShapeEnd>());
  return out;
}

Outline rect(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

// PlaceObject2 with a character, a translation in design pixels and an instance name.
void place(SwfStream& out, uint16_t depth, uint16_t id, double x, const char* name) {
  SwfPlaceObject2 p(false, false, true, false, depth, id, std::make_unique<SwfMatrix>(SwfMatrix::Translation(tx(x), 0)),
                    nullptr, 0, name ? std::optional<std::string>(name) : std::nullopt, 0);
  p.Write(out);
}

void raw(SwfActionList& list, std::vector<uint8_t> bytes) { list.Add(std::make_unique<SwfRawAction>(std::move(bytes))); }
void push(SwfActionList& list, const char* s) { list.Add(std::make_unique<SwfActionPush>(s)); }
void push(SwfActionList& list, int32_t v) { list.Add(std::make_unique<SwfActionPush>(v)); }
constexpr uint8_t kAdd = 0x0A, kSubtract = 0x0B, kMultiply = 0x0C, kDivide = 0x0D, kLess = 0x0F,
                  kGetVariable = 0x1C, kSetProperty = 0x23, kGetMember = 0x4E, kSetMember = 0x4F;
constexpr int32_t kPropY = 1;

// The clip's frame script: follow the stage size and the play position.
// Its pieces are clips reached as members of the bar's clip.
void layout_script(SwfActionList& a, const Look& look) {
  // The groove's width: from its left end in the left piece to its end in the right piece.
  const int32_t groove_less = look.right - controlbar::kGrooveIntoRight + controlbar::kGrooveLeft;
  auto width = [&] { push(a, "/:width"), raw(a, {kGetVariable}); };
  auto member = [&](const char* object, const char* property) {
    push(a, object), raw(a, {kGetVariable}), push(a, property);
  };
  // _y = /:height
  push(a, ""), push(a, kPropY), push(a, "/:height"), raw(a, {kGetVariable}), raw(a, {kSetProperty});
  // bg._xscale = /:width * 100 / 640
  member("bg", "_xscale"), width(), push(a, 100), raw(a, {kMultiply}), push(a, kDesignWidth), raw(a, {kDivide}),
      raw(a, {kSetMember});
  // groove._xscale = /:width - groove_less
  member("groove", "_xscale"), width(), push(a, groove_less), raw(a, {kSubtract}), raw(a, {kSetMember});
  // wedge._x = /:width - right
  member("wedge", "_x"), width(), push(a, look.right), raw(a, {kSubtract}), raw(a, {kSetMember});
  // fill._xscale = (/:width - groove_less) * played / length, where the
  // movie's time starts on the root's second frame (the first is the bar's):
  // played = _root._currentframe - 2 + (_root._currentframe < 2), length =
  // _root._totalframes - 2 + (_root._totalframes < 3), so the groove is
  // empty at the start and full on the last frame.
  auto root = [&](const char* property) { member("_root", property), raw(a, {kGetMember}); };
  auto from_second = [&](const char* property, int32_t at_least) {
    root(property), push(a, 2), raw(a, {kSubtract}), root(property), push(a, at_least), raw(a, {kLess}), raw(a, {kAdd});
  };
  member("fill", "_xscale"), width(), push(a, groove_less), raw(a, {kSubtract});
  from_second("_currentframe", 2), raw(a, {kMultiply});
  from_second("_totalframes", 3), raw(a, {kDivide}), raw(a, {kSetMember});
}

// A button whose release runs actions on the root timeline: its mark as
// the up look, the mark dimmed towards the strip while pointed at or
// pressed, and the rectangle round the mark as the hit area.
std::unique_ptr<SwfDefineButton2> control_button(uint16_t up, uint16_t over, uint16_t hit, int action) {
  auto b = std::make_unique<SwfDefineButton2>();
  auto rec = [](uint16_t id, bool hit_state, bool down, bool over_state, bool up_state) {
    auto r = std::make_unique<SwfButtonRecord>();
    r->character_id = id, r->depth = 1, r->hit = hit_state, r->down = down, r->over = over_state, r->up = up_state;
    return r;
  };
  b->AddRecord(rec(up, false, false, false, true));
  b->AddRecord(rec(over, false, true, true, false));
  b->AddRecord(rec(hit, true, false, false, false));
  auto cond = std::make_unique<SwfButtonCondAction>();
  cond->SetCondition(6);  // release inside the button
  cond->list().Add(std::make_unique<SwfActionSetTarget>("/"));
  if (action == 0) {
    cond->list().Add(std::make_unique<SwfActionPlay>());
  } else {
    // Stop goes back to the first frame as well.
    if (action == 2) raw(cond->list(), {0x81, 0x02, 0x00, 0x00, 0x00});  // GotoFrame 0
    cond->list().Add(std::make_unique<SwfActionStop>());
  }
  cond->list().Add(std::make_unique<SwfActionSetTarget>(""));
  b->AddCondAction(std::move(cond));
  return b;
}

std::vector<uint8_t> make_bar(const Look& look) {
  ResetCharacterIds();
  SwfStream tags;
  // Writes a defining tag and returns its id.
  auto define = [&](auto tag) {
    tag->Write(tags);
    return tag->GetCharacterId();
  };
  // Scripts reach clips by their names, never shapes: each piece that moves
  // or stretches is a clip of one frame holding its shape.
  auto in_clip = [&](uint16_t shape_id) {
    const uint16_t id = NextCharacterId();
    SwfStream body;
    body.WriteUI16(id);
    body.WriteUI16(1);
    place(body, 1, shape_id, 0, nullptr);
    SwfShowFrame().Write(body);
    body.WriteTagHeader(0, 0, nullptr);
    tags.WriteTagHeader(kSwfDefineSprite, body.TotalSize(), &body);
    return id;
  };
  const Rgb dim = mix(look.mark, look.face);
  const uint16_t bg = in_clip(define(shape({rect(0, 0, kDesignWidth, controlbar::kHeight)}, look.face)));
  const auto& p = controlbar::kPlay;
  const Outline play = {{p[0][0], p[0][1]}, {p[1][0], p[1][1]}, {p[2][0], p[2][1]}};
  std::vector<Outline> pause;
  for (const auto& bar : controlbar::kPauseBars) pause.push_back(rect(bar[0], bar[1], bar[2], bar[3]));
  const auto& s = controlbar::kStop;
  const Outline stop = rect(s[0], s[1], s[2], s[3]);
  const uint16_t groove = in_clip(define(
      shape({rect(0, controlbar::kGrooveTop, kGrooveShapeWidth, controlbar::kGrooveHeight)}, look.groove)));
  const uint16_t fill = in_clip(define(
      shape({rect(0, controlbar::kGrooveTop, kGrooveShapeWidth, controlbar::kGrooveHeight)}, look.mark)));
  const uint16_t wedge = in_clip(define(shape({{{look.right - controlbar::kWedgeFrom, controlbar::kWedgeBottom},
                                                 {look.right - controlbar::kWedgeTo, controlbar::kWedgeBottom},
                                                 {look.right - controlbar::kWedgeTo, controlbar::kWedgeTop}}},
                                               look.mark)));
  // The buttons, each over the 18 x 19 pixels round its mark.
  struct Control {
    std::vector<Outline> mark;
    double hit_left;
    int action;  // 0 play, 1 pause, 2 stop
  } controls[] = {{{play}, 4, 0}, {pause, 22, 1}, {{stop}, 40, 2}};
  std::vector<uint16_t> buttons;
  for (const Control& c : controls) {
    const uint16_t up = define(shape(c.mark, look.mark));
    const uint16_t over = define(shape(c.mark, dim));
    const uint16_t hit = define(shape({rect(c.hit_left, 2, 18, 19)}, look.face));
    buttons.push_back(define(control_button(up, over, hit, c.action)));
  }

  // The clip: two frames, each running the layout script, so it follows
  // the stage size and the play position while the movie plays.
  const uint16_t clip = NextCharacterId();
  SwfStream body;
  body.WriteUI16(clip);
  body.WriteUI16(2);
  place(body, 1, bg, 0, "bg");
  place(body, 2, groove, controlbar::kGrooveLeft, "groove");
  place(body, 3, fill, controlbar::kGrooveLeft, "fill");
  place(body, 4, wedge, kDesignWidth - look.right, "wedge");
  for (size_t i = 0; i < buttons.size(); ++i) place(body, uint16_t(5 + i), buttons[i], 0, nullptr);
  for (int frame = 0; frame < 2; ++frame) {
    SwfDoAction script;
    layout_script(script.list(), look);
    script.Write(body);
    SwfShowFrame().Write(body);
  }
  body.WriteTagHeader(0, 0, nullptr);
  tags.WriteTagHeader(kSwfDefineSprite, body.TotalSize(), &body);
  place(tags, 1, clip, 0, "playbar");

  // The file around the tags.
  SwfStream file;
  file.WriteUI8('F'), file.WriteUI8('W'), file.WriteUI8('S'), file.WriteUI8(6);
  file.WriteUI32(0);  // length, patched below
  SwfRect(0, 0, tx(kDesignWidth), tx(kBarHeight)).Write(file);
  file.Flush();
  file.WriteUI16(12 << 8);  // 12 frames a second, 8.8
  file.WriteUI16(1);
  if (file.Count() != 21) throw SwfError("control-bar header must be 21 bytes");
  SwfSetBackgroundColor(SwfColor(uint8_t(look.face.r), uint8_t(look.face.g), uint8_t(look.face.b))).Write(file);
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
    const std::vector<uint8_t> bytes = make_bar(controlbar::kLooks[kind - 1]);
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
