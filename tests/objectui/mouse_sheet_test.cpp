// The mouse sheet's pages driven through their controls on the offscreen
// platform: the pointer page's Replace, Resume, Add, Delete, OK and Cancel
// keep or free exactly the right pictures (the sanitizer build sees any
// leak), a replacement survives saving and comes out of the SWF export as
// it went in (decoded by ffmpeg); the sound page's OK in a project whose
// folder already holds files, and the mouse sound dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "export/swf_export.h"
#include "imaging/cursor_bitmaps.h"
#include "items/sound_object.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "objectui/ui/mouse_sheet.h"
#include "objectui/ui/mouse_sound_dlg.h"
#include "platform/app_folder.h"
#include "pointer_files.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Initialised before main, so the Qt environment is registered before the first test builds a
// widget.
const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

// Makes the folders above the file first, so a test can write into one that doesn't exist yet.
void put(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  testsupport::write_file(p, b);
}

// Each test gets its own program folder, user data folder, project folder, a set of two pointers
// with files on disk, and a movie with two recorded cursors, all below one temporary folder. The
// second cursor starts with a replacement picture, the first without.
class MouseSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* x = std::getenv("XDG_DATA_HOME")) old_xdg_ = x;
    // Has to come before user_data_folder() is asked below, or the pointer set would be placed in
    // the real user's data folder.
    setenv("XDG_DATA_HOME", (tmp_ / "xdg").c_str(), 1);
    platform::set_app_folder(program_);
    fs::create_directories(program_ / "sound");
    set_.folder = platform::user_data_folder() / "mouse";
    set_.path = set_.folder / "arrow.dat";
    put(set_.folder / "a.tga", pointerfix::tga(4, 6, 0xFF2040FF));
    const uint8_t green[4] = {10, 200, 30, 255};
    put(set_.folder / "b.png", pointerfix::png(5, 7, green));
    // The hot spots (1, 2) and (3, 3) differ from each other and from the (7, 7) given to the
    // second cursor below, so a hot spot alone tells which picture was put on a cursor last.
    set_.Add("a.tga", 1, 2);
    set_.Add("b.png", 3, 3);
    movie_.init();
    movie_.folder = (tmp_ / "project").string();
    movie_.name = "demo";
    fs::create_directories(movie_.folder);
    movie_.canvas_rect = movie_.capture_rect = {0, 0, 64, 48};
    movie_.start_ms = 0;
    movie_.end_ms = 1000;
    const std::vector<uint32_t> black(16, 0xFF000000);
    CursorHandle shape = make_cursor(4, 4, 0, 0, black, false);
    TrackLock t(&movie_.track.record);
    t->cursor_count = 2;
    t->cursors[1].image = t->cursors[0].image = cursor_iconinfo_to_bitmap(*shape);
    // The fixture is a second owner beside the cursor. A test that watches when the picture is
    // freed has to let go of this handle first.
    original_ = make_bitmap(3, 3, 32);
    t->cursors[1].theme_image = original_;
    t->cursors[1].theme_hot_x = t->cursors[1].theme_hot_y = 7;
    // A move at 0 ms, a click at 300 and a key at 600. The sound tests find these times again as
    // the start of the sound objects.
    t->points = {{20, 20, 0, TRACK_MOVE, 0}, {20, 20, 0, TRACK_CLICK, 300}, {30, 20, 0, TRACK_KEY, 600}};
  }
  // Puts the process-wide settings back, since later tests in the same program would see them. A
  // variable that was missing or empty before ends up unset.
  void TearDown() override {
    platform::set_app_folder({});
    if (old_xdg_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
  }
  // Controls carry their number as object name, and that is how the tests reach them. A missing
  // control is reported with its number.
  template <class T>
  T* Find(QWidget* w, const char* id) {
    T* c = w->findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  // The movie and the set have to be given before OnInitDialog, which fills the two lists from
  // them.
  void Open(CMousePage0& page) {
    page.SetMovie(&movie_);
    page.SetPointerSet(&set_);
    page.OnInitDialog();
  }
  // The check for enabled comes first because Qt ignores a click on a disabled button, and the
  // test would then fail further down with no hint of the cause.
  void Click(QWidget* w, const char* id) {
    auto* b = Find<QPushButton>(w, id);
    ASSERT_TRUE(b->isEnabled()) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Copies the replacement picture and its hot spot under the lock. The result shares ownership of
  // the picture, so a caller that wants to see it freed should keep no more than a weak pointer to
  // it.
  cursor_entry Cursor(int i) {
    TrackLock t(&movie_.track.record);
    cursor_entry c;
    c.theme_image = t->cursors[i].theme_image;
    c.theme_hot_x = t->cursors[i].theme_hot_x;
    c.theme_hot_y = t->cursors[i].theme_hot_y;
    return c;
  }

  // Declared before program_, which is built from it: members are initialised in the order they
  // are declared.
  testsupport::TempDir tmp_;
  fs::path program_ = tmp_ / "program";
  std::string old_xdg_;
  PointerSet set_;
  vistrel movie_;
  BitmapHandle original_;
};

// Follows three pictures through weak pointers, which don't keep them alive: the one the cursor
// had before the page, and one made by Replace for each cursor.
TEST_F(MouseSheet, ReplaceResumeOkAndCancelKeepOrFreeTheRightPictures) {
  std::weak_ptr<Bitmap> original = original_;
  // Without this the fixture's own handle would keep the picture alive and the check after OK
  // could never succeed.
  original_.reset();
  std::weak_ptr<Bitmap> new0, new1;
  {
    CMousePage0 page;
    Open(page);
    auto* cursors = Find<QListWidget>(&page, "1069");
    auto* pointers = Find<QListWidget>(&page, "1294");
    ASSERT_EQ(cursors->count(), 2);
    ASSERT_EQ(pointers->count(), 2);
    EXPECT_FALSE(Find<QPushButton>(&page, "1076")->isEnabled());  // no set entry chosen yet
    EXPECT_FALSE(Find<QPushButton>(&page, "1043")->isEnabled());  // cursor 0 has no replacement
    pointers->setCurrentRow(0);
    Click(&page, "1076");
    // The temporary entry goes at the end of the statement, so from here on the movie and the page
    // are the ones that can keep the picture alive.
    new0 = Cursor(0).theme_image;
    EXPECT_EQ(Cursor(0).theme_hot_x, 1);
    EXPECT_EQ(Cursor(0).theme_hot_y, 2);
    ASSERT_FALSE(new0.expired());
    EXPECT_EQ(new0.lock()->height, 6);
    // The row grows to fit the replacement, which is 4 x 6.
    EXPECT_GE(cursors->item(0)->sizeHint().height(), 6);
    cursors->setCurrentRow(1);
    pointers->setCurrentRow(1);
    Click(&page, "1076");
    new1 = Cursor(1).theme_image;
    EXPECT_FALSE(original.expired()) << "the picture before the page stays until OK";
    page.OnCancel();
  }
  // Checked after the page itself is gone, so a picture still alive here would be held by
  // something that outlives the page.
  EXPECT_TRUE(new0.expired() && new1.expired());
  EXPECT_FALSE(Cursor(0).theme_image);
  // Cancel gives back the very same bitmap, not an equal copy, along with its hot spot.
  EXPECT_EQ(Cursor(1).theme_image, original.lock());
  EXPECT_EQ(Cursor(1).theme_hot_x, 7);

  {
    CMousePage0 page;
    Open(page);
    Find<QListWidget>(&page, "1069")->setCurrentRow(1);
    Find<QListWidget>(&page, "1294")->setCurrentRow(1);
    Click(&page, "1043");  // Resume: the picture before the page is kept for Cancel
    EXPECT_FALSE(Cursor(1).theme_image);
    EXPECT_FALSE(original.expired());
    EXPECT_FALSE(Find<QPushButton>(&page, "1043")->isEnabled());
    Click(&page, "1076");
    new1 = Cursor(1).theme_image;
    // Both clicks use the same set entry, yet each makes a picture of its own; that is why the
    // first can expire while the second is in use.
    Click(&page, "1076");  // a second Replace frees the first one's picture
    EXPECT_TRUE(new1.expired());
    new1 = Cursor(1).theme_image;
    page.OnOK();
  }
  EXPECT_TRUE(original.expired()) << "OK frees the replaced picture";
  // What OK keeps is the picture of the last Replace, with the hot spot (3, 3) of b.png.
  EXPECT_FALSE(new1.expired());
  EXPECT_EQ(Cursor(1).theme_hot_x, 3);
}

TEST_F(MouseSheet, PointerSetEditsReachTheUsersFileOnOk) {
  // Collects the message boxes, so that none waits for an answer and they can be counted.
  testsupport::RecordingMessages messages;
  // A 2 x 2 red picture, while the set's own a.tga is 4 x 6, so the bytes show whether the set's
  // file was overwritten.
  const Bytes theirs = pointerfix::tga(2, 2, 0xFFFF0000);
  put(tmp_ / "elsewhere" / "c.tga", pointerfix::tga(8, 9, 0xFF00FF00));
  put(tmp_ / "elsewhere" / "a.tga", theirs);
  CMousePage0 page;
  Open(page);
  auto* pointers = Find<QListWidget>(&page, "1294");
  EXPECT_FALSE(Find<QPushButton>(&page, "1092")->isEnabled());
  pointers->setCurrentRow(0);
  // Changes the entry being edited; the set itself takes the new hot spot when another row is
  // chosen.
  page.OnPreviewClick(0, 0);  // the corner of the picture
  EXPECT_EQ(page.edited().hot_x, 0);
  EXPECT_EQ(page.edited().hot_y, 0);
  pointers->setCurrentRow(1);  // leaving the entry stores its hot spot
  EXPECT_EQ(set_.entries[0]->hot_y, 0);
  EXPECT_EQ(set_.entries[1]->hot_x, 3);

  std::string next = (tmp_ / "elsewhere" / "c.tga").string();
  // Takes the place of the file dialog. It refers to the variable, so assigning to next changes
  // the answer of a later Browse.
  page.ask_file = [&](QWidget*) { return next; };
  Click(&page, "1091");
  EXPECT_EQ(page.edited().name, "c.tga");
  // The 3 comes from b.png, the entry that was selected when Browse was used.
  EXPECT_EQ(page.edited().hot_x, 3) << "Browse keeps the hot spot";
  page.OnPreviewClick(4, 5);
  {
    // The preview: the picture 2 pixels inside its frame, the red mark on
    // the hot spot, the picture's green around it.
    page.resize(420, 360);
    // The hot spot (4, 5) lies at (6, 7) in the frame. Two pixels lower, at (6, 9), the picture
    // shows again, so the mark may not reach that far.
    const QImage shown = Find<QWidget>(&page, "1295")->grab().toImage();
    EXPECT_EQ(shown.pixelColor(2 + 4, 2 + 5), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(2 + 4, 2 + 7), QColor(0, 255, 0));
    const fs::path file = tmp_ / "pointer_page.png";
    page.grab().save(QString::fromStdString(file.string()));
    testsupport::keep_artefact(file, "pointer_page.png");
  }
  // Adds the edited entry at the end, copies its file into the set's folder and selects the new
  // row, which is as high as the picture, 9 pixels.
  Click(&page, "1092");
  ASSERT_EQ(pointers->count(), 3);
  EXPECT_EQ(pointers->currentRow(), 2);
  EXPECT_TRUE(fs::exists(set_.folder / "c.tga"));
  EXPECT_EQ(pointers->item(2)->sizeHint().height(), 9);

  // Another "a.tga": nothing copied, nothing added, the author is told.
  next = (tmp_ / "elsewhere" / "a.tga").string();
  Click(&page, "1091");
  Click(&page, "1092");
  EXPECT_EQ(pointers->count(), 3);
  EXPECT_EQ(messages.boxes().size(), 1u);
  EXPECT_NE(testsupport::read_file(set_.folder / "a.tga"), theirs);

  pointers->setCurrentRow(1);
  Click(&page, "1093");  // Delete b.png; its file stays
  ASSERT_EQ(pointers->count(), 2);
  // The row number stays at 1, but that row is now c.tga, which moved up from row 2; the edited
  // entry has to follow it.
  EXPECT_EQ(pointers->currentRow(), 1);
  EXPECT_EQ(page.edited().name, "c.tga");
  EXPECT_TRUE(fs::exists(set_.folder / "b.png"));
  page.OnOK();
  bool complete = false;
  // Reads the records back from disk. The flag tells a whole file from one that breaks off after
  // some good records.
  const auto saved = read_pointer_records(testsupport::read_file(set_.path), &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].name, "a.tga");
  // The click at (0, 0) made before the first change of row, in place of the (1, 2) the set began
  // with.
  EXPECT_EQ(saved[0].hot_x, 0);
  EXPECT_EQ(saved[1].name, "c.tga");
  EXPECT_EQ(saved[1].hot_x, 4);
  EXPECT_EQ(saved[1].hot_y, 5);
}

// An entry whose file gives no picture is listed 6 pixels high; Replace
// with it leaves the cursor without a picture but takes its hot spot. The
// recorded cursor is drawn as the screen showed it: black on the row.
TEST_F(MouseSheet, EntriesWithoutPicturesAndTheRecordedCursorsRows) {
  // The name says JPEG but the bytes are a TGA, so no picture can be made of it.
  put(set_.folder / "p.jpg", pointerfix::tga(2, 2, 0xFFFFFFFF));
  set_.Add("p.jpg", 5, 6);
  CMousePage0 page;
  Open(page);
  page.resize(420, 360);
  page.show();
  auto* cursors = Find<QListWidget>(&page, "1069");
  auto* pointers = Find<QListWidget>(&page, "1294");
  ASSERT_EQ(pointers->count(), 3);
  EXPECT_EQ(pointers->item(2)->sizeHint().height(), 6);
  EXPECT_EQ(cursors->item(0)->sizeHint().height(), 8);  // mask and colour of a 4 x 4 cursor
  // With no row selected, the highlight doesn't colour the pixels looked at next.
  cursors->setCurrentRow(-1);
  const QImage rows = cursors->viewport()->grab().toImage();
  const QRect first = cursors->visualItemRect(cursors->item(0));
  // a = 8 / 2 - hot y 0: the cursor's corner at (left + 12 + 4, top + 4).
  EXPECT_EQ(rows.pixelColor(first.left() + 16, first.top() + 4), QColor(0, 0, 0));
  EXPECT_NE(rows.pixelColor(first.left() + 14, first.top() + 4), QColor(0, 0, 0));
  cursors->setCurrentRow(1);
  pointers->setCurrentRow(2);
  Click(&page, "1076");
  EXPECT_FALSE(Cursor(1).theme_image);
  EXPECT_EQ(Cursor(1).theme_hot_x, 5);
  EXPECT_EQ(Cursor(1).theme_hot_y, 6);
  EXPECT_FALSE(Find<QPushButton>(&page, "1043")->isEnabled());
  page.OnCancel();
  // original_ is kept in this test, unlike in the first one, because here it is the value to
  // compare with.
  EXPECT_EQ(Cursor(1).theme_image, original_);
  EXPECT_EQ(Cursor(1).theme_hot_x, 7);
}

// Carries one replacement through OK, save, load and export, and then compares the exported pixels
// with the reloaded picture.
TEST_F(MouseSheet, ReplacementReopensAndIsTheExportedPointer) {
  ORV_REQUIRE_TOOL("ffmpeg");
  {
    TrackLock t(&movie_.track.record);
    t->cursors[1].theme_image.reset();
    // Leaves a single cursor without a replacement, so the picture found after loading can only be
    // the one chosen here.
    t->cursor_count = 1;
  }
  original_.reset();
  {
    CMousePage0 page;
    Open(page);
    // No cursor is picked, since the page opens with the first one current. Entry 1 is b.png, 5 x
    // 7 pixels.
    Find<QListWidget>(&page, "1294")->setCurrentRow(1);
    Click(&page, "1076");
    page.OnOK();
  }
  ASSERT_EQ(movie_.save(), 1);
  // Loaded into a second movie, and that one is exported, so nothing left in the first movie's
  // memory can stand in for what was saved.
  vistrel back;
  ASSERT_EQ(back.load(movie_.project_path()), 1);
  BitmapHandle picture;
  {
    TrackLock t(&back.track.record);
    picture = t->cursors[0].theme_image;
    EXPECT_EQ(t->cursors[0].theme_hot_x, 3);
    EXPECT_EQ(t->cursors[0].theme_hot_y, 3);
  }
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, 5);
  ASSERT_EQ(picture->height, 7);

  const fs::path swf = tmp_ / "pointer.swf", raw = tmp_ / "pointer.raw";
  ASSERT_EQ(ExportProjectAsSwf(back, swf, 1, nullptr), 1);
  testsupport::keep_artefact(swf, "mouse_sheet_pointer.swf");
  std::string log;
  // Writes the first picture found in the movie as bare bytes, alpha first and with no header: 5 x
  // 7 x 4 = 140 bytes. Messages go into the log, which is printed on failure.
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() + "' -frames:v 1 -f rawvideo -pix_fmt argb '" +
                                 raw.string() + "' 2>&1",
                             &log),
            0)
      << log;
  // Built row by row from the reloaded picture, in the same alpha, red, green, blue order that was
  // asked of ffmpeg.
  Bytes want;
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x) {
      const uint32_t p = bitmap_pixel(*picture, x, y);
      want.insert(want.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  // Byte 0 is alpha and byte 1 is red, which was 10 in the source picture. This ties the result to
  // the file the pointer came from, not just to the reloaded copy.
  EXPECT_EQ(want[1], 10);
  EXPECT_EQ(testsupport::read_file(raw), want);
}

}  // namespace

namespace {

using SoundRow = std::tuple<uint32_t, std::string, uint32_t, int>;
// Puts each sound object into a row of start, file name, kind and the generated mark, and passes
// over other objects. The rows stay in the order of the movie's object list, so the expected lists
// below check that order too.
std::vector<SoundRow> Sounds(const vistrel& m) {
  std::vector<SoundRow> out;
  for (auto& o : m.objects.objects())
    if (auto* s = dynamic_cast<const sound_object*>(o.get())) out.emplace_back(s->start_ms, s->wav_name, s->sound_kind, s->generated);
  return out;
}

// Gives -1 when the text isn't in the list.
int ItemOf(QComboBox* combo, const char* text) { return combo->findText(QString::fromUtf8(text), Qt::MatchExactly); }

// Opens the sheet three times on one project, each run starting from what the one before left: new
// sounds and OK, then Mute for one event and OK, then changes to the schemes and Cancel.
TEST_F(MouseSheet, SoundPageOkInAProjectWithFilesOfItsOwn) {
  testsupport::RecordingMessages quiet;
  const fs::path project(movie_.folder);
  // Different numbers stand for different content, so the bytes of a file later tell where it was
  // copied from.
  const Bytes shipped = pointerfix::wav(1), narration = pointerfix::wav(9), outside = pointerfix::wav(5);
  put(program_ / "sound" / "click.wav", shipped);
  put(program_ / "sound" / "key.wav", pointerfix::wav(2));
  put(program_ / "sound" / "double.wav", pointerfix::wav(3));
  put(project / "click.wav", narration);  // the narration, not the shipped click
  movie_.set_sound_file("click.wav");
  put(project / "old.wav", pointerfix::wav(4));
  put(tmp_ / "x.wav", outside);
  put(tmp_ / "mine" / "Click.WAV", pointerfix::wav(6));
  put(tmp_ / "mine" / "boing.wav", pointerfix::wav(7));
  // A scheme holds the sounds for click, double click and key, then its name. The empty key sound
  // means none.
  put(program_ / "sound" / "ssc.dat", write_sound_schemes({{"double.wav", "double.wav", "", "Default"}}));
  // Click and double click share old.wav, so replacing the click's sound must not remove a file
  // the other event still needs.
  movie_.track.click_sound = "old.wav";
  movie_.track.double_click_sound = "old.wav";
  // This name leads out of the project folder. The key gets another sound below, and the file
  // outside must survive that.
  movie_.track.key_sound = "../x.wav";
  {
    TrackLock t(&movie_.track.record);
    // The fixture records no double click, and without one there would be no sound object to check
    // for it.
    t->points.push_back({30, 20, 0, TRACK_DOUBLE_CLICK, 800});
  }
  ObjectRemover direct;
  std::vector<fs::path> played;

  CMouseSheet2 sheet(QStringLiteral("Mouse"), nullptr);
  sheet.SetMovie(&movie_);
  CMousePage1* page = sheet.SoundPage();
  page->SetObjectRemover(&direct);
  page->play = [&](const fs::path& f) { played.push_back(f); };
  // Queued before DoModal, which returns only once the sheet is closed; the last step therefore
  // has to press a button that closes it.
  QTimer::singleShot(0, &sheet, [&] {
    auto* events = Find<QListWidget>(page, "1069");
    auto* files = Find<QComboBox>(page, "1064");
    auto* schemes = Find<QComboBox>(page, "1062");
    EXPECT_EQ(files->itemText(0), QStringLiteral("Mute"));
    EXPECT_EQ(files->currentIndex(), 0) << "old.wav is not a listed sound";
    // Click: the shipped "click.wav", heard through Play.
    files->setCurrentIndex(ItemOf(files, "click.wav"));
    // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the test sends
    // it itself.
    emit files->activated(files->currentIndex());
    Click(page, "1092");
    EXPECT_EQ(played, std::vector<fs::path>{program_ / "sound" / "click.wav"});
    // Browsing the same name in other letters picks the listed file.
    page->ask_file = [&](QWidget*) { return (tmp_ / "mine" / "Click.WAV").string(); };
    Click(page, "1091");
    // The events count from 0 as click, double click and key. The picked file was taken for the
    // listed one, so no custom path was added.
    EXPECT_EQ(page->chosen(0), "click.wav");
    EXPECT_TRUE(page->lists().custom_paths.empty());
    // Key: a file of the author's, kept as a custom sound.
    events->setCurrentRow(2);
    page->ask_file = [&](QWidget*) { return (tmp_ / "mine" / "boing.wav").string(); };
    Click(page, "1091");
    EXPECT_EQ(files->currentText(), QStringLiteral("boing.wav"));
    EXPECT_EQ(page->chosen(2), "boing.wav");
    // "Def" when "Default" exists: Save is offered but adds nothing.
    schemes->setEditText(QStringLiteral("Def"));
    // Click insists on an enabled button, so this also proves that Save is offered for "Def".
    Click(page, "1076");
    EXPECT_EQ(schemes->count(), 1);
    schemes->setEditText(QStringLiteral("Mine"));
    Click(page, "1076");
    EXPECT_EQ(schemes->count(), 2);
    // The name now belongs to a saved scheme, so there is nothing left to save under it.
    EXPECT_FALSE(Find<QPushButton>(page, "1076")->isEnabled());
    events->setCurrentRow(1);
    // The double click shows as Mute because old.wav isn't a listed sound, but it was not changed,
    // and OK leaves its track name alone.
    EXPECT_EQ(files->currentIndex(), 0);
    Click(&sheet, "1");
  });
  ASSERT_EQ(sheet.DoModal(), platform::IDOK);

  // The name click.wav was taken in the project by the narration, whose bytes differ, so the copy
  // got the first free number.
  EXPECT_EQ(movie_.track.click_sound, "click1.wav");
  EXPECT_EQ(testsupport::read_file(project / "click.wav"), narration);
  EXPECT_EQ(testsupport::read_file(project / "click1.wav"), shipped);
  EXPECT_EQ(movie_.track.double_click_sound, "old.wav");
  EXPECT_TRUE(fs::exists(project / "old.wav")) << "the double click still uses it";
  // No file in the project had this name, so the copy keeps it without a number.
  EXPECT_EQ(movie_.track.key_sound, "boing.wav");
  EXPECT_EQ(testsupport::read_file(tmp_ / "x.wav"), outside);
  // One object for each recorded click, key and double click, at 300, 600 and 800 ms, all marked
  // as generated.
  EXPECT_EQ(Sounds(movie_), (std::vector<SoundRow>{{300, "click1.wav", 0, 1}, {600, "boing.wav", 0, 1}, {800, "old.wav", 0, 1}}));
  // The lists went to the user's copy.
  const SoundLists lists = LoadSoundLists();
  EXPECT_EQ(lists.custom_paths, std::vector<std::string>{(tmp_ / "mine" / "boing.wav").string()});
  ASSERT_EQ(lists.schemes.size(), 2u);
  // The scheme keeps the listed name click.wav, not click1.wav, which has a meaning in this
  // project alone. The double click's old.wav is saved as it stood.
  EXPECT_EQ(lists.schemes[1], (SoundScheme{"click.wav", "old.wav", "boing.wav", "Mine"}));

  // Mute for the double click: old.wav goes, nothing else does.
  CMouseSheet2 again(QStringLiteral("Mouse"), nullptr);
  again.SetMovie(&movie_);
  again.SoundPage()->SetObjectRemover(&direct);
  QTimer::singleShot(0, &again, [&] {
    CMousePage1* p = again.SoundPage();
    Find<QListWidget>(p, "1069")->setCurrentRow(1);
    auto* files = Find<QComboBox>(p, "1064");
    files->setCurrentIndex(0);
    // Item 0 is Mute. With the double click silent no event uses old.wav any more, which is what
    // allows the file to go.
    emit files->activated(0);
    Click(&again, "1");
  });
  ASSERT_EQ(again.DoModal(), platform::IDOK);
  EXPECT_FALSE(fs::exists(project / "old.wav"));
  EXPECT_TRUE(fs::exists(project / "click.wav"));
  // The row at 800 ms is gone and the other two are unchanged, so a second OK rebuilds the
  // generated objects without doubling them.
  EXPECT_EQ(Sounds(movie_), (std::vector<SoundRow>{{300, "click1.wav", 0, 1}, {600, "boing.wav", 0, 1}}));

  // A scheme chosen and one deleted, then Cancel: the movie stays as it
  // was, the lists are saved all the same.
  CMouseSheet2 third(QStringLiteral("Mouse"), nullptr);
  third.SetMovie(&movie_);
  third.SoundPage()->SetObjectRemover(&direct);
  QTimer::singleShot(0, &third, [&] {
    CMousePage1* p = third.SoundPage();
    auto* schemes = Find<QComboBox>(p, "1062");
    auto* files = Find<QComboBox>(p, "1064");
    ASSERT_EQ(schemes->count(), 2);
    schemes->setCurrentIndex(0);
    // Picks "Default", which has double.wav for the click and nothing for the key.
    emit schemes->activated(0);
    EXPECT_EQ(p->chosen(0), "double.wav");
    EXPECT_EQ(p->chosen(2), "");
    EXPECT_EQ(files->currentText(), QStringLiteral("double.wav")) << "the list follows the chosen sounds";
    EXPECT_TRUE(Find<QPushButton>(p, "1043")->isEnabled());
    // The chosen scheme exists already, so it can be deleted but not saved again.
    EXPECT_FALSE(Find<QPushButton>(p, "1076")->isEnabled());
    Click(p, "1043");
    EXPECT_EQ(schemes->count(), 1);
    // The scheme that is left becomes the current one.
    EXPECT_EQ(schemes->currentText(), QStringLiteral("Mine"));
    Click(&third, "2");
  });
  ASSERT_EQ(third.DoModal(), platform::IDCANCEL);
  EXPECT_EQ(movie_.track.click_sound, "click1.wav");
  EXPECT_EQ(movie_.track.key_sound, "boing.wav");
  // Read from disk again: Cancel held back the movie's sounds but not the deletion of "Default".
  ASSERT_EQ(LoadSoundLists().schemes.size(), 1u);
  EXPECT_EQ(LoadSoundLists().schemes[0].name, "Mine");
}

// A track name that is a copy the program made into the project folder
// shows as the sound it came from, and OK without a change leaves the track
// and the folder as they were.
TEST_F(MouseSheet, SoundPageShowsTheSoundACopyInTheProjectCameFrom) {
  // Each case stores one file name for the click and checks which sound is shown, which file Play
  // gets, and that OK changes nothing. A copy is recognised when its name is a listed name with or
  // without a number and its bytes are those of the listed sound.
  testsupport::RecordingMessages quiet;
  const fs::path project(movie_.folder);
  const Bytes shipped = pointerfix::wav(1), mine = pointerfix::wav(7);
  put(program_ / "sound" / "click.wav", shipped);
  put(program_ / "sound" / "key.wav", pointerfix::wav(2));
  put(tmp_ / "mine" / "boing.wav", mine);
  // Makes boing.wav a listed sound although it lies outside the program's folder, so copies of
  // custom sounds are covered too.
  put(program_ / "sound" / "ops.dat", write_custom_sounds({(tmp_ / "mine" / "boing.wav").string()}));
  put(project / "click.wav", pointerfix::wav(9));  // the author's own, not the shipped click
  put(project / "click1.wav", shipped);
  // There is no boing1.wav beside it: the number need not follow on from another copy.
  put(project / "boing2.wav", mine);
  put(project / "click2.wav", pointerfix::wav(3));
  put(project / "clack.wav", shipped);
  put(project / "click01.wav", shipped);
  put(project / "key.wav", pointerfix::wav(2));
  // The names and bytes of all files in the project folder, so a file added, removed or rewritten
  // shows up as a difference.
  auto listing = [&] {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& e : fs::directory_iterator(project))
      files.push_back({e.path().filename().string(), testsupport::read_file(e.path())});
    // A directory is listed in no fixed order, so two listings can be compared only after sorting.
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = listing();
  const struct {
    const char* stored;
    const char* shown;  // in the file list; "" for Mute
    fs::path played;
  } cases[] = {
      {"click1.wav", "click.wav", program_ / "sound" / "click.wav"},
      {"boing2.wav", "boing.wav", tmp_ / "mine" / "boing.wav"},
      {"key.wav", "key.wav", program_ / "sound" / "key.wav"},
      {"click2.wav", "", {}},   // a copy's name, other bytes
      {"clack.wav", "", {}},    // the bytes, another name
      {"click01.wav", "", {}},  // no copy is named so
      {"key3.wav", "", {}},     // not in the folder
  };
  ObjectRemover direct;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Set before the sheet is built. Each case has a sheet of its own, so no choice carries over
    // from the case before.
    movie_.track.click_sound = c.stored;
    std::vector<fs::path> played;
    CMouseSheet2 sheet(QStringLiteral("Mouse"), nullptr);
    sheet.SetMovie(&movie_);
    CMousePage1* page = sheet.SoundPage();
    page->SetObjectRemover(&direct);
    page->play = [&](const fs::path& f) { played.push_back(f); };
    QTimer::singleShot(0, &sheet, [&] {
      auto* files = Find<QComboBox>(page, "1064");
      // Item 0 is Mute, which the table writes as an empty string.
      EXPECT_EQ(files->currentIndex() == 0 ? std::string() : files->currentText().toStdString(), c.shown);
      // A recognised copy counts as the listed sound. Any other name is kept as stored even though
      // the list shows Mute; that is how OK can leave it alone.
      EXPECT_EQ(page->chosen(0), *c.shown ? c.shown : c.stored);
      Click(page, "1092");
      Click(&sheet, "1");
    });
    ASSERT_EQ(sheet.DoModal(), platform::IDOK);
    // Nothing is played when the list shows Mute, and the original file, not the project's copy,
    // is played when a sound was recognised.
    EXPECT_EQ(played, c.played.empty() ? std::vector<fs::path>{} : std::vector<fs::path>{c.played});
    EXPECT_EQ(movie_.track.click_sound, c.stored);
    // OK made no second copy of a sound whose copy is already in the folder, and removed none of
    // the files no event uses.
    EXPECT_EQ(listing(), before);
  }
}

// A scheme picked shows the selected event's new sound in the file list,
// and Play plays that one.
TEST_F(MouseSheet, PickingASchemeShowsTheEventsNewSound) {
  testsupport::RecordingMessages quiet;
  put(program_ / "sound" / "click.wav", pointerfix::wav(1));
  put(program_ / "sound" / "key.wav", pointerfix::wav(2));
  // The click gets key.wav here, a sound other than the current one, so a file list that wasn't
  // refreshed would still show click.wav.
  put(program_ / "sound" / "ssc.dat", write_sound_schemes({{"key.wav", "", "", "Loud"}}));
  movie_.track.click_sound = "click.wav";
  ObjectRemover direct;
  std::vector<fs::path> played;
  CMouseSheet2 sheet(QStringLiteral("Mouse"), nullptr);
  sheet.SetMovie(&movie_);
  CMousePage1* page = sheet.SoundPage();
  page->SetObjectRemover(&direct);
  page->play = [&](const fs::path& f) { played.push_back(f); };
  QTimer::singleShot(0, &sheet, [&] {
    // The file list shows the sound of the selected event, so the click is selected before the
    // scheme is changed.
    Find<QListWidget>(page, "1069")->setCurrentRow(0);
    auto* files = Find<QComboBox>(page, "1064");
    EXPECT_EQ(files->currentText(), QStringLiteral("click.wav"));
    auto* schemes = Find<QComboBox>(page, "1062");
    schemes->setCurrentIndex(schemes->findText(QStringLiteral("Loud")));
    emit schemes->activated(schemes->currentIndex());
    EXPECT_EQ(page->chosen(0), "key.wav");
    EXPECT_EQ(files->currentText(), QStringLiteral("key.wav"));
    Click(page, "1092");
    Click(&sheet, "2");
  });
  // Closed with Cancel, and the result isn't looked at: what Play received before that is all that
  // matters here.
  sheet.DoModal();
  EXPECT_EQ(played, std::vector<fs::path>{program_ / "sound" / "key.wav"});
}

// Runs the dialog twice on the same movie. The first OK adds a sound object for the click and one
// for the key, and the second must find and replace them without adding more.
TEST_F(MouseSheet, MouseSoundDialogOkTwiceGivesTheSameObjects) {
  testsupport::RecordingMessages quiet;
  const fs::path project(movie_.folder);
  put(program_ / "defclick.wav", pointerfix::wav(1));
  put(program_ / "defkey.wav", pointerfix::wav(2));
  put(project / "typing.wav", pointerfix::wav(3));  // someone else's file of that name
  put(tmp_ / "mine" / "typing.wav", pointerfix::wav(4));
  ObjectRemover direct;
  // Builds a new dialog for each run, so what the second one shows can only have come from the
  // movie and the project folder. After the steps it presses OK, which ends DoModal.
  auto run = [&](const std::function<void(CMouseSoundDlg&)>& steps) {
    CMouseSoundDlg dlg;
    dlg.SetMovie(&movie_);
    dlg.SetObjectRemover(&direct);
    QTimer::singleShot(0, &dlg, [&] {
      steps(dlg);
      Click(&dlg, "1");
    });
    return dlg.DoModal();
  };
  ASSERT_EQ(run([&](CMouseSoundDlg& dlg) {
              EXPECT_TRUE(Find<QRadioButton>(&dlg, "1083")->isChecked());
              EXPECT_FALSE(Find<QPushButton>(&dlg, "1076")->isEnabled());
              QTest::mouseClick(Find<QRadioButton>(&dlg, "1084"), Qt::LeftButton);
              QTest::mouseClick(Find<QRadioButton>(&dlg, "1088"), Qt::LeftButton);
              // Choosing the two buttons is not enough to enable this one; the key has no file
              // yet.
              EXPECT_FALSE(Find<QPushButton>(&dlg, "1076")->isEnabled());
              dlg.ask_file = [&](QWidget*) { return (tmp_ / "mine" / "typing.wav").string(); };
              Click(&dlg, "1043");
              // The project's typing.wav has other bytes, so the name shown is already the
              // numbered one under which the copy is kept.
              EXPECT_EQ(Find<QLineEdit>(&dlg, "1007")->text(), QStringLiteral("typing1.wav"));
            }),
            platform::IDOK);
  const auto first = Sounds(movie_);
  // The click takes the program's default sound and the key the browsed file. The kinds 1000 and
  // 1001 and the cleared generated mark tell these objects from those of the sound page, which
  // have kind 0 and the mark set.
  EXPECT_EQ(first, (std::vector<SoundRow>{{300, "defclick.wav", 1000, 0}, {600, "typing1.wav", 1001, 0}}));
  EXPECT_EQ(testsupport::read_file(project / "typing.wav"), pointerfix::wav(3));
  EXPECT_EQ(testsupport::read_file(project / "typing1.wav"), pointerfix::wav(4));
  // Nothing is changed this time: the checks show that the dialog recovers both choices and the
  // file name from the objects the first run made.
  ASSERT_EQ(run([&](CMouseSoundDlg& dlg) {
              EXPECT_TRUE(Find<QRadioButton>(&dlg, "1084")->isChecked());
              EXPECT_TRUE(Find<QRadioButton>(&dlg, "1088")->isChecked());
              EXPECT_TRUE(Find<QPushButton>(&dlg, "1043")->isEnabled());
              EXPECT_EQ(Find<QLineEdit>(&dlg, "1007")->text(), QStringLiteral("typing1.wav"));
            }),
            platform::IDOK);
  // The same two rows, so there are no doubled objects, and the key still names typing1.wav and
  // not another numbered copy.
  EXPECT_EQ(Sounds(movie_), first);
}

}  // namespace
