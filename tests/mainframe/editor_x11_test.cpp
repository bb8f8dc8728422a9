// Editing objects through the program's own windows under the virtual
// display: a note placed with the mouse points where it was drawn (in the
// view, the saved project and the exported movie as the web SWF player
// shows it), a grouped object's properties open from its group, and a new
// button takes the pictures of the last button made, and the right-click
// menu over the view is worked from the keyboard.
#include <QImage>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"
#include "swf_player.h"
#include "whole_program_x11.h"

namespace wholeprogram {
namespace {

namespace fs = std::filesystem;

// The projects of these checks: 600 x 400 of the frame colour, 5 seconds.
fs::path MakeEditingProject(const fs::path& folder, const std::string& name,
                            const std::function<void(vistrel&)>& add = {}) {
  vistrel movie;
  movie.init();
  movie.capture_rect = movie.canvas_rect = movie.screen_rect = {0, 0, 600, 400};
  movie.start_ms = 0;
  movie.end_ms = 5000;
  movie.control_bar_kind = 0;  // the stage is the page
  AddWholeFrame(movie, 0, 0xCC3333);
  if (add) add(movie);
  fs::create_directories(folder);
  movie.folder = folder.string();
  movie.name = name;
  EXPECT_EQ(movie.save(), 1);
  return folder / (name + ".mvq");
}

bool IsFrameColour(QRgb c) { return IsFrame(Rgb{qRed(c), qGreen(c), qBlue(c)}); }

class EditingProgram : public WholeProgram {
 protected:
  void Open(const fs::path& project) { OpenAtPage(project, "opened.png"); }
  bool Gone(const std::string& title) {
    return WaitFor([&] {
      std::string out;
      testsupport::run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null", &out);
      return out.empty();
    });
  }
  // Exports the focused project as SWF with the dialog's defaults and
  // waits until the movie and its page are written.
  fs::path ExportSwf(const fs::path& project) {
    X("windowfocus --sync " + window_);
    X("key ctrl+e");
    std::string dialog;
    dialog = FindWindow("^Export SWF");
    EXPECT_FALSE(dialog.empty()) << "no Export SWF";
    Settle();
    Shot("export-swf-dialog.png");
    X("key Return");
    const fs::path swf = project.parent_path() / (project.stem().string() + ".swf");
    const fs::path page = project.parent_path() / (project.stem().string() + ".html");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(swf) && fs::exists(page); })) << "no movie written"
                                                                                   << Shot("export-not-written.png");
    // The preview's web view makes the main window a GL one, which gets a
    // new X window.
    EXPECT_TRUE(WaitFor([&] {
      for (const std::string& id : VisibleWindows())
        if (WindowSize(id).first >= 600) window_ = id;
      return X("getwindowname " + window_ + " >/dev/null 2>&1") == 0;
    }));
    return swf;
  }
  // The movie as the web player shows it at `ms`; kept as an artefact.
  QImage Played(const fs::path& swf, uint32_t ms, const std::string& name) {
    auto& player = *testsupport::SwfPlayer::Shared();
    // The exporter may still be closing the file the page already names.
    EXPECT_TRUE(WaitFor([&] { return player.Load(swf); })) << player.error();
    EXPECT_TRUE(player.PlayToTime(ms)) << player.error();
    QImage shown = player.Picture();
    const fs::path file = dir_ / name;
    shown.save(QString::fromStdString(file.string()));
    testsupport::keep_artefact(file, name);
    return shown;
  }
  void NeedPlayer() {
    // The preview's web view runs as the tests' user, root in containers.
    env_ += "QTWEBENGINE_DISABLE_SANDBOX=1 ";
  }

};

// Counts the pixels of a page rectangle that are not the recording's.
template <typename Pixel>
int Covered(int left, int top, int right, int bottom, Pixel at) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += !at(x, y);
  return n;
}

// Insert > Note, typed and dragged out from (100, 100) to (260, 170): it is
// shown while the mouse drags it, and its tail points from its left edge to
// 50 pixels below it, in the view, the saved project and the movie played.
TEST_F(EditingProgram, ANoteDrawnWithTheMousePointsBelowItEverywhere) {
  ORV_REQUIRE_SWF_PLAYER();
  NeedPlayer();
  const fs::path project = MakeEditingProject(dir_ / "projects" / "note", "note");
  ASSERT_NO_FATAL_FAILURE(Open(project));
  X("key ctrl+1");
  std::string dialog;
  dialog = FindWindow("^Note Properties$");
  ASSERT_FALSE(dialog.empty()) << "no Note Properties";
  Settle();
  X("type --delay 40 'Tail'");
  X("key shift+Tab shift+Tab space");
  ASSERT_TRUE(Gone("Note Properties")) << Shot("note-dialog-stayed.png");

  PressAndMove(100, 100, 260, 170);
  Screen shot;
  const bool shown = WaitFor([&] {
    shot = ReadScreen(Shot("note-while-dragged.png"));
    return !IsFrame(Page(shot, 180, 135));
  });
  X("mouseup 1");
  EXPECT_TRUE(shown) << "nothing shown while dragging " << Describe(Page(shot, 180, 135));

  // The tail: something below the note's left part, nothing at the page's
  // corner where a tail without a tip would run.
  auto tail_and_corner = [&](auto covered_at, const char* where) {
    EXPECT_GT(Covered(95, 172, 150, 218, covered_at), 20) << where << ": no tail below the note";
    EXPECT_EQ(Covered(2, 2, 40, 40, covered_at), 0) << where << ": something at the page's corner";
  };
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("note-placed.png"));
    return !IsFrame(Page(shot, 180, 135));
  }));
  // A click beside it takes its handles away.
  X("mousemove --sync " + At(500, 350) + " click 1");
  Settle();
  shot = ReadScreen(Shot("note-placed.png"));
  tail_and_corner([&](int x, int y) { return IsFrame(Page(shot, x, y)); }, "view");

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  int tip_x = -1, tip_y = -1;
  ASSERT_TRUE(WaitFor([&] {
    vistrel saved;
    if (saved.load(project) != 1) return false;
    for (auto& o : saved.objects.objects())
      if (auto* n = dynamic_cast<note_object*>(o.get())) {
        tip_x = n->tip_x;
        tip_y = n->tip_y;
        return n->x1 == 100 && n->y2 == 170;
      }
    return false;
  })) << "the note was not saved where it was drawn";
  EXPECT_EQ(tip_x, 100);
  EXPECT_EQ(tip_y, 220);

  const QImage movie = Played(ExportSwf(project), 500, "note-in-movie.png");
  ASSERT_EQ(movie.size(), QSize(600, 400));
  EXPECT_FALSE(IsFrameColour(movie.pixel(180, 135))) << "no note in the movie";
  tail_and_corner([&](int x, int y) { return IsFrameColour(movie.pixel(x, y)); }, "movie");
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// A group of a rectangle and an ellipse: a double click on either opens
// that object's own properties.
TEST_F(EditingProgram, AGroupedObjectsPropertiesOpenFromItsGroup) {
  const fs::path project = MakeEditingProject(dir_ / "projects" / "group", "group", [](vistrel& m) {
    auto group = ObjectPtr(new group_object(0, 5000));
    auto* rect = new rect_object(0, 5000);
    rect->x1 = 50, rect->y1 = 50, rect->x2 = 150, rect->y2 = 150;
    rect->fill_color = make_colour_word(0x00FF00, 255);
    auto* ellipse = new ellipse_object(0, 5000);
    ellipse->x1 = 300, ellipse->y1 = 50, ellipse->x2 = 400, ellipse->y2 = 150;
    ellipse->fill_color = make_colour_word(0xFF0000, 255);
    static_cast<group_object&>(*group).add_child(ObjectPtr(rect));
    static_cast<group_object&>(*group).add_child(ObjectPtr(ellipse));
    m.objects.add_object(std::move(group));
  });
  ASSERT_NO_FATAL_FAILURE(Open(project));
  struct Case {
    int x, y;
    const char* title;
  } cases[] = {{350, 100, "Ellipse"}, {100, 100, "Rectangle"}};
  for (const Case& c : cases) {
    X("windowfocus --sync " + window_);
    X("mousemove --sync " + At(c.x, c.y) + " click --repeat 2 --delay 80 1");
    std::string dialog;
    dialog = FindWindow("^" + std::string(c.title) + "$");
    EXPECT_FALSE(dialog.empty())
        << c.title << " not opened; windows: " << VisibleNames();
    Shot(std::string("group-child-") + c.title + ".png");
    X("key Escape");
    ASSERT_TRUE(Gone(c.title)) << c.title;
  }
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// A button of the stock pictures made in the wizard; the next button,
// finished as the wizard offers it, has the same pictures at once: shown in
// the view and exported with the first.
TEST_F(EditingProgram, ANewButtonHasTheLastButtonsPicturesAndIsExported) {
  ORV_REQUIRE_SWF_PLAYER();
  NeedPlayer();
  const fs::path project = MakeEditingProject(dir_ / "projects" / "buttons", "buttons");
  ASSERT_NO_FATAL_FAILURE(Open(project));
  auto make_button = [&](bool choose_pictures, int x, const std::string& name) {
    X("windowfocus --sync " + window_);
    X("key ctrl+2");
    std::string dialog;
    dialog = FindWindow("^Button$");
    ASSERT_FALSE(dialog.empty()) << "no Button";
    Settle();
    if (choose_pictures) X("key Down");  // "Special Button": the stock pictures
    for (int page = 0; page < 3; ++page) {
      Shot(name + "-wizard-" + std::to_string(page) + ".png");
      X("key Return");
      Settle();
    }
    ASSERT_TRUE(Gone("Button")) << Shot(name + "-wizard-stayed.png");
    PressAndMove(x, 250, x + 120, 250);
    X("mouseup 1");
    Settle();
  };
  ASSERT_NO_FATAL_FAILURE(make_button(true, 60, "first-button"));
  ASSERT_NO_FATAL_FAILURE(make_button(false, 300, "second-button"));
  X("mousemove --sync " + At(500, 380));
  Settle();
  const Screen shot = ReadScreen(Shot("buttons-placed.png"));
  auto covered_view = [&](int x, int y) { return IsFrame(Page(shot, x, y)); };
  EXPECT_GT(Covered(70, 252, 170, 262, covered_view), 200) << "first button";
  EXPECT_GT(Covered(310, 252, 410, 262, covered_view), 200) << "second button";

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  int with_pictures = 0;
  ASSERT_TRUE(WaitFor([&] {
    vistrel m;
    if (m.load(project) != 1) return false;
    with_pictures = 0;
    int buttons = 0;
    for (auto& o : m.objects.objects())
      if (auto* b = dynamic_cast<button_object*>(o.get())) {
        ++buttons;
        with_pictures += b->style == BUTTON_STOCK_IMAGES && !b->image_names[0].empty();
      }
    return buttons == 2;
  }));
  EXPECT_EQ(with_pictures, 2);

  const QImage movie = Played(ExportSwf(project), 500, "buttons-in-movie.png");
  ASSERT_EQ(movie.size(), QSize(600, 400));
  auto covered_movie = [&](int x, int y) { return IsFrameColour(movie.pixel(x, y)); };
  EXPECT_GT(Covered(70, 252, 170, 262, covered_movie), 200) << "first button";
  EXPECT_GT(Covered(310, 252, 410, 262, covered_movie), 200) << "second button";
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// The timeline's time strip on the screen: its top and left edge, found by
// its colour below the project's page; {-1, -1} when it is not there.
std::pair<int, int> TimeStripCorner(const Screen& s) {
  auto strip = [&](int x, int y) { return Near(s.at(x, y), 247, 244, 243, 1); };
  for (int y = 350; y < s.height; ++y) {
    int n = 0;
    for (int x = 300; x < 950; x += 10) n += strip(x, y);
    if (n < 40) continue;
    for (int x = 0; x < 60; ++x)
      if (strip(x, y + 1)) return {x, y};
  }
  return {-1, -1};
}

// How many object rows of the timeline are painted selected: a selected
// row is framed in the highlight colour from 19 pixels into the rows, and
// the frames of adjacent selected rows make one line 22 pixels longer per
// row (plus one above and below), read down that column below the strip.
// (The strip is found anew: the align bar that a multi-selection shows
// below the timeline pushes it up.) -1 when there is no strip.
int SelectedRowsShown(const Screen& s) {
  const auto [strip_x, strip_y] = TimeStripCorner(s);
  if (strip_x < 0) return -1;
  int longest = 0;
  for (int x = strip_x + 17; x <= strip_x + 21; ++x) {
    int run = 0;
    for (int y = strip_y; y < s.height; ++y) {
      run = Near(s.at(x, y), 51, 153, 255, 8) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest < 20 ? 0 : (longest - 2 + 11) / 22;
}

// Three shapes framed in the view by a rubber band, then by Ctrl+clicks:
// each time all three rows in the timeline show selected.
TEST_F(EditingProgram, AMultiSelectionInTheViewShowsInTheTimelineRows) {
  const fs::path project = MakeEditingProject(dir_ / "projects" / "band", "band", [](vistrel& m) {
    // Clear of the lines along which the page's corner is found.
    for (int x : {40, 160, 280}) {
      auto* r = new rect_object(0, 5000);
      r->x1 = x, r->y1 = 100, r->x2 = x + 80, r->y2 = 180;
      r->fill_color = make_colour_word(0x00FF00, 255);
      m.objects.add_object(ObjectPtr(r));
    }
  });
  ASSERT_NO_FATAL_FAILURE(Open(project));
  Screen shot = ReadScreen(Shot("multi-opened.png"));
  const auto [strip_x, strip_y] = TimeStripCorner(shot);
  ASSERT_GE(strip_x, 0) << "no time strip";
  EXPECT_EQ(SelectedRowsShown(shot), 0);
  // The timeline is low: the wheel over the rows scrolls the Mouse row away
  // so that the three shapes' rows are seen whole.
  X("mousemove --sync " + std::to_string(strip_x + 400) + " " + std::to_string(strip_y + 40) + " click 5");
  Settle();

  struct Case {
    const char* name;
    std::function<void()> select;
  } cases[] = {
      {"band",
       [&] {
         PressAndMove(20, 60, 400, 240);
         X("mouseup 1");
       }},
      {"ctrl-click",
       [&] {
         // A click beside the shapes leaves nothing selected.
         X("mousemove --sync " + At(560, 360) + " click 1");
         Settle();
         EXPECT_TRUE(WaitFor([&] { return SelectedRowsShown(ReadScreen(Shot("multi-cleared.png"))) == 0; }));
         X("keydown ctrl");
         for (int x : {80, 200, 320}) X("mousemove --sync " + At(x, 140) + " click 1");
         X("keyup ctrl");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    X("windowfocus --sync " + window_);
    c.select();
    // Once the program has handled the release, the rows are repainted.
    Settle();
    int rows = 0;
    EXPECT_TRUE(WaitFor([&] {
      shot = ReadScreen(Shot(std::string("multi-selected-") + c.name + ".png"));
      rows = SelectedRowsShown(shot);
      return rows == 3;
    })) << rows << " rows shown selected";
  }
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Split at 5.2 s keeping the part before, the part after saved as a project
// of its own, then merged back at the end: everything after the split point
// comes back where it was, 200 ms later (the gap a merge leaves), although
// the pointer's first move after the split comes only at 5.9 s.
TEST_F(EditingProgram, APartSplitOffAndMergedBackKeepsItsTimes) {
  const fs::path documents = dir_ / "documents";
  fs::create_directories(dir_ / "config");
  std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
  const fs::path project = MakeEditingProject(dir_ / "projects" / "whole", "whole", [](vistrel& m) {
    // A project starts at its first pointer event (which comes at 100 ms
    // at the earliest).
    m.start_ms = 100;
    m.end_ms = 10100;
    FrameLock(&m.frame_lists)->frames.clear();
    for (uint32_t i = 0; i < 10; ++i) AddWholeFrame(m, i * 1000, i % 2 ? 0x3333CC : 0xCC3333);
    TrackLock track(&m.track.record);
    // Clear of where the page is measured.
    for (uint32_t t : {100u, 2100u, 6000u, 8100u}) track->points.push_back({550, 350, 0, TRACK_MOVE, t});
  });
  ASSERT_NO_FATAL_FAILURE(Open(project));
  Screen shot = ReadScreen(Shot("split-opened.png"));
  const auto [strip_x, strip_y] = TimeStripCorner(shot);
  ASSERT_GE(strip_x, 0) << "no time strip";
  // A click at 5.2 s on the strip (152 pixels of names, 6 of margin, 12
  // pixels a tenth of a second): the frame of 5 s shows.
  X("mousemove --sync " + std::to_string(strip_x + 152 + 6 + 624) + " " + std::to_string(strip_y + 12) + " click 1");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("split-at-5200.png"));
    return Near(Page(shot, 300, 100), 0x33, 0x33, 0xCC, 4);
  })) << Describe(Page(shot, 300, 100));

  // Tools > Split: the part after is saved as "late" in the documents folder.
  X("windowfocus --sync " + window_);
  X("key alt+t");
  Settle();
  X("key s");
  std::string dialog;
  dialog = FindWindow("^Split movie");
  ASSERT_FALSE(dialog.empty()) << "no Split movie";
  Settle();
  // "Save as..." (30, 140 into the dialog) puts the focus in the name; the
  // folder comes through Browse.
  while (!dialog.empty() && dialog.back() == '\n') dialog.pop_back();
  X("mousemove --window " + dialog + " 60 140 click 1");
  Settle();
  X("type --delay 40 late");
  Settle();
  Shot("split-dialog-save-as.png");
  fs::create_directories(documents);
  const size_t windows = VisibleWindows().size();
  X("key alt+b");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() > windows; })) << VisibleNames();
  Settle();
  X("type --delay 20 '" + documents.string() + "'");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == windows; })) << VisibleNames();
  Settle();
  Shot("split-dialog-filled.png");
  X("key Return");
  const fs::path late = documents / "late" / "late.mvq";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(late); })) << Shot("split-not-saved.png");
  ASSERT_TRUE(Gone("Split movie from current position"));

  // Tools > Merge: the saved part, at the end.
  X("windowfocus --sync " + window_);
  X("key alt+t");
  Settle();
  X("key m");
  dialog = FindWindow("^Merge movie");
  ASSERT_FALSE(dialog.empty()) << "no Merge movie";
  Settle();
  X("key alt+b");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() >= 3; })) << VisibleNames();
  Settle();
  X("type --delay 20 '" + late.string() + "'");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 2; })) << VisibleNames();
  Shot("merge-dialog-filled.png");
  X("key Return");
  ASSERT_TRUE(Gone("Merge movie"));

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::vector<uint32_t> times;
  ASSERT_TRUE(WaitFor([&] {
    vistrel merged;
    if (merged.load(project) != 1) return false;
    merged.wait_frames_checked();
    times.clear();
    for (const auto& f : ConstFrameLock(&merged.frame_lists)->frames) times.push_back(f->time_ms);
    return times.size() > 10;
  })) << times.size();
  // The first part's frames, then the later part's opening picture at 5.2 s
  // and its frames, each 200 ms later than before.
  EXPECT_EQ(times, (std::vector<uint32_t>{100, 1100, 2100, 3100, 4100, 5100, 5500, 6300, 7300, 8300, 9300}));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// A click mark on the timeline's Mouse row dragged a second later moves
// the later frames, marks and objects with it and lengthens the movie;
// Edit > Undo puts every time and the movie's end back as they were.
TEST_F(EditingProgram, AClickMarkDraggedOnTheMouseRowIsUndone) {
  const fs::path project = MakeEditingProject(dir_ / "projects" / "marks", "marks", [](vistrel& m) {
    m.start_ms = 100;
    FrameLock(&m.frame_lists)->frames.clear();
    for (uint32_t i = 0; i < 5; ++i) AddWholeFrame(m, i * 1000, 0xCC3333);
    {
      TrackLock track(&m.track.record);
      for (uint32_t t : {100u, 2100u, 3600u, 4600u}) track->points.push_back({550, 350, 0, TRACK_CLICK, t});
    }
    auto late = ObjectPtr(new rect_object(3000, 4000));  // after the mark: it follows
    late->x1 = 500, late->y1 = 20, late->x2 = 580, late->y2 = 60;
    m.objects.add_object(std::move(late));
    m.update_end_time();
  });
  struct Times {
    std::vector<uint32_t> frames, points, spans;
    uint32_t end = 0;
  };
  auto times_of = [](const fs::path& file, Times* t) {
    vistrel m;
    if (m.load(file) != 1) return false;
    m.wait_frames_checked();
    *t = {};
    for (const auto& f : ConstFrameLock(&m.frame_lists)->frames) t->frames.push_back(f->time_ms);
    for (const auto& p : ConstTrackLock(&m.track.record)->points) t->points.push_back(p.time_ms);
    for (const auto& o : m.objects.objects()) t->spans.insert(t->spans.end(), {o->start_ms, o->end_ms});
    t->end = m.end_ms;
    return true;
  };
  Times original;
  ASSERT_TRUE(times_of(project, &original));
  ASSERT_EQ(original.end, 4600u);
  ASSERT_NO_FATAL_FAILURE(Open(project));
  Screen shot = ReadScreen(Shot("marks-opened.png"));
  const auto [strip_x, strip_y] = TimeStripCorner(shot);
  ASSERT_GE(strip_x, 0) << "no time strip";
  // The Mouse row is the first below the 24-pixel strip; a mark at t ms
  // from the start stands at 152 + 6 + t * 0.12 pixels.
  const int row_y = strip_y + 24 + 11;
  auto mark_x = [&](int t) { return strip_x + 152 + 6 + t * 12 / 100; };
  auto blue_at = [&](const Screen& s, int x) { return Near(s.at(x, row_y), 0, 0, 255, 10); };
  ASSERT_TRUE(blue_at(shot, mark_x(2000))) << Describe(shot.at(mark_x(2000), row_y));
  ASSERT_FALSE(blue_at(shot, mark_x(3000)));

  X("mousemove --sync " + std::to_string(mark_x(2000)) + " " + std::to_string(row_y) + " mousedown 1");
  for (int i = 1; i <= 10; ++i)
    X("mousemove --sync " + std::to_string(mark_x(2000 + 100 * i)) + " " + std::to_string(row_y) + " sleep 0.02");
  X("mouseup 1");
  Settle();
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("marks-dragged.png"));
    return blue_at(shot, mark_x(3000)) && !blue_at(shot, mark_x(2000));
  })) << "the mark did not move";

  // Edit > Undo, from the menu: its first entry, chosen with Return (its
  // letter is also the letter of Up, which would only be highlighted).
  X("windowfocus --sync " + window_);
  X("key alt+e");
  Settle();
  Shot("marks-edit-menu.png");
  X("key Return");
  Settle();
  EXPECT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("marks-undone.png"));
    return blue_at(shot, mark_x(2000)) && !blue_at(shot, mark_x(3000));
  })) << "the mark is not back";
  const auto written = fs::last_write_time(project);
  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  Times saved;
  ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(project) != written && times_of(project, &saved); }))
      << "not saved";
  EXPECT_EQ(saved.frames, original.frames);
  EXPECT_EQ(saved.points, original.points);
  EXPECT_EQ(saved.spans, original.spans);
  EXPECT_EQ(saved.end, original.end);
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// The editing menu of a right click over the view, worked with the
// keyboard: it opens at the pointer on its own background, Layer opens its
// sub-menu, and Top there raises the selected shape over the other; the
// shape deleted from the menu comes back with its Undo.
TEST_F(EditingProgram, TheRightClickMenuLayersDeletesAndUndoesFromTheKeyboard) {
  // The green shape added first lies under the blue one where they meet;
  // both clear of the lines along which the page's corner is found.
  const fs::path project = MakeEditingProject(dir_ / "projects" / "layers", "layers", [](vistrel& m) {
    // Colours as the project keeps them: 0x00BBGGRR.
    const std::tuple<int, int, uint32_t> shapes[] = {{40, 40, 0x00FF00}, {140, 60, 0xFF0000}};
    for (const auto& [x, y, rgb] : shapes) {
      auto* r = new rect_object(0, 5000);
      r->x1 = x, r->y1 = y, r->x2 = x + 160, r->y2 = y + 100;
      r->fill_color = make_colour_word(rgb, 255);
      m.objects.add_object(ObjectPtr(r));
    }
  });
  ASSERT_NO_FATAL_FAILURE(Open(project));
  auto green = [](const Rgb& c) { return Near(c, 0, 255, 0, 10); };
  auto blue = [](const Rgb& c) { return Near(c, 0, 0, 255, 10); };
  Screen shot = ReadScreen(Shot("layers-opened.png"));
  ASSERT_TRUE(blue(Page(shot, 170, 110))) << Describe(Page(shot, 170, 110));

  // The green shape selected by a click where it shows, then the menu at
  // the same point.
  X("mousemove --sync " + At(80, 80) + " click 1");
  Settle();
  const std::vector<std::string> before = VisibleWindows();
  X("click 3");
  const std::string menu = NewWindow(before);
  ASSERT_FALSE(menu.empty()) << "no menu; windows: " << VisibleNames();
  Settle();
  std::string geometry;
  testsupport::run("xdotool getwindowgeometry --shell " + menu, &geometry);
  int mx = -1, my = -1;
  std::istringstream in(geometry);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("X=", 0) == 0) mx = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) my = std::atoi(line.c_str() + 2);
  }
  const auto [mw, mh] = WindowSize(menu);
  shot = ReadScreen(Shot("layers-menu.png"));
  const int click_x = page_x_ + 80, click_y = page_y_ + 80;
  EXPECT_LE(std::abs(mx - click_x), 4) << geometry;
  EXPECT_LE(std::abs(my - click_y), 4) << geometry;
  EXPECT_GT(mh, 200) << "not the whole menu";
  // Between its texts (which start well in from the left) and its frame:
  // the menu's light background, not the page under it.
  const Rgb inside = shot.at(mx + 8, my + mh / 2);
  EXPECT_TRUE(Near(inside, 240, 240, 240, 20)) << Describe(inside);

  // Down walks the enabled items from the top; Right opens a sub-menu only
  // on Layer.
  std::string sub;
  for (int step = 0; step < 12 && sub.empty(); ++step) {
    const std::vector<std::string> open = VisibleWindows();
    X("key Down Right");
    ASSERT_TRUE(Handled(window_)) << "the program does not answer";
    for (const std::string& id : VisibleWindows())
      if (std::find(open.begin(), open.end(), id) == open.end()) sub = id;
  }
  ASSERT_FALSE(sub.empty()) << "Layer did not open its sub-menu";
  Settle();
  shot = ReadScreen(Shot("layers-sub-menu.png"));
  std::string sub_geometry;
  testsupport::run("xdotool getwindowgeometry --shell " + sub + " | grep -E '^(X|Y)='", &sub_geometry);
  const int sx = std::atoi(sub_geometry.c_str() + sub_geometry.find("X=") + 2);
  const int sy = std::atoi(sub_geometry.c_str() + sub_geometry.find("Y=") + 2);
  const auto [sw, sh] = WindowSize(sub);
  EXPECT_GE(sx, mx + mw - 8) << "the sub-menu is not beside the menu: " << sub_geometry;
  // Its first item highlighted (by the keyboard), its last on the menu's
  // background.
  EXPECT_FALSE(Near(shot.at(sx + sw / 2, sy + 6), 240, 240, 240, 20)) << Describe(shot.at(sx + sw / 2, sy + 6));
  EXPECT_TRUE(Near(shot.at(sx + sw - 6, sy + sh - 6), 240, 240, 240, 20)) << Describe(shot.at(sx + sw - 6, sy + sh - 6));
  X("key t");  // &Top
  ASSERT_TRUE(WaitFor([&] { return !Shown(menu); })) << "the menu stayed";
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("layers-raised.png"));
    return green(Page(shot, 170, 110));
  })) << Describe(Page(shot, 170, 110));
  EXPECT_TRUE(blue(Page(shot, 270, 130)));

  // Layer order is not undoable; a deletion is. Delete from the menu (its
  // letter), then Undo, enabled now and its first item, where the first
  // Down goes: the shape comes back, on the top layer.
  // Each menu opened at a new point: a synchronous move to where the
  // pointer already is would wait for a motion that never comes.
  int opened_at = 80;
  auto menu_keys = [&](const std::string& keys, const std::string& shot_name) {
    opened_at -= 10;
    X("mousemove --sync " + At(opened_at, opened_at) + " click 3");
    const std::string opened = NewWindow({window_});
    ASSERT_FALSE(opened.empty()) << "no menu; windows: " << VisibleNames();
    Settle();
    Shot(shot_name);
    X("key " + keys);
    ASSERT_TRUE(WaitFor([&] { return !Shown(opened); })) << "the menu stayed";
  };
  ASSERT_NO_FATAL_FAILURE(menu_keys("d", "layers-menu-delete.png"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("layers-deleted.png"));
    return blue(Page(shot, 170, 110)) && IsFrame(Page(shot, 80, 80));
  })) << Describe(Page(shot, 170, 110)) << " " << Describe(Page(shot, 80, 80));
  ASSERT_NO_FATAL_FAILURE(menu_keys("Down Return", "layers-menu-undo.png"));
  EXPECT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("layers-undone.png"));
    return green(Page(shot, 170, 110)) && green(Page(shot, 80, 80));
  })) << Describe(Page(shot, 170, 110)) << " " << Describe(Page(shot, 80, 80));
}

}  // namespace
}  // namespace wholeprogram
