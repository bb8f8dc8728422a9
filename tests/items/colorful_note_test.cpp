// The colourful note with the shipped styles: drawing at a zoom, the
// dialog's arrow switch, dragging the arrow, resizing within the style's
// minimum, the note without a style, clone and the stored record.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "items_test_support.h"
#include "items/note_style.h"

namespace {

// Builds notes in memory, draws them on a green page and checks the result through pixels and the
// note's own fields. The fixture loads the style folder into a library shared by the whole suite,
// and the dialog test loads a second folder into that same library. Note sets up a note and
// resolves its style, then Page draws it, which is what fills the bitmap and tip position that
// some tests read afterwards. Edits go through edit_properties with a scripted dialog, or through
// active_handle followed by resize_by_handle.
class StyledNotes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { note_style_library().LoadFolder(testsupport::source_dir() / "data" / "dims"); }

  static std::unique_ptr<colorful_note_object> Note(const std::string& style, platform::Rect box) {
    auto n = std::make_unique<colorful_note_object>(0, 1000);
    n->style_name = style;
    // The name has to be set first, because the style is looked up by it. A name the library
    // doesn't know leaves the style null.
    n->find_style();
    n->x1 = box.left, n->y1 = box.top, n->x2 = box.right, n->y2 = box.bottom;
    n->fill_color = make_colour_word(0x00FFFFFF, 255);
    n->line_color = make_colour_word(0x00000000, 255);
    return n;
  }

  static QImage Page(colorful_note_object& n, int x_off, int y_off, double zoom) {
    QImage page(800, 600, QImage::Format_ARGB32_Premultiplied);
    // This green is neither a fill nor a line colour in these tests, so a pixel that still has it
    // was not painted.
    page.fill(QColor(0, 128, 0));
    QPainter p(&page);
    n.draw(&p, x_off, y_off, zoom, 1, 0);
    return page;
  }
};

// Answers the note dialog without a window. It keeps what the note passed in before overwriting
// it, since data is both input and output, and on any answer but IDOK it leaves data as it was.
class ScriptedNoteDialog : public PropertyDialogs {
 public:
  int RunColorfulNoteDlg(ColorfulNoteDlgData& data, platform::WindowHandle) override {
    shown = data;
    if (answer == platform::IDOK) data = reply;
    return answer;
  }
  int answer = platform::IDOK;
  ColorfulNoteDlgData shown, reply;
};

}  // namespace

TEST_F(StyledNotes, DrawnAtItsOwnSizeWhereTheZoomPutsIt) {
  auto n = Note("rounded.dim", {100, 80, 260, 170});
  n->arrow_side = 0;
  n->arrow_variant = 0;
  n->arrow_position = 40;
  const QImage at100 = Page(*n, 0, 0, 100);
  ASSERT_FALSE(n->bitmap.isNull());
  EXPECT_EQ(n->bitmap.width(), 160);
  // Side 0 is the bottom. The box is 170 - 80 = 90 high and the arrow adds 22 below it, while the
  // width stays 260 - 100 = 160.
  EXPECT_EQ(n->bitmap.height(), 90 + 22);
  EXPECT_EQ(at100.pixelColor(180, 125), QColor(Qt::white)) << "the body's centre";
  EXPECT_EQ(at100.pixelColor(90, 125), QColor(0, 128, 0)) << "left of the note";
  // At 200 % the picture keeps its size; only its corner moves.
  const QImage at200 = Page(*n, 0, 0, 200);
  // The corner (100, 80) moves to (200, 160), but the centre is still 80 and 45 away from it. The
  // next check, 170 to the right, is past the unchanged width of 160.
  EXPECT_EQ(at200.pixelColor(200 + 80, 160 + 45), QColor(Qt::white));
  EXPECT_EQ(at200.pixelColor(200 + 170, 160 + 45), QColor(0, 128, 0)) << "no wider than at 100 %";
  const platform::Rect bound = n->get_bound_rect(0, 0, 100);
  EXPECT_EQ(bound.bottom, 170 + 10 + 22) << "grown by the arrow's depth below";
  // The tip handle sits on the arrow's tip.
  const platform::Rect a = note_style_library().FindByFileName("rounded.dim")->GetArrowRect({100, 80, 260, 170}, 0, 0, 40);
  // The arrow rectangle is relative to the box's corner, so 100 and 80 are added to get page
  // coordinates. A hit also stores the handle in active_handle, which resizing then acts on.
  EXPECT_TRUE(n->hit_handle(0, 100 + a.left, 80 + a.top, 0, 0, 100));
  EXPECT_EQ(n->active_handle, HANDLE_TIP);
}

TEST_F(StyledNotes, DialogArrowSwitchAndTextRenderAgain) {
  ScriptedNoteDialog dialogs;
  const auto* previous = set_property_dialogs(&dialogs);
  auto n = Note("rounded.dim", {0, 0, 200, 100});
  n->arrow_side = 3;
  n->arrow_variant = 1;
  // Records the state that is_unchanged compares with later, so it must come before the edit.
  n->snapshot();
  dialogs.reply.style_name = "rounded.dim";
  dialogs.reply.rich_text = {'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}'};
  dialogs.reply.arrow = 0;
  ASSERT_TRUE(n->edit_properties(0));
  EXPECT_EQ(dialogs.shown.arrow, 1);
  // Variant 3 means no arrow: the dialog was shown 1 for variant 1, and its reply of 0 is stored
  // as 3.
  EXPECT_EQ(n->arrow_variant, 3);
  EXPECT_FALSE(n->is_unchanged()) << "new text renders again";
  // On again: the variant comes back; a style without an arrow on that side
  // takes its first side that has one.
  testsupport::TempDir dir;
  NoteStyle copy(dir.path().string(), "noright.dim");
  {
    NoteStyle src((testsupport::source_dir() / "data" / "dims").string(), "rounded.dim");
    ASSERT_TRUE(src.Load());
    copy.name = src.name;
    copy.image_name = "../missing.png";
    // The note is on side 3, the one side whose first mode is off here. Side 0 has a mode too but
    // an arrow_pos of 0, so the side expected after the edit is 1.
    for (int side = 0; side < 4; ++side) copy.Arrows(side).arrow_mode[0] = side == 3 ? 0 : 1;
    copy.Arrows(0).arrow_pos = 0;
    copy.Arrows(1).arrow_pos = 1;
    copy.Arrows(2).arrow_pos = 1;
    copy.Arrows(3).arrow_pos = 0;
    ASSERT_TRUE(copy.Save());
  }
  note_style_library().LoadFolder(dir.path());
  dialogs.reply.style_name = "noright.dim";
  dialogs.reply.arrow = 1;
  ASSERT_TRUE(n->edit_properties(0));
  EXPECT_EQ(n->arrow_variant, 1);
  EXPECT_EQ(n->arrow_side, 1);
  dialogs.answer = platform::IDCANCEL;
  // Changed together with the answer, so a note that took the reply despite the cancel would show
  // this name.
  dialogs.reply.style_name = "other.dim";
  EXPECT_FALSE(n->edit_properties(0));
  EXPECT_EQ(n->style_name, "noright.dim");
  // The scripted dialog is a local of this test, so the earlier one is put back before it goes out
  // of scope.
  set_property_dialogs(const_cast<PropertyDialogs*>(previous));
}

TEST_F(StyledNotes, DraggingTheArrowAndResizing) {
  auto n = Note("rounded.dim", {100, 100, 300, 200});
  n->arrow_side = 0;
  n->arrow_variant = 1;
  Page(*n, 0, 0, 100);
  n->active_handle = HANDLE_TIP;
  // Above the box: the top side; moving right along it picks variant 0.
  n->resize_by_handle(0, 150, 60);
  EXPECT_EQ(n->arrow_side, 2);
  n->resize_by_handle(0, 170, 60);
  EXPECT_EQ(n->arrow_variant, 0);
  // The variant follows the direction of the last move, not the position: 160 is right of the
  // first point, yet coming from 170 it is a move to the left.
  n->resize_by_handle(0, 160, 60);
  EXPECT_EQ(n->arrow_variant, 1);
  // The tip ends up under the pointer once rendered.
  Page(*n, 0, 0, 100);
  EXPECT_NEAR(100 + n->body_offset_x + n->arrow_tip_x, 160, 1);
  // The tip follows the pointer along the side only. Its distance from the box comes from the
  // style, so it lies at 100 - 22 = 78 although the pointer was at 60.
  EXPECT_EQ(n->arrow_tip_y + n->body_offset_y + 100, 100 - 22);
  // Left of the box: the left side.
  n->resize_by_handle(0, 50, 150);
  EXPECT_EQ(n->arrow_side, 1);
  // An edge stops at the style's minimum size.
  const platform::Rect min = note_style_library().FindByFileName("rounded.dim")->GetMinimumSize();
  n->active_handle = HANDLE_X2;
  n->resize_by_handle(0, 90, 150);
  // The pointer went to 90, left of x1. The opposite edge stays at 100 and x2 stops one minimum
  // width away; y1 below does the same against y2 = 200.
  EXPECT_EQ(n->x2, 100 + min.right);
  n->active_handle = HANDLE_Y1;
  n->resize_by_handle(0, 0, 400);
  EXPECT_EQ(n->y1, 200 - min.bottom);
}

TEST_F(StyledNotes, WithoutItsStyleAPlainBoxInItsColours) {
  auto n = Note("gone.dim", {10, 10, 110, 60});
  EXPECT_EQ(n->style, nullptr);
  // Red is in the low byte of a colour word, so 0x0000FFFF has red and green set.
  n->fill_color = make_colour_word(0x0000FFFF, 255);  // yellow
  n->line_color = make_colour_word(0x00FF0000, 255);  // blue
  n->line_width = 2;
  const QImage page = Page(*n, 0, 0, 100);
  EXPECT_EQ(page.pixelColor(60, 35), QColor(255, 255, 0));
  EXPECT_EQ(page.pixelColor(10, 35), QColor(0, 0, 255));
  EXPECT_EQ(page.pixelColor(111, 35), QColor(0, 128, 0));
  n->active_handle = HANDLE_TIP;
  EXPECT_TRUE(n->resize_by_handle(0, 500, 500));
  EXPECT_EQ(n->arrow_side, 0) << "the arrow handle does nothing";
}

TEST_F(StyledNotes, CloneRendersAndTheRecordKeepsTheSevenFields) {
  auto n = Note("glass.dim", {0, 0, 150, 90});
  n->rich_text = {'{', '\\', 'r', 't', 'f', '1', ' ', 'h', 'i', '}'};
  n->arrow_side = 2;
  n->arrow_position = 17;
  n->arrow_variant = 0;
  n->reserved = 5;
  ObjectPtr copy = n->clone();
  auto* c = static_cast<colorful_note_object*>(copy.get());
  EXPECT_FALSE(c->bitmap.isNull()) << "rendered at once, for an export worker";
  EXPECT_EQ(c->style, n->style);

  platform::Archive out = platform::Archive::writer();
  n->serialize(out);
  const std::vector<uint8_t> bytes = out.take_written();
  platform::Archive in = platform::Archive::reader(bytes);
  in.set_version(9);
  colorful_note_object back(0, 0);
  back.serialize(in);
  EXPECT_EQ(back.rich_text, n->rich_text);
  EXPECT_EQ(back.style_name, "glass.dim");
  EXPECT_EQ(back.style, n->style) << "looked up when loaded";
  EXPECT_EQ(back.arrow_side, 2);
  EXPECT_EQ(back.arrow_position, 17);
  EXPECT_EQ(back.arrow_variant, 0);
  EXPECT_EQ(back.reserved, 5u);
}

// A record whose rich-text length or style name runs past the data is an
// archive error, never an allocation of what the length claims.
TEST(ColourfulNoteRecord, LengthsPastTheDataAreArchiveErrors) {
  colorful_note_object base(0, 1000);
  platform::Archive w = platform::Archive::writer();
  // The qualified call writes just the base part of the record, so the tails below start exactly
  // where the note's own fields begin.
  base.timeline_object::serialize(w);
  const std::vector<uint8_t> head = w.take_written();
  // The first tail claims 0xFFFFFFFF bytes of text and has three. The second has its text whole,
  // but a style name of 0x7FFFFFFF bytes with one present.
  for (const Bytes& tail : {Bytes().u32(0).u32(0xFFFFFFFF).raw({1, 2, 3}),
                            Bytes().u32(0).u32(2).raw({'{', '}'}).u32(0x7FFFFFFF).raw({'a'}),
                            Bytes().u32(0).u32(0).u32(4).raw({'a', '.', 'd', 'i', 'm'}).u32(0)}) {
    std::vector<uint8_t> bytes = head;
    bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
    platform::Archive in = platform::Archive::reader(bytes);
    in.set_version(9);
    colorful_note_object n(0, 0);
    EXPECT_THROW(n.serialize(in), platform::ArchiveException);
  }
}
