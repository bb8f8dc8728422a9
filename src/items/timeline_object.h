#pragma once
// The inserted-object base: what every object placed over the recorded
// picture shares (type code, time span, colour words, line width, page
// rectangle, flags) and the fifteen operations through which the view, the
// timeline, the store, the project file and the SWF exporter handle any
// object without knowing its class.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"
#include "platform/message_service.h"
#include "platform/rect.h"
#include "swf/swf_shapes.h"

class QPainter;
class QColor;

// Type codes: the first byte of every object record.
enum ObjectType : uint8_t {
  OBJ_RECT = 10,
  OBJ_LINE = 11,
  OBJ_ELLIPSE = 12,
  OBJ_TEXT = 13,
  OBJ_IMAGE = 14,
  OBJ_NOTE = 15,
  OBJ_BUTTON = 16,
  OBJ_SOUND = 17,
  OBJ_LOADING_BAR = 18,
  OBJ_CONTROL_BAR = 19,
  OBJ_TEXT_FIELD = 20,
  OBJ_GROUP = 21,
  OBJ_COLORFUL_NOTE = 22,
};
constexpr bool is_object_type(unsigned code) { return code >= OBJ_RECT && code <= OBJ_COLORFUL_NOTE; }
// The profile prefix under which a class keeps the defaults of new objects,
// or an empty view for the classes that keep none.
std::string_view object_profile_prefix(unsigned type);

// Colour words: the colour value (0x00BBGGRR) shifted up one byte, alpha
// (255 opaque) in the low byte, so the word reads 0xBBGGRRAA.
constexpr uint32_t NO_COLOR = 0x00030201;
constexpr uint32_t colour_value(uint32_t word) { return word >> 8; }
constexpr uint32_t colour_alpha(uint32_t word) { return word & 0xFF; }
constexpr uint32_t make_colour_word(uint32_t colorref, uint32_t alpha) { return (colorref << 8) | (alpha & 0xFF); }
constexpr uint8_t colour_red(uint32_t word) { return static_cast<uint8_t>(word >> 8); }
constexpr uint8_t colour_green(uint32_t word) { return static_cast<uint8_t>(word >> 16); }
constexpr uint8_t colour_blue(uint32_t word) { return static_cast<uint8_t>(word >> 24); }
// Version-1 files kept 0xTTBBGGRR with a transparency T (0 opaque).
constexpr uint32_t colour_from_version1(uint32_t w) { return ((w & 0x00FFFFFF) << 8) | (255 - (w >> 24)); }

// Page coordinate to view: trunc(off + p * zoom * 0.01), zoom in percent.
int view_coord(int off, int p, double zoom);

// Object-corner codes of the active handle.
enum HandleCode : int32_t {
  HANDLE_X1Y1 = 0, HANDLE_X2Y1 = 1, HANDLE_X1Y2 = 2, HANDLE_X2Y2 = 3,
  HANDLE_Y1 = 4, HANDLE_Y2 = 5, HANDLE_X1 = 6, HANDLE_X2 = 7, HANDLE_NONE = 8,
  HANDLE_TIP = 9,  // the note's tail tip and the colourful note's arrow
};
constexpr int32_t SNAP_NEVER = -1999;  // a snapshot value no real width or coordinate has
constexpr int32_t OUTLINE_NONE = -99;  // second outline corner while no outline is on screen

// What an object's SWF export reads of the movie record: its start time
// and play speed (the exporter fills it from the movie, so objects need not
// know the movie record), and the last frame the export may use.
struct SwfMovieTimes {
  uint32_t start_ms = 0;
  double play_speed = 1.0;
  int frame_limit = -1;  // < 0: no limit
};

class timeline_object;
struct object_deleter {
  void operator()(timeline_object* object) const;  // release, then free
};
using ObjectPtr = std::unique_ptr<timeline_object, object_deleter>;

class timeline_object {
 public:
  timeline_object(uint32_t start_ms, uint32_t end_ms);
  virtual ~timeline_object();
  timeline_object(const timeline_object&) = delete;
  timeline_object& operator=(const timeline_object&) = delete;

  // The type code of the object's class, the first byte of its record. It
  // comes from the class alone: the copy a project file repeats inside the
  // record is read past, so a damaged file cannot make an object claim a
  // class it does not have. A plain timeline_object has none (0).
  virtual uint8_t type() const { return 0; }

  // --- the fifteen operations, in slot order ---
  virtual bool is_unchanged() const;
  virtual void snapshot();
  // Stores or loads the record; loading throws platform::ArchiveException
  // when the record ends early or is corrupt.
  virtual void serialize(platform::Archive& ar);
  // dc paints into the view's back-buffer image; quality 0 is the XOR drag
  // outline, 1 the finished rendering.
  virtual void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms);
  virtual void release();
  virtual platform::Rect get_bound_rect(int x_off, int y_off, double zoom) const;
  virtual void draw_handles(QPainter* dc, int x_off, int y_off, double zoom);
  virtual bool hit_test(int x, int y, int x_off, int y_off, double zoom) const;
  virtual void offset(int dx, int dy);
  virtual bool hit_handle(int reserved, int x, int y, int x_off, int y_off, double zoom);
  virtual bool resize_by_handle(int reserved, int x, int y, int a = 0, int b = 0, int c = 0);
  virtual int end_drag(int a = 0, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0);
  virtual bool edit_properties(platform::WindowHandle parent);
  virtual ObjectPtr clone() const;
  // Adds the object to an SWF movie; returns the number of depths used.
  virtual int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie,
                         int depth, int first_frame);

  // Copies the base fields (not the snapshot) into another object.
  void copy_to(timeline_object& target) const;

  // The object rectangle mapped to the view and ordered.
  platform::Rect view_rect(int x_off, int y_off, double zoom) const;
  // The eight handle squares of draw_handles, in hit_handle's order:
  // top-left, top-right, bottom-left, bottom-right, top middle, bottom
  // middle, left middle, right middle.
  static std::vector<platform::Rect> handle_squares(const platform::Rect& ordered_view_rect);

  // The XOR drag protocol: erases the outline last drawn (when one is on
  // screen), stores `current` (view pixels) as the outline and draws it. The
  // shape drawn is the class's own (rectangle, ellipse, polygon).
  using OutlineShape = std::function<void(QPainter&, const platform::Rect&)>;
  void draw_xor_outline(QPainter& dc, const platform::Rect& current, const OutlineShape& shape);
  bool outline_on_screen() const { return outline.right != OUTLINE_NONE || outline.bottom != OUTLINE_NONE; }

  // --- fields, in the order of the record (after the type code) ---
  uint32_t start_ms = 0;
  uint32_t end_ms = 0;
  uint32_t fill_color = 0xFFFFFFFF;
  uint32_t line_color = 0x000000FF;
  uint32_t text_color = 0x000000FF;
  int32_t line_width = 1;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  platform::Rect outline{0, 0, OUTLINE_NONE, OUTLINE_NONE};
  uint32_t visible = 1;
  uint32_t locked = 0;
  uint32_t scene = 0;
  int32_t active_handle = HANDLE_NONE;
  int32_t screen_handle = HANDLE_NONE;
  uint32_t view_state = 0;
  int32_t snap_width = SNAP_NEVER;
  platform::Rect snap_rect{SNAP_NEVER, SNAP_NEVER, SNAP_NEVER, SNAP_NEVER};

 protected:
  // The base snapshot test and copy, for classes that extend them.
  bool base_unchanged() const;
  void base_snapshot();
};

// Times are stored rounded down to 100 ms.
constexpr uint32_t round_down_100(uint32_t ms) { return ms - ms % 100; }
// A time moved d ms later. Times from a file may lie anywhere on the 32-bit
// clock: one moved past its last millisecond stops there instead of
// wrapping round to the clock's start, before every other time.
constexpr uint32_t later_ms(uint32_t t, uint32_t d) { return d > UINT32_MAX - t ? UINT32_MAX : t + d; }

// Draws a closed polygon with a one-pixel pen of alternating dots and gaps
// that inverts the destination; drawing it twice restores the picture.
void draw_dotted_polygon(QPainter& dc, const std::vector<std::pair<int, int>>& points);
// The colour the selection handles are filled with (the user interface sets
// the system highlight colour at start).
void set_handle_color(uint32_t rgb);
uint32_t handle_color();

// --- SWF export conventions shared by every class that adds shapes ---
struct SwfObjectFrames {
  int place = 0;
  int remove = 0;
};
// Place frame first + trunc(delta(start) * 0.01 / speed), remove frame one
// after the frame of the end; delta is an unsigned 32-bit difference from the
// movie start. A speed that is not a positive finite number counts as 1.
// With frame_limit >= 0 both frames are kept at or below it, so that times
// far past the movie cannot grow the frame list without bound.
SwfObjectFrames swf_object_frames(uint32_t start_ms, uint32_t end_ms, uint32_t movie_start, double speed,
                                  int first_frame, int frame_limit = -1);
// Line widths below 5 pixels become w * 20 twips, wider ones 80; a width
// below 0 (from a damaged file) draws no line.
constexpr int swf_line_width(int w) { return w < 0 ? 0 : w < 5 ? w * 20 : 80; }
// Page pixels relative to the origin, in twips.
constexpr int to_twips(int page, int origin) { return (page - origin) * 20; }
// The same kept well inside the range of SWF coordinates (within 2^29
// twips), whatever a project file put in the coordinates.
int32_t swf_twips(int64_t page, int64_t origin);
// Page pixels relative to the origin plus extra, within 2^24, for the
// rectangles texts are laid out in.
int swf_pixels(int64_t page, int64_t origin, int extra = 0);
// Red, green, blue, alpha: the second, third, fourth and first byte of
// the little-endian word.
inline SwfRgba swf_rgba(uint32_t word) {
  SwfRgba c;
  c.r = colour_red(word);
  c.g = colour_green(word);
  c.b = colour_blue(word);
  c.a = static_cast<uint8_t>(word & 0xFF);
  return c;
}
// The frames of an object by the conventions: from its times, except that
// shapes of the loading screen (scene not 0) are placed in frame 0 and
// removed in first_frame + 3 when loading_scene_rule is set.
SwfObjectFrames swf_object_frames(const timeline_object& object, const SwfMovieTimes& movie, int first_frame,
                                  bool loading_scene_rule);
// Gives the display item the depth, places it in the place frame and
// removes it in the remove frame; returns 1 (one depth used).
int swf_place_and_remove(SwfTimeline& timeline, SwfPlaceable& item, int depth, const SwfObjectFrames& frames);
