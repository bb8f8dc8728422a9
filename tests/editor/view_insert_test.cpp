// The insert commands through fake property dialogs, the loading screen's
// layout and where the navigation commands move the play-head.
#include <gtest/gtest.h>

#include <QImage>

#include "editor/object_edit.h"
#include "editor/zor_project.h"
#include "items/button_object.h"
#include "items/image_cache.h"
#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "test_support.h"

namespace {

// Ten seconds long and starting at 1000 ms, so a play-head time of 500 means an object time of
// 1500. The canvas and capture rectangles start out equal at 640 x 480.
std::unique_ptr<vistrel> Movie() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->capture_rect = {0, 0, 640, 480};
  movie->start_ms = 1000;
  movie->end_ms = 11000;
  return movie;
}

// Answers every dialog with `answer`; `fill` decides whether it leaves
// something written or chosen.
struct FakeDialogs : PropertyDialogs {
  int answer = platform::IDOK;
  bool fill = true;
  std::string picture;  // the file the image dialog picks
  // Not owned. It has to be set before an image dialog runs, because RunImageDlg looks the picture
  // up in this movie.
  vistrel* movie = nullptr;
  int Ok() const { return answer; }
  // The text is written whatever the answer is, so a cancelled dialog can still leave content
  // behind that the editor must ignore. Without `fill` the data stays as the editor passed it in.
  int RunNoteDlg(NoteDlgData& d, platform::WindowHandle) override {
    if (fill) d.text = "note";
    return Ok();
  }
  int RunTextDlg(TextDlgData& d, platform::WindowHandle) override {
    if (fill) d.text = "text";
    return Ok();
  }
  // The wizard reports success as WIZARD_FINISH, not IDOK. It has no data to leave empty here, so
  // an unfilled answer becomes a cancel, and NO_DIALOG is passed through unchanged.
  int RunButtonSheet(ButtonDlgData&, platform::WindowHandle) override {
    if (answer == PropertyDialogs::NO_DIALOG) return answer;
    return answer == platform::IDOK && fill ? WIZARD_FINISH : platform::IDCANCEL;
  }
  int RunSoundDlg(SoundDlgData& d, platform::WindowHandle) override {
    d.has_file = fill;
    if (fill) d.file_name = "voice.wav";
    return Ok();
  }
  // An unfilled dialog still names a file, but one that does not exist, so this kind tests an
  // unusable picture rather than an empty path.
  int RunImageDlg(ImageDlgData& d, platform::WindowHandle) override {
    d.path = fill ? picture : std::string("missing.bmp");
    d.entry = movie->objects.find_image(d.path, true);
    return Ok();
  }
  int RunColorfulNoteDlg(ColorfulNoteDlgData& d, platform::WindowHandle) override {
    // An RTF group without any text in it; these bytes alone are enough for the note to count as
    // written.
    if (fill) d.rich_text = {'{', '\\', 'r', 't', 'f', '1', '}'};
    return Ok();
  }
};

// A project with a fresh movie, and the fake dialogs installed for as long as the fixture lives.
// Tests that loop build one per case, so no object, mode or modified mark carries over.
struct Fixture {
  ZorProject project;
  FakeDialogs dialogs;
  PropertyDialogs* previous;
  testsupport::TempDir dir;
  Fixture() {
    project.AttachProject(Movie());
    // Taken from the project after attaching, since ownership of the movie has moved there.
    dialogs.movie = project.movie();
    dialogs.picture = (dir / "pic.bmp").string();
    // A real file of 8 x 6 pixels: the button tests derive their expected rectangles from this
    // size.
    QImage pic(8, 6, QImage::Format_RGB888);
    pic.fill(Qt::red);
    pic.save(QString::fromStdString(dialogs.picture), "BMP");
    previous = set_property_dialogs(&dialogs);
  }
  // Runs before the members are destroyed, so the global pointer no longer refers to `dialogs`
  // when that goes away.
  ~Fixture() { set_property_dialogs(previous); }
  size_t Count() const { return project.movie()->objects.objects().size(); }
};

TEST(ViewInsert, KeepsOnlyWhatTheDialogLeftWrittenOrChosen) {
  using E = ObjectEditor;
  struct Kind {
    E::InsertKind kind;
    int mode;  // after a kept insert; 0: added at once
  };
  // A sound has no position on the page, so it skips the placing step and has mode 0. The colorful
  // note shares the text's placing mode.
  const Kind kinds[] = {{E::INSERT_NOTE, TOOL_PLACE_NOTE},   {E::INSERT_BUTTON, TOOL_PLACE_BUTTON},
                        {E::INSERT_TEXT, TOOL_PLACE_TEXT},   {E::INSERT_SOUND, 0},
                        {E::INSERT_IMAGE, TOOL_PLACE_IMAGE}, {E::INSERT_COLORFUL_NOTE, TOOL_PLACE_TEXT}};
  struct Answer {
    int answer;
    bool fill;
    bool kept;
  };
  // Only an accepted dialog with content is kept. The cancelled and NO_DIALOG rows are filled on
  // purpose: the insert has to be refused because of the answer, not for want of content.
  const Answer answers[] = {{platform::IDOK, true, true},
                            {platform::IDOK, false, false},
                            {platform::IDCANCEL, true, false},
                            {PropertyDialogs::NO_DIALOG, true, false}};
  for (const Kind& k : kinds)
    for (const Answer& a : answers) {
      SCOPED_TRACE(testing::Message() << "kind " << k.kind << " answer " << a.answer << " fill " << a.fill);
      Fixture f;
      // 500 on the play-head plus the movie's start of 1000 gives the 1500 expected below; a new
      // object lasts one second, to 2500.
      f.project.SetCurrentTime(500);
      f.dialogs.answer = a.answer;
      f.dialogs.fill = a.fill;
      EXPECT_EQ(f.project.edit().InsertObject(k.kind, 0), a.kept);
      timeline_object* pending = f.project.edit().pending();
      // A refused insert must leave no trace: nothing pending, the mouse idle, no object added and
      // the project unmodified.
      if (!a.kept) {
        EXPECT_EQ(pending, nullptr);
        EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
        EXPECT_EQ(f.Count(), 0u);
        EXPECT_EQ(f.project.IsModified(), 0);
        continue;
      }
      EXPECT_EQ(f.project.mouse_mode(), k.mode);
      // A sound is in the movie at once and marks the project modified.
      if (k.mode == 0) {
        EXPECT_EQ(pending, nullptr);
        ASSERT_EQ(f.Count(), 1u);
        const timeline_object* sound = f.project.movie()->objects.objects().front().get();
        EXPECT_EQ(sound->start_ms, 1500u);
        EXPECT_EQ(sound->end_ms, 2500u);
        EXPECT_EQ(f.project.IsModified(), 1);
      } else {
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->start_ms, 1500u);
        EXPECT_EQ(pending->end_ms, 2500u);
        // The pending object is held by the editor and joins the movie only at the click that
        // places it.
        EXPECT_EQ(f.Count(), 0u);
      }
    }
}

TEST(ViewInsert, InsertedObjectsBelongToTheSceneShownAndAreAfterwardsPlacedByAClick) {
  Fixture f;
  // View mode 1 shows scene 1, and the new note must take that scene although no dialog asks for
  // it.
  f.project.SetViewMode(1);
  ASSERT_TRUE(f.project.edit().InsertObject(ObjectEditor::INSERT_NOTE, 0));
  EXPECT_EQ(f.project.edit().pending()->scene, 1u);
  // The mouse handlers take view coordinates, so page points are converted with the movie and zoom
  // in use.
  const ViewGeometry g = ViewGeometry::Of(*f.project.movie(), f.project.zoom());
  const ViewPoint p = g.PageToView(100, 100);
  f.project.edit().ButtonDown(p.x, p.y, false, g);
  // Press and release at the same point, with no move between, are enough to place the note and
  // return the mouse to idle.
  f.project.edit().ButtonUp(p.x, p.y, false, g);
  EXPECT_EQ(f.Count(), 1u);
  EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
}

// A placed note's tail points from its left edge to 50 pixels below it,
// whether it was dragged out or placed by a click; the saved record keeps
// the tip.
TEST(ViewInsert, APlacedNotePointsBelowItsLeftEdge) {
  // The tip takes its x from the press and its y from the release plus 50. A drag from 100,100 to
  // 160,130 gives 100,180, and one back to 60,70 gives 100,120.
  struct Case {
    ViewPoint to;  // page point of the release
    ViewPoint tip;
  } cases[] = {{{100, 100}, {100, 150}}, {{160, 130}, {100, 180}}, {{60, 70}, {100, 120}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.to.x << "," << c.to.y);
    Fixture f;
    // Zoomed so that view and page coordinates differ; a tip stored in view coordinates would miss
    // the expected values.
    f.project.SetZoom(200);
    ASSERT_TRUE(f.project.edit().InsertObject(ObjectEditor::INSERT_NOTE, 0));
    const ViewGeometry g = ViewGeometry::Of(*f.project.movie(), f.project.zoom());
    const ViewPoint a = g.PageToView(100, 100), b = g.PageToView(c.to.x, c.to.y);
    f.project.edit().ButtonDown(a.x, a.y, false, g);
    // The first case releases where it pressed and sends no move, which makes it a plain click.
    if (b.x != a.x || b.y != a.y) f.project.edit().MouseMove(b.x, b.y, g);
    f.project.edit().ButtonUp(b.x, b.y, false, g);
    ASSERT_EQ(f.Count(), 1u);
    auto* note = dynamic_cast<note_object*>(f.project.movie()->objects.objects().front().get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(std::pair(note->tip_x, note->tip_y), std::pair(c.tip.x, c.tip.y));
    // The tip is a field of its own beside the rectangle, so a copy has to carry it over as well.
    ObjectPtr copy = note->clone();
    EXPECT_EQ(std::pair(static_cast<note_object&>(*copy).tip_x, static_cast<note_object&>(*copy).tip_y),
              std::pair(c.tip.x, c.tip.y));
  }
}

// A new button starts with the pictures the last accepted button used, so
// that finishing the wizard as it stands gives a button with pictures.
TEST(ViewInsert, ANewButtonTakesTheLastButtonsPictures) {
  testsupport::TempDir profile_dir;
  platform::Profile profile(profile_dir / "objects.ini");
  // Installed before the button's values are written and before the insert that reads them back.
  set_object_profile(&profile);
  Fixture f;
  write_profile_int("button", "_type", BUTTON_IMAGES);
  for (int i = 0; i < 4; ++i) write_profile_text("button", "_item" + std::to_string(i), i < 3 ? f.dialogs.picture : "");
  ASSERT_TRUE(f.project.edit().InsertObject(ObjectEditor::INSERT_BUTTON, 0));
  // The cast relies on INSERT_BUTTON having just succeeded, so the pending object is a button.
  auto* button = static_cast<button_object*>(f.project.edit().pending());
  EXPECT_EQ(button->style, BUTTON_IMAGES);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(button->state_images[i], nullptr) << i;
    EXPECT_EQ(button->state_images[i]->path, f.dialogs.picture);
    // A path alone is not enough: the picture must have been loaded, or the button would have no
    // size to take at the click.
    EXPECT_TRUE(button->state_images[i]->has_picture());
  }
  EXPECT_EQ(button->state_images[3], nullptr);
  // The picture's size is the button's at the click.
  const ViewGeometry g = ViewGeometry::Of(*f.project.movie(), f.project.zoom());
  const ViewPoint a = g.PageToView(20, 30);
  f.project.edit().ButtonDown(a.x, a.y, false, g);
  f.project.edit().ButtonUp(a.x, a.y, false, g);
  const timeline_object* placed = f.project.movie()->objects.objects().front().get();
  // The click at 20,30 plus the 8 x 6 picture gives 28,36, without any drag.
  EXPECT_EQ((platform::Rect{placed->x1, placed->y1, placed->x2, placed->y2}), (platform::Rect{20, 30, 28, 36}));
  // `profile` is local to this test, so the global pointer is reset before it is destroyed.
  set_object_profile(nullptr);
}

TEST(ViewInsert, AButtonIsDrawnOrTakesItsFirstPicturesSizeByItsStyle) {
  // The 8 x 6 picture of the fixture as the first state image.
  struct Case {
    int style;
    bool picture;
    platform::Rect placed;  // after a press at 100,100 and a drag to 150,140
  } cases[] = {
      {0, false, {100, 100, 150, 140}},                 // drawn: dragged out
      {BUTTON_IMAGES, true, {100, 100, 108, 106}},      // the picture's size, kept
      {BUTTON_STOCK_IMAGES, true, {100, 100, 150, 106}},  // its height, dragged wide
      {BUTTON_IMAGES, false, {100, 100, 100, 100}},     // no picture: a point, kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " picture " << c.picture);
    Fixture f;
    ASSERT_TRUE(f.project.edit().InsertObject(ObjectEditor::INSERT_BUTTON, 0));
    auto* button = static_cast<button_object*>(f.project.edit().pending());
    // Style and picture are set on the pending button directly, since the fake wizard chooses
    // neither; they are read when the mouse places it.
    button->style = c.style;
    button->state_images[0] = c.picture ? f.project.movie()->objects.find_image(f.dialogs.picture, true) : nullptr;
    const ViewGeometry g = ViewGeometry::Of(*f.project.movie(), f.project.zoom());
    const ViewPoint a = g.PageToView(100, 100), b = g.PageToView(150, 140);
    f.project.edit().ButtonDown(a.x, a.y, false, g);
    // Every case gets the same drag of 50 x 40, so the differences in the result come from style
    // and picture alone. For the stock style x2 follows the drag to 150 while y2 stays at 100 + 6.
    f.project.edit().MouseMove(b.x, b.y, g);
    f.project.edit().ButtonUp(b.x, b.y, false, g);
    ASSERT_EQ(f.Count(), 1u);
    const timeline_object* placed = f.project.movie()->objects.objects().front().get();
    EXPECT_EQ((platform::Rect{placed->x1, placed->y1, placed->x2, placed->y2}), c.placed);
  }
}

TEST(ViewInsert, ADroppedFileIsTakenOnlyWhenItIsAPicture) {
  Fixture f;
  // Not a picture: not taken, and the dialog never opens.
  const std::string text = (f.dir / "notes.txt").string();
  { std::FILE* out = std::fopen(text.c_str(), "w"); std::fputs("hello", out); std::fclose(out); }
  f.dialogs.answer = platform::IDCANCEL;
  EXPECT_FALSE(f.project.edit().InsertDroppedImage(text, 0));
  EXPECT_FALSE(f.project.edit().InsertDroppedImage((f.dir / "none.png").string(), 0));
  // A picture, but its dialog cancelled.
  EXPECT_FALSE(f.project.edit().InsertDroppedImage(f.dialogs.picture, 0));
  EXPECT_EQ(f.project.edit().pending(), nullptr);
  EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
  // The same file as in the cancelled attempt, now accepted: that attempt must not have left
  // anything that blocks this one.
  f.dialogs.answer = platform::IDOK;
  EXPECT_TRUE(f.project.edit().InsertDroppedImage(f.dialogs.picture, 0));
  EXPECT_EQ(f.project.mouse_mode(), TOOL_PLACE_IMAGE);
  // The dropped picture is only pending here and still waits for the click that places it.
  EXPECT_EQ(static_cast<image_object*>(f.project.edit().pending())->path, f.dialogs.picture);
}

TEST(ViewInsert, LoadingScreenCentresItsBarOnceWithTheTextAboveItsLeftEnd) {
  Fixture f;
  f.project.SetViewMode(1);
  // Stands in for real font measuring, so the expected positions do not depend on installed fonts.
  // It also checks which text and font weight it is asked about.
  auto measure = [](const std::string& text, const LogFont& font) {
    EXPECT_EQ(text, "Loading...");
    EXPECT_EQ(font.weight, 1200);
    return ViewPoint{70, 18};
  };
  ASSERT_TRUE(f.project.edit().InsertLoadingScreen(measure));
  ASSERT_EQ(f.Count(), 2u);
  const auto& list = f.project.movie()->objects.objects();
  const timeline_object* text = list.front().get();  // added last: the top layer
  const timeline_object* bar = list.back().get();
  ASSERT_EQ(bar->type(), OBJ_LOADING_BAR);
  // A bar of 160 x 16 centred on 640 x 480: (640 - 160) / 2 = 240 and (480 - 16) / 2 = 232.
  EXPECT_EQ((platform::Rect{bar->x1, bar->y1, bar->x2, bar->y2}), (platform::Rect{240, 232, 400, 248}));
  ASSERT_EQ(text->type(), OBJ_TEXT);
  // The measured 70 x 18 text starts at the bar's left edge and ends 4 pixels above it: bottom 232
  // - 4 = 228, top 228 - 18 = 210.
  EXPECT_EQ((platform::Rect{text->x1, text->y1, text->x2, text->y2}), (platform::Rect{240, 210, 310, 228}));
  EXPECT_EQ(static_cast<const text_object*>(text)->text, "Loading...");
  EXPECT_EQ(text->text_color, 0x000000FFu);
  EXPECT_EQ(text->fill_color, 0u);
  EXPECT_EQ(bar->scene, 1u);
  EXPECT_EQ(text->scene, 1u);
  // Both objects go straight into the movie, so no placing click is awaited.
  EXPECT_EQ(f.project.edit().pending(), nullptr);
  // A second command while the bar is there does nothing.
  EXPECT_FALSE(f.project.edit().InsertLoadingScreen(measure));
  EXPECT_EQ(f.Count(), 2u);
}

// Appends without sorting, so calls must come in rising time. `t` is absolute, and the temporary
// lock lasts until the end of the statement that adds the frame.
void AddFrame(vistrel& movie, uint32_t t) {
  auto r = std::make_unique<rect_item>();
  r->time_ms = t;
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(r));
}
void AddEvent(vistrel& movie, uint32_t t) {
  track_point p;
  p.time_ms = t;
  TrackLock(&movie.track.record)->points.push_back(p);
}

TEST(ViewNavigation, StepsGoToTheNearerFrameOrEventAndTheEndsFollowTheSelection) {
  ZorProject project;
  project.AttachProject(Movie());
  vistrel& m = *project.movie();
  using Sel = ZorProject::TimeSelection;
  // Without frames or events End does nothing.
  EXPECT_FALSE(project.EndTarget(Sel{}).has_value());
  // With nothing to step to, forward goes to the movie's length, 11000 - 1000, and back to 0.
  EXPECT_EQ(project.StepTarget(true), 10000u);  // the movie's end
  EXPECT_EQ(project.StepTarget(false), 0u);
  for (uint32_t t : {1000u, 1400u, 2000u}) AddFrame(m, t);
  // Frames alone are not enough for End; it gets a target once there are events as well.
  EXPECT_FALSE(project.EndTarget(Sel{}).has_value());
  for (uint32_t t : {1100u, 1900u, 3000u}) AddEvent(m, t);
  struct Case {
    uint32_t now;
    bool forward;
    uint32_t target;
  };
  // Seen from the play-head the frames are at 0, 400 and 1000 and the events at 100, 900 and 2000.
  // A step looks strictly beyond the current time: at 100 the event there is passed over and frame
  // 400 is next.
  const Case cases[] = {
      {0, true, 100},       // event 1100 before frame 1400
      {100, true, 400},     // frame 1400 before event 1900
      {1000, true, 2000},   // after the last frame, before the last event
      {2000, true, 10000},  // after both: the movie's end
      {2000, false, 1000},  // frame 2000 later than event 1900
      {950, false, 900},    // event 1900 later than frame 1400
      {0, false, 0},        // neither: the movie's start
  };
  for (const Case& c : cases) {
    project.SetCurrentTime(c.now);
    EXPECT_EQ(project.StepTarget(c.forward), c.target) << c.now << (c.forward ? " forward" : " back");
  }
  EXPECT_EQ(project.BeginningTarget(Sel{}), 0u);
  // The selection was made backwards, from 5000 to 2000: Beginning takes the smaller edge and End
  // the larger, whichever was set first.
  EXPECT_EQ(project.BeginningTarget(Sel{true, 5000, 2000}), 2000u);
  EXPECT_EQ(project.EndTarget(Sel{}), 10000u);
  EXPECT_EQ(project.EndTarget(Sel{true, 5000, 2000}), 5000u);
}

}  // namespace

namespace {

TEST(ViewCrop, CropsToTheRectangleKeepsWhatSavingNeedsAndRefusesCrossedEdges) {
  // width and height are the canvas size expected afterwards, which for a refused crop is the old
  // 640 x 480.
  struct Case {
    platform::Rect rect;
    bool applied;
    int width, height;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, true, 640, 480},   // the whole canvas: the same size
      {{100, 50, 420, 290}, true, 320, 240},
      {{400, 0, 300, 480}, false, 640, 480},  // left and right crossed
      {{0, 300, 640, 200}, false, 640, 480},  // top and bottom crossed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
    testsupport::TempDir dir;
    ZorProject project;
    auto movie = Movie();
    movie->folder = dir.path().string();
    // Folder and name give the later save its place. The flags, the unsaved mark and the extension
    // get values to look for after the crop, since losing them would change how the movie is
    // saved.
    movie->name = "cropped";
    movie->flags = 1;
    movie->unsaved_recording = 1;
    movie->extension = ".mvq";
    AddFrame(*movie, 1000);
    project.AttachProject(std::move(movie));
    // Away from the start, so that the return to 0 after an applied crop can be seen.
    project.SetCurrentTime(700);
    const vistrel* before = project.movie();
    project.edit().BeginCrop();
    project.edit().SetCropRect(c.rect);
    EXPECT_EQ(project.ApplyCrop(), c.applied);
    // Asked for again instead of using `before`: only a refused crop is held to keep the same
    // movie object.
    vistrel* m = project.movie();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->canvas_rect.right - m->canvas_rect.left, c.width);
    EXPECT_EQ(m->canvas_rect.bottom - m->canvas_rect.top, c.height);
    if (!c.applied) {
      EXPECT_EQ(m, before);
      EXPECT_EQ(project.IsModified(), 0);
      continue;
    }
    EXPECT_EQ(project.IsModified(), 1);
    EXPECT_EQ(project.current_time_ms(), 0u);
    EXPECT_EQ(m->flags, 1u);
    EXPECT_EQ(m->unsaved_recording, 1);
    EXPECT_EQ(m->extension, ".mvq");
    // Saved and read back at the new size.
    ASSERT_EQ(m->save(), 1);
    // Read into a separate movie, so the sizes come from the file and not from memory. Width is
    // checked on the canvas rectangle and height on the capture rectangle, which shows that both
    // were cropped.
    vistrel reread;
    reread.init();
    ASSERT_EQ(reread.load(m->project_path()), 1);
    EXPECT_EQ(reread.canvas_rect.right - reread.canvas_rect.left, c.width);
    EXPECT_EQ(reread.capture_rect.bottom - reread.capture_rect.top, c.height);
  }
}

}  // namespace
