// The movie commands of the frame on the offscreen platform, with real
// projects and stand-in dialogs: Movie Size and Compress replace the
// project only when their worker finished (a cancel leaves it byte for
// byte), Split and Merge leave projects that reopen with every sound
// readable by sox, Dub names and adds its narration; and the movie-operation
// dialogs' own rules.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "app/build_info.h"
#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/frame_title_tip.h"
#include "editor/zor_project.h"
#include "export/ui/build_progress_dlg.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/event_object.h"
#include "items/sound_object.h"
#include "mainframe/command_table.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_zor_child.h"
#include "mainframe/movie_op_dialogs.h"
#include "mainframe/project_files.h"
#include "movie/vistrel.h"
#include "platform/archive.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "res/commands.h"
#include "res/private_messages.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A real WAV file: 8 kHz, mono, 16 bits, a tone of `hz` for `ms`.
void WriteWav(const fs::path& file, int hz, int ms = 200) {
  // With the default 200 ms this is 1600 samples, or 3200 bytes at two bytes each.
  const uint32_t rate = 8000, samples = rate * ms / 1000, data = samples * 2;
  std::vector<uint8_t> b;
  // Writes the low byte first, as WAV needs, whatever the byte order of the machine.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  // The RIFF size counts all that follows its own 8 bytes: 36 bytes of header plus the data. The
  // comma operator keeps the fields in this order.
  tag("RIFF"), u32(36 + data), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2),
      u16(16), tag("data"), u32(data);
  // A peak of 8000 fits in 16 bits. Going through int16_t first keeps the negative half of the
  // wave as two's complement.
  for (uint32_t i = 0; i < samples; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate))));
  testsupport::write_file(file, b);
}

// The colour of a test picture at (x, y): four quadrants, and in frame n > 0
// a small square at (4n, 4) that the frame changes.
uint32_t PictureAt(int x, int y, int w, int h, int frame) {
  // Frame 2 is black from x 8 to 13 and y 4 to 9. The squares of neighbouring frames overlap by
  // two pixels, so a point such as (9, 6) is black in frames 1 and 2 and coloured again in frame
  // 3.
  if (frame > 0 && x >= 4 * frame && x < 4 * frame + 6 && y >= 4 && y < 10) return 0x000000;
  static const uint32_t quadrants[4] = {0xE02020, 0x20C020, 0x2040E0, 0xF0F020};
  // The index is twice the lower half plus the right half: in a picture of 160 by 120 the point
  // (100, 100) gives 1 * 2 + 1 = 3.
  return quadrants[(y >= h / 2) * 2 + (x >= w / 2)];
}

// A project whose frames are whole pictures (the recorder's first frame and
// what a careless import gives), one every 100 ms, with sound objects.
struct SoundAt {
  // File name inside the project folder, which also becomes the object's wav_name.
  std::string file;
  uint32_t from, to;  // ms from the movie start
};
// Writes a project to disk through the movie's own save and returns the path of its file. The
// movie built here ends with the function, so the tests meet the project as a load gives it. Two
// projects may have the same names in them as long as their folders differ.
fs::path MakeProject(const fs::path& folder, const std::string& name, int w, int h, int frames,
                     const std::vector<SoundAt>& sounds = {}) {
  fs::create_directories(folder);
  vistrel movie;
  movie.init();
  movie.canvas_rect = movie.screen_rect = movie.capture_rect = {0, 0, w, h};
  // The movie does not start at 0, so code that mixes times from the movie's start with absolute
  // ones gives wrong results in these tests.
  movie.start_ms = 1000;
  // At least two seconds long: 3 frames still give 2000 ms, 120 frames give 12000.
  movie.end_ms = 1000 + std::max(2000, frames * 100);
  movie.control_bar_kind = 0;
  movie.track.show_pointer = 0;
  movie.author = "Ann";
  movie.description = name + " described";
  for (int n = 0; n < frames; ++n) {
    Owned<ImageSurface> surface(surface_create(w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t rgb = PictureAt(x, y, w, h, n);
        uint8_t* px = surface->row(y) + x * 4;
        // The masks above put red in the high byte of the 24, so in memory the bytes run blue,
        // green, red.
        px[0] = rgb & 0xFF, px[1] = (rgb >> 8) & 0xFF, px[2] = (rgb >> 16) & 0xFF, px[3] = 0;
      }
    uint32_t length = 0;
    // The encoder sets the length as it goes, so the two must be handed to the frame together. The
    // encoded pointer is not freed here.
    EncodedFrame* encoded = lossless_encode(surface.get(), &length, kMethodLzo);
    auto frame = std::make_unique<rect_item>();
    frame->time_ms = movie.start_ms + 100 * n;
    frame->rects[0] = {0, 0, w, h};
    frame->entry_kind[0] = ENTRY_ENCODED;
    frame->set_image(0, encoded, length);
    frame->count = 1;
    // The lock is a temporary and is held until the end of this statement, just long enough to add
    // the frame.
    FrameLock(&movie.frame_lists)->frames.push_back(std::move(frame));
  }
  for (const SoundAt& s : sounds) {
    auto* object = new sound_object(movie.start_ms + s.from, movie.start_ms + s.to);
    object->wav_name = s.file;
    movie.objects.add_object(ObjectPtr(object));
    // Each project's sound of its own, also when two have the same name.
    if (!fs::exists(folder / s.file)) WriteWav(folder / s.file, 200 + std::hash<std::string>{}((folder / s.file).string()) % 800);
  }
  movie.folder = folder.string();
  movie.name = name;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a path. A save that worked gives 1.
  EXPECT_EQ(movie.save(), 1);
  return folder / (name + ".mvq");
}

// Gives the movie's state as one run of bytes. Taken before and after a command, it lets a single
// comparison show that nothing the movie serialises has changed.
std::vector<uint8_t> Serialised(vistrel& movie) {
  platform::Archive ar = platform::Archive::writer();
  movie.serialize(ar);
  return ar.written();
}

// The colour (0xRRGGBB) the movie shows at a point of its capture area after
// its last frame.
uint32_t ShownAt(const vistrel& movie, int x, int y) {
  Owned<ImageSurface> screen(movie_compose_surface(movie));
  // No surface gives a value above 24 bits, which can't equal a real colour, so the comparison in
  // the test fails and the null is not used.
  if (!screen) return 0xFFFFFFFF;
  {
    // Frames are drawn in list order over one another, as a later frame may change just a part of
    // the picture. The lock ends with this block, before the pixel is read.
    ConstFrameLock lists(&movie.frame_lists);
    for (const auto& f : lists->frames) movie_compose_frame(screen.get(), *f, movie.capture_rect);
  }
  // Four bytes to a pixel, stored blue first; they are put together again as 0xRRGGBB.
  const uint8_t* px = screen->row(y) + x * 4;
  return (px[2] << 16) | (px[1] << 8) | px[0];
}

// Answers the frame's dialogs without opening a window: each call overwrites the caller's data
// with what the test put here and returns OK. A test therefore fills in the matching member before
// it runs the command.
class MovieDialogsStandIn : public FrameDialogs {
 public:
  ScaleData scale;
  SplitData split;
  MergeData merge;
  int RunScaleDlg(ScaleData& data, const vistrel*) override {
    data = scale;
    return platform::IDOK;
  }
  // Counts the questions, so a test can show that a refused split never reached the dialog.
  int split_asked = 0;
  int RunSplitDlg(SplitData& data) override {
    ++split_asked;
    data = split;
    return platform::IDOK;
  }
  int RunMergeDlg(MergeData& data) override {
    data = merge;
    return platform::IDOK;
  }
};

// A narration capture that records a tone, or has no device.
class FakeNarration : public movie_audio_capture {
 public:
  explicit FakeNarration(bool device) : device_(device) {}
  // A result of 0 stands for no device, and the frame must then neither record nor play.
  int start(int, uint16_t, uint32_t, uint16_t) override { return device_ ? 1 : 0; }
  void stop() override {}
  // The tone is one second long however far the test's clock has moved, so a narration's object
  // ends 1000 ms after its start.
  int save(const fs::path& path) override {
    WriteWav(path, 440, 1000);
    return 1;
  }
  bool pause() override { return true; }
  bool resume() override { return true; }

 private:
  bool device_;
};

// The preview's clock, moved by hand, and its sound output, which only
// notes the sounds it was given.
class HandClock final : public PreviewClock {
 public:
  // Stands still until a test adds to it; a test then calls PreviewTick to let the view see the
  // new time.
  uint32_t now = 1'000'000;
  uint32_t TickCount() const override { return now; }
};
class NotedSound final : public PreviewSound {
 public:
  std::vector<std::string> played;
  void Restart() override {}
  void Update() override {}
  // Keeps the file name without its folder, in the order of the calls.
  void Play(const std::string& path, float, float) override { played.push_back(fs::path(path).filename().string()); }
  void StopAll() override {}
};

// Gives each test a shown main frame over a temporary folder, with the dialogs above in place of
// real ones. The usual course is MakeProject, Open, SetPlayhead, the dialog's answer, Run, and
// then a look at the current movie or at a second movie loaded from the saved file.
class MovieCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings go to the temporary folder. The profile comes before the frame, which gets it
    // as a plain pointer.
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    frame_ = std::make_unique<CMainFrame>(profile_.get(), &dialogs_);
    frame_->resize(900, 600);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  // The frame goes first, while the profile and the dialogs it was given still exist.
  void TearDown() override { frame_.reset(); }
  // Opens through the frame, as a user's file does, then waits for the frame check so that later
  // steps meet a finished movie. A failed ASSERT leaves just this helper, not the test that called
  // it.
  void Open(const fs::path& project) {
    frame_->OpenProjectFile(project.string());
    ASSERT_NE(frame_->CurrentMovie(), nullptr);
    frame_->CurrentMovie()->wait_frames_checked();
  }
  void Run(int id) {
    // The enabled state is brought up to date first. A disabled action ignores trigger, and
    // without the check below a test would go on as if the command had run.
    frame_->UpdateCommands();
    QAction* action = frame_->Commands().Action(id);
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
  }
  // Cancels the next modal dialog (the progress dialog) as soon as it is up.
  void CancelNextDialog() {
    // Call this before the command: a modal dialog blocks Run, and this timer fires from inside
    // the dialog's own event loop. It looks every 5 ms until a modal dialog is there.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        // Stopped before the reject, so one call cancels one dialog. A test that cancels twice has
        // to call twice.
        timer->stop();
        timer->deleteLater();
        QMetaObject::invokeMethod(dialog, "reject");
      }
    });
    timer->start();
  }
  // Looked up anew at each call, so no view is kept past a command or a newly opened window.
  CZorView* View() { return frame_->ChildOfView(g_active_view)->ZorView(); }
  // Sets the time in both the strip and the view, so that they agree before a command uses it. The
  // time counts from the movie's start, not from start_ms.
  void SetPlayhead(uint32_t ms) {
    if (g_time_strip) g_time_strip->SetPlayheadTime(ms);
    View()->SetCurrentTime(ms);
  }
  static void ExpectSoxReadsEverySound(const vistrel& movie) {
    for (const std::string& name : MovieSoundFiles(movie)) {
      const fs::path file = fs::path(movie.folder) / name;
      EXPECT_TRUE(fs::exists(file)) << file;
      // sox reads the whole file and writes to its null output; an exit code of 0 means it could
      // decode it. The quotes keep a path with blanks in one piece.
      EXPECT_EQ(testsupport::run("sox -q '" + file.string() + "' -n stat 2>/dev/null"), 0) << file;
    }
  }
  // Every file under the folder but those of `skip`, with its bytes.
  std::map<std::string, std::vector<uint8_t>> FilesOutside(const std::vector<fs::path>& skip) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      if (!e.is_regular_file()) continue;
      bool inside = false;
      for (const fs::path& s : skip)
        if (e.path().string().rfind(s.string() + "/", 0) == 0) inside = true;
      // The slash added to the skipped folder above keeps a sibling whose name merely begins the
      // same way in the list. The settings file is left out because the frame may write it during
      // a test.
      if (!inside && e.path().filename() != "profile.ini") files[e.path().string()] = testsupport::read_file(e.path());
    }
    return files;
  }

  // Members are destroyed from the last to the first, so the frame goes before the dialogs, the
  // profile and the folder.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
  MovieDialogsStandIn dialogs_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace

TEST_F(MovieCommands, MovieSizeHalvesTheProjectAndSavesIt) {
  const fs::path file = MakeProject(dir_ / "demo", "demo", 160, 120, 3);
  Open(file);
  dialogs_.scale = {80, 60, true};
  Run(cmd::kMovieSize);
  // Fetched after the command: Movie Size puts a new movie in place, so a pointer taken earlier
  // would be stale.
  vistrel* movie = frame_->CurrentMovie();
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->capture_rect, (platform::Rect{0, 0, 80, 60}));
  EXPECT_TRUE(View()->IsModified());
  {
    ConstTrackLock track(&movie->track.record);
    for (const auto& entry : track->cursors) EXPECT_EQ(entry.owns, 1) << "the copy owns the cursor pictures";
  }
  Run(cmd::kSave);
  // A second movie read from the file shows what was saved, not what is still in memory.
  vistrel reopened;
  ASSERT_EQ(reopened.load(file), 1);
  reopened.wait_frames_checked();
  EXPECT_EQ(reopened.capture_rect, (platform::Rect{0, 0, 80, 60}));
  EXPECT_EQ(reopened.canvas_rect, (platform::Rect{0, 0, 80, 60}));
  // The old pictures scaled: each quadrant's colour away from its edges.
  for (auto [x, y] : {std::pair{10, 20}, {60, 10}, {15, 50}, {70, 50}})
    EXPECT_EQ(ShownAt(reopened, x, y), PictureAt(2 * x, 2 * y, 160, 120, 0)) << x << "," << y;
}

TEST_F(MovieCommands, AfterACropTheCommandsWorkOnTheCroppedMovie) {
  Open(MakeProject(dir_ / "demo", "demo", 160, 120, 3));
  Run(cmd::kCropMovie);
  Run(cmd::kCropApply);
  // The crop replaces the movie as well. The frame and the view must both point to the new one, or
  // the next command would work on the old.
  ASSERT_EQ(frame_->CurrentMovie(), View()->GetMovie()) << "not the movie the crop replaced";
  dialogs_.scale = {80, 60, true};
  Run(cmd::kMovieSize);
  EXPECT_EQ(View()->GetMovie()->capture_rect, (platform::Rect{0, 0, 80, 60}));
}

TEST_F(MovieCommands, CancelledMovieSizeOrCompressLeavesTheMovieAsItWas) {
  // Many larger frames give the worker enough to do that the dialog is still up when the timer
  // looks.
  Open(MakeProject(dir_ / "demo", "demo", 320, 240, 120));
  vistrel* movie = frame_->CurrentMovie();
  const std::vector<uint8_t> before = Serialised(*movie);
  dialogs_.scale = {100, 70, true};
  CancelNextDialog();
  Run(cmd::kMovieSize);
  // The same pointer as before: the new movie takes the project's place after a finished run, not
  // during it.
  ASSERT_EQ(frame_->CurrentMovie(), movie) << "still the old movie";
  EXPECT_EQ(Serialised(*movie), before);
  testsupport::RecordingMessages messages;
  // The first call was used up by the Movie Size dialog.
  CancelNextDialog();
  Run(cmd::kCompressMovie);
  ASSERT_EQ(frame_->CurrentMovie(), movie);
  EXPECT_EQ(Serialised(*movie), before);
  EXPECT_TRUE(messages.boxes().empty()) << "a cancel says nothing";
  EXPECT_FALSE(View()->IsModified());
}

TEST_F(MovieCommands, CompressReportsTheSizes) {
  testsupport::RecordingMessages messages;
  // Whole pictures that change in a small square compress.
  Open(MakeProject(dir_ / "demo", "demo", 160, 120, 6));
  vistrel* before = frame_->CurrentMovie();
  // (9, 6) is black in frames 1 and 2 and red again from frame 3. A compressed movie that stores
  // just the changes must also store this change back, or the point would stay black.
  const uint32_t shown_before = ShownAt(*before, 9, 6);
  Run(cmd::kCompressMovie);
  ASSERT_EQ(messages.boxes().size(), 1u);
  // rfind from position 0 is a test of how the text begins; the sizes after it are not fixed here.
  EXPECT_EQ(messages.boxes()[0].rfind("Movie size before compress: ", 0), 0u) << messages.boxes()[0];
  vistrel* after = frame_->CurrentMovie();
  EXPECT_EQ(ShownAt(*after, 9, 6), shown_before);
  EXPECT_EQ(ShownAt(*after, 100, 100), PictureAt(100, 100, 160, 120, 0));
  EXPECT_TRUE(View()->IsModified());
  // Once more: nothing left to gain.
  Run(cmd::kCompressMovie);
  ASSERT_EQ(messages.boxes().size(), 2u);
  EXPECT_EQ(messages.boxes()[1].rfind("Movie cannot be further compressed.", 0), 0u) << messages.boxes()[1];
  // With nothing gained the worker's result is dropped and the movie in place stays, pointer and
  // all.
  EXPECT_EQ(frame_->CurrentMovie(), after) << "kept";
  // The worker's end as a message: done, with the sizes last measured; done
  // without a project left is said as not compressed.
  const std::string last = messages.boxes()[1];
  // A posted event arrives with the next turn of the event loop, hence the wait. With 0 as the
  // first value the message is the one for no gain.
  QCoreApplication::postEvent(frame_.get(), new platform::PrivateMessageEvent(kMsgCompressDone, 0, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.boxes().size() == 3u; }));
  EXPECT_EQ(messages.boxes()[2], last);
  // Takes the movie away under a worker that is about to report success: the 1 in the next event
  // must then be treated like a 0.
  frame_->SetCurrentMovie(nullptr);
  QCoreApplication::postEvent(frame_.get(), new platform::PrivateMessageEvent(kMsgCompressDone, 1, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.boxes().size() == 4u; }));
  EXPECT_EQ(messages.boxes()[3], last);
}

TEST_F(MovieCommands, SplitSavesTheCutPartWithItsSoundsOrThrowsItAway) {
  const fs::path file = MakeProject(dir_ / "demo", "demo", 64, 48, 20,
                                    {{"early.wav", 100, 400}, {"late.wav", 1500, 1800}, {"shared.wav", 200, 300},
                                     {"shared.wav", 1600, 1700}});
  testsupport::write_file(dir_ / "elsewhere.txt", {1, 2, 3});
  // Taken before the split, with the folder it will create already left out, so it can be compared
  // as it stands at the end.
  const auto outside = FilesOutside({dir_ / "demo", dir_ / "cut"});
  Open(file);
  // A time range chosen on the timeline goes with the movie it was chosen on.
  auto* strip = dynamic_cast<CFrameTitleTip*>(g_time_strip);
  ASSERT_NE(strip, nullptr);
  for (int ms : {1200, 1500})
    QTest::mouseClick(strip, Qt::LeftButton, Qt::ControlModifier, QPoint(strip->scale().name_column + ms * 12 / 100, 12));
  ASSERT_TRUE(strip->HasTimeRange());
  // Cuts the 2000 ms in half. shared.wav is played at 200 and at 1600 ms and is needed on both
  // sides; early.wav and late.wav each belong to one.
  SetPlayhead(1000);
  dialogs_.split = {0, 1, (dir_ / "cut").string()};  // the latter part, saved
  Run(cmd::kSplitMovie);
  // The range of 1200 to 1500 ms lies in the part cut off, so it may not stay chosen.
  EXPECT_FALSE(strip->HasTimeRange());
  Run(cmd::kSave);
  vistrel rest, cut;
  ASSERT_EQ(rest.load(file), 1);
  // The rest was saved by the command above; the cut part has been written by the split itself.
  ASSERT_EQ(cut.load(dir_ / "cut" / "cut.mvq"), 1);
  EXPECT_EQ(rest.end_ms - rest.start_ms, 1000u);
  std::vector<std::string> cut_sounds = MovieSoundFiles(cut), rest_sounds = MovieSoundFiles(rest);
  std::sort(cut_sounds.begin(), cut_sounds.end());
  std::sort(rest_sounds.begin(), rest_sounds.end());
  EXPECT_EQ(cut_sounds, (std::vector<std::string>{"late.wav", "shared.wav"}));
  EXPECT_EQ(rest_sounds, (std::vector<std::string>{"early.wav", "shared.wav"}));
  EXPECT_FALSE(fs::exists(dir_ / "demo" / "late.wav")) << "moved with the part that plays it";
  ExpectSoxReadsEverySound(rest);
  ExpectSoxReadsEverySound(cut);

  // The former part thrown away: nothing moves.
  SetPlayhead(500);
  dialogs_.split = {1, 0, ""};
  Run(cmd::kSplitMovie);
  Run(cmd::kSave);
  vistrel rest2;
  ASSERT_EQ(rest2.load(file), 1);
  EXPECT_EQ(rest2.end_ms - rest2.start_ms, 500u);
  // early.wav sounded from 100 to 400 ms, inside the part thrown away, yet its file stays on disk.
  EXPECT_TRUE(fs::exists(dir_ / "demo" / "early.wav"));
  ExpectSoxReadsEverySound(rest2);
  EXPECT_EQ(FilesOutside({dir_ / "demo", dir_ / "cut"}), outside);
}

// With the play-head at the movie's start or end there is nothing to cut
// off: the user is told where the play-head must be, before any question,
// and the movie stays as it was.
TEST_F(MovieCommands, SplitAtTheStartOrTheEndSaysWhereThePlayheadMustBe) {
  const fs::path file = MakeProject(dir_ / "demo", "demo", 64, 48, 20);
  Open(file);
  const std::vector<uint8_t> before = Serialised(*frame_->CurrentMovie());
  const uint32_t length = frame_->CurrentMovie()->end_ms - frame_->CurrentMovie()->start_ms;
  dialogs_.split = {0, 0, ""};
  // 0 and 2000 ms: both edges leave one of the two parts without any length.
  for (uint32_t at : {0u, length}) {
    SCOPED_TRACE(at);
    // Made anew in each pass, so the count of one holds for each position.
    testsupport::RecordingMessages messages;
    dialogs_.split_asked = 0;
    SetPlayhead(at);
    Run(cmd::kSplitMovie);
    ASSERT_EQ(messages.boxes().size(), 1u) << "a split that cuts nothing says nothing";
    EXPECT_NE(messages.boxes()[0].find("play-head"), std::string::npos) << messages.boxes()[0];
    // The refusal comes before the dialog, so the user isn't asked for choices that can't be used.
    EXPECT_EQ(dialogs_.split_asked, 0);
    EXPECT_EQ(Serialised(*frame_->CurrentMovie()), before);
  }
}

TEST_F(MovieCommands, MergeBothWaysKeepsEverySound) {
  const fs::path file = MakeProject(dir_ / "demo", "demo", 64, 48, 5, {{"demo.wav", 100, 400}});
  // Its demo.wav has the same name as ours but another tone, so a plain copy would show in the
  // bytes.
  const fs::path other = MakeProject(dir_ / "other", "other", 64, 48, 5, {{"demo.wav", 100, 300}, {"o.wav", 0, 200}});
  const auto ours = testsupport::read_file(dir_ / "demo" / "demo.wav");
  const auto outside = FilesOutside({dir_ / "demo"});
  Open(file);
  // A 1 in the second place adds the other movie at the end; the call further down uses 0 for the
  // beginning.
  dialogs_.merge = {other.string(), 1, 4};
  Run(cmd::kMergeMovie);
  Run(cmd::kSave);
  vistrel merged;
  ASSERT_EQ(merged.load(file), 1);
  // Two movies of 2000 ms each give more than 4000, so the join adds some time of its own.
  EXPECT_GT(merged.end_ms - merged.start_ms, 4000u);
  EXPECT_EQ(testsupport::read_file(dir_ / "demo" / "demo.wav"), ours) << "never overwritten";
  std::vector<std::string> sounds = MovieSoundFiles(merged);
  std::sort(sounds.begin(), sounds.end());
  EXPECT_EQ(sounds, (std::vector<std::string>{"demo.wav", "demo1.wav", "o.wav"}));
  ExpectSoxReadsEverySound(merged);

  // At the beginning: the project keeps its name, folder, author and text.
  vistrel* movie = frame_->CurrentMovie();
  // Both projects were made with the same author, so new values are set here, in memory alone.
  // They can survive the merge just by coming from the open project and not from the other one.
  movie->author = "Bob";
  movie->description = "ours";
  dialogs_.merge = {other.string(), 0, 0};
  Run(cmd::kMergeMovie);
  // Fetched again, since the merge may have put another movie in place.
  movie = frame_->CurrentMovie();
  EXPECT_EQ(movie->name, "demo");
  EXPECT_EQ(movie->folder, (dir_ / "demo").string());
  EXPECT_EQ(movie->author, "Bob");
  EXPECT_EQ(movie->description, "ours");
  Run(cmd::kSave);
  vistrel merged2;
  ASSERT_EQ(merged2.load(file), 1);
  ExpectSoxReadsEverySound(merged2);
  EXPECT_EQ(FilesOutside({dir_ / "demo"}), outside) << "the other project is not touched";

  // A file that is not a project: said, nothing changes.
  testsupport::RecordingMessages messages;
  testsupport::write_file(dir_ / "bad.mvq", {1, 2, 3});
  dialogs_.merge = {(dir_ / "bad.mvq").string(), 1, 0};
  // Taken after the save and the earlier merges, so the comparison concerns the bad file alone.
  const std::vector<uint8_t> before = Serialised(*movie);
  Run(cmd::kMergeMovie);
  EXPECT_FALSE(messages.boxes().empty());
  EXPECT_EQ(Serialised(*frame_->CurrentMovie()), before);
}

TEST_F(MovieCommands, DubRecordsBesideTheOldNarrationOrSaysThereIsNoDevice) {
  const fs::path file = MakeProject(dir_ / "demo", "demo", 64, 48, 3, {{"late.wav", 800, 1000}});
  // On disk but used by no object. It still takes the name, so the narration has to become
  // demo1.wav.
  WriteWav(dir_ / "demo" / "demo.wav", 500);
  Open(file);
  HandClock clock;
  NotedSound output;
  // With these two the preview moves just as far as the test says, and its sounds can be listed
  // instead of heard.
  View()->SetPreviewClock(&clock);
  View()->SetPreviewSound(&output);
  const size_t objects = frame_->CurrentMovie()->objects.objects().size();
  {
    testsupport::RecordingMessages messages;
    // The frame gets a function and not an object, so a fresh capture can be made for a narration.
    frame_->SetNarrationCapture([] { return std::make_unique<FakeNarration>(false); });
    Run(cmd::kDub);
    EXPECT_EQ(frame_->narration_running, 0);
    EXPECT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(frame_->CurrentMovie()->objects.objects().size(), objects);
    EXPECT_FALSE(View()->IsPlaying()) << "nothing recorded, nothing played";
  }
  frame_->SetNarrationCapture([] { return std::make_unique<FakeNarration>(true); });
  SetPlayhead(700);
  Run(cmd::kDub);
  EXPECT_EQ(frame_->narration_running, 1);
  // The movie plays from the play-head under the narration, its own sound
  // silent.
  ASSERT_TRUE(View()->IsPlaying());
  // From 700 to 1000 ms. late.wav begins at 800, within this stretch, and must not be heard while
  // the narration records.
  clock.now += 300;
  View()->PreviewTick();
  EXPECT_EQ(g_time_strip->GetPlayheadTime(), 1000u);
  EXPECT_TRUE(output.played.empty());
  // The same command stops a running narration, saves it and adds its object.
  Run(cmd::kDub);
  EXPECT_EQ(frame_->narration_running, 0);
  EXPECT_FALSE(View()->IsPlaying()) << "stopping the narration stops the movie";
  vistrel* movie = frame_->CurrentMovie();
  ASSERT_EQ(movie->objects.objects().size(), objects + 1);
  // The new object is also the selected one, which is how the test finds it.
  auto* sound = dynamic_cast<sound_object*>(View()->GetSelectedObject());
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->wav_name, "demo1.wav");
  EXPECT_EQ(sound->start_ms, movie->start_ms + 700);
  EXPECT_EQ(sound->end_ms, movie->start_ms + 1700);
  EXPECT_EQ(testsupport::run("sox -q '" + (dir_ / "demo" / "demo1.wav").string() + "' -n stat 2>/dev/null"), 0);
  // Play afterwards has the movie's sounds again, the narration first.
  SetPlayhead(700);
  Run(cmd::kPlay);
  ASSERT_TRUE(View()->IsPlaying());
  clock.now += 300;
  View()->PreviewTick();
  // Both begin within the 300 ms now played, demo1.wav at 700 and late.wav at 800, and they are
  // listed in that order.
  EXPECT_EQ(output.played, (std::vector<std::string>{"demo1.wav", "late.wav"}));
  Run(cmd::kPlay);
  EXPECT_FALSE(View()->IsPlaying());

  // Closing the project while a narration records ends it into the project
  // first, so the save question covers it.
  Run(cmd::kDub);
  ASSERT_EQ(frame_->narration_running, 1);
  // The view lets go of the test's clock and output before its window closes.
  View()->SetPreviewClock(nullptr);
  View()->SetPreviewSound(nullptr);
  testsupport::RecordingMessages messages;
  messages.answer = platform::IDYES;
  // Closing ends the narration first. Its object changes the project, so the one question that
  // follows covers it, and the answer of yes saves it.
  frame_->ChildOfView(g_active_view)->close();
  EXPECT_EQ(frame_->narration_running, 0);
  EXPECT_EQ(messages.boxes().size(), 1u) << "the save question";
  vistrel reopened;
  ASSERT_EQ(reopened.load(file), 1);
  std::vector<std::string> sounds = MovieSoundFiles(reopened);
  std::sort(sounds.begin(), sounds.end());
  // The third name shows that the narration cut short by the close was stored under a free name
  // and is part of the saved project.
  EXPECT_EQ(sounds, (std::vector<std::string>{"demo1.wav", "demo2.wav", "late.wav"}));
  ExpectSoxReadsEverySound(reopened);
}

TEST_F(MovieCommands, SamplesOpenFromTheProgramFolder) {
  // The samples lie beside the built program; where they are absent the test is skipped and not
  // failed.
  if (!fs::exists(fs::path(ORV_PROGRAM_DIR) / "samples" / "GameMine" / "GameMine.zqe")) GTEST_SKIP() << "no samples";
  const char* names[] = {"GameMine", "record", "Mask", "Alpha"};
  // The sample commands are numbered without gaps, so the distance from the first one is the index
  // in the names above.
  for (int id = cmd::kFirstSample; id <= cmd::kLastSample; ++id) {
    Run(id);
    vistrel* movie = frame_->CurrentMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->name, names[id - cmd::kFirstSample]);
    movie->wait_frames_checked();
    EXPECT_GT(ConstFrameLock(&movie->frame_lists)->frames.size(), 5u);
    ExpectSoxReadsEverySound(*movie);
  }
  // Opening a further sample leaves the earlier windows open.
  EXPECT_EQ(frame_->ProjectWindows().size(), 4u);
}

// --- the dialogs

TEST(MovieOpDialogs, MovieSizeEditsAndLimits) {
  vistrel movie;
  movie.capture_rect = {0, 0, 800, 600};
  CScaleDlg dlg(&movie, nullptr);
  EXPECT_EQ(dlg.focusWidget(), dlg.width_edit);
  EXPECT_EQ(dlg.width_edit->text(), "800");
  EXPECT_EQ(dlg.height_percent_edit->text(), "100");
  EXPECT_TRUE(dlg.constrain->isChecked());
  EXPECT_TRUE(dlg.smooth_choice->isChecked());
  dlg.width_edit->clear();
  // Typed key by key, so the other fields are worked out again at 4, at 40 and at 400; the last
  // one counts.
  QTest::keyClicks(dlg.width_edit, "400");
  EXPECT_EQ(dlg.width_percent_edit->text(), "50");
  EXPECT_EQ(dlg.height_edit->text(), "300");
  EXPECT_EQ(dlg.height_percent_edit->text(), "50");
  dlg.fast_choice->setChecked(true);
  // A side of 1 is below the least size and 5000 above the largest. The result starts as Rejected
  // and OnOK leaves it so when it refuses.
  for (const char* bad : {"1", "5000"}) {
    dlg.width_edit->setText(bad);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Rejected) << bad << " is refused";
  }
  // The refused texts changed the other fields as well. A new width sets the height to 300 again,
  // because the proportions are still kept.
  dlg.width_edit->setText("400");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.width, 400);
  EXPECT_EQ(dlg.height, 300);
  EXPECT_FALSE(dlg.smooth);

  vistrel empty;  // a capture area of no size
  CScaleDlg none(&empty, nullptr);
  // There is nothing to compare here: the typing must simply not divide by the zero size.
  QTest::keyClicks(none.width_edit, "50");
  QTest::keyClicks(none.height_percent_edit, "7");
}

TEST(MovieOpDialogs, CanvasSizeAnchorsAndArrows) {
  vistrel movie;
  movie.capture_rect = movie.canvas_rect = {0, 0, 640, 480};
  CCanvasSizeDlg dlg(movie, nullptr);
  EXPECT_EQ(dlg.focusWidget(), dlg.width_edit);
  // The fields hold the new size and the labels the change from the present canvas: 620 - 640 =
  // -20.
  dlg.width_edit->setValue(620);
  dlg.height_edit->setValue(490);
  EXPECT_EQ(dlg.width_change_label->text(), "-20");
  EXPECT_EQ(dlg.height_change_label->text(), "+10");
  dlg.grid->show();
  // A point in the middle cell of the grid, which is number 4.
  QTest::mouseClick(dlg.grid, Qt::LeftButton, {}, QPoint(36, 36));
  EXPECT_EQ(dlg.grid->choice(), 4);
  const int arrows[9] = {9, 1, 9, 4, 9, 3, 9, 6, 9};
  // Smaller in width and larger in height at the centre: the arrows left and right point inwards,
  // those up and down outwards, and the corners have none.
  for (int c = 0; c < 9; ++c) EXPECT_EQ(dlg.grid->arrowAt(c), arrows[c]) << c;
  // The dialog writes into the movie it was given. A width of 620 would cut into the capture area
  // of 640, so the canvas keeps its rectangle.
  dlg.OnOK();  // narrower than the capture area: kept
  EXPECT_EQ(movie.canvas_rect, (platform::Rect{0, 0, 640, 480}));
  dlg.width_edit->setValue(700);
  dlg.height_edit->setValue(500);
  dlg.OnOK();
  EXPECT_EQ(movie.canvas_rect, (platform::Rect{-30, -10, 670, 490}));
}

TEST(MovieOpDialogs, MovingToAFrameChoices) {
  vistrel movie;
  movie.start_ms = 5000;
  movie.end_ms = 15000;
  auto label = std::make_unique<event_object>();
  label->kind = EVENT_FRAME_LABEL;
  // An absolute time. The dialog counts from the movie's start, so the label stands at 8000 - 5000
  // = 3000.
  label->time_ms = 8000;
  label->name = "intro";
  movie.events.push_back(std::move(label));
  CMoveToTimeDlg dlg(&movie, 1200, 3000, nullptr);
  EXPECT_EQ(dlg.focusWidget(), dlg.start_edit);
  // The movie's start, the one label and the movie's end at 10000.
  ASSERT_EQ(dlg.start_labels->count(), 3);
  EXPECT_EQ(dlg.start_labels->itemText(1), "intro");
  EXPECT_EQ(dlg.start_labels->itemData(1).toLongLong(), 3000);
  EXPECT_EQ(dlg.start_labels->itemData(2).toLongLong(), 10000);
  // The start moves so that the piece ends with the movie: 10000 - 3000 = 7000.
  dlg.to_end->click();
  EXPECT_EQ(dlg.start_edit->value(), 7000);
  dlg.to_head->click();
  EXPECT_EQ(dlg.start_edit->value(), 0);
  // Goes back to the start the dialog was opened with, not to the value before the last click.
  dlg.start_resume->click();
  EXPECT_EQ(dlg.start_edit->value(), 1200);
  dlg.start_edit->setValue(9950);
  dlg.over_all->click();
  // From 9950 just 50 ms are left, which is raised to the least duration of 100.
  EXPECT_EQ(dlg.duration_edit->value(), 100);
  dlg.duration_resume->click();
  EXPECT_EQ(dlg.duration_edit->value(), 3000);
  // Emits the signal as a choice by the user would; setting the index from code would not.
  dlg.start_labels->activated(1);
  EXPECT_EQ(dlg.start_edit->value(), 3000);
  dlg.duration_labels->activated(2);
  // The distance from the start at 3000 to the end at 10000.
  EXPECT_EQ(dlg.duration_edit->value(), 7000);
}

TEST(MovieOpDialogs, SplitChecksTheNameAndTheFolder) {
  testsupport::TempDir dir;
  platform::Profile profile(dir / "profile.ini");
  // The dialog takes its first folder from this setting.
  profile.write_string("application", "default_project_dir", dir.path().string());
  testsupport::RecordingMessages messages;
  CSplitDlg dlg(profile, nullptr);
  EXPECT_EQ(dlg.focusWidget(), dlg.path_edit);
  EXPECT_TRUE(dlg.latter->isChecked());
  EXPECT_TRUE(dlg.throw_away->isChecked());
  EXPECT_FALSE(dlg.name_edit->isEnabled());
  EXPECT_EQ(dlg.path, dir.path().string());
  dlg.former->click();
  EXPECT_EQ(dlg.which_part, 1);
  dlg.save_as->click();
  EXPECT_EQ(dlg.disposal, 1);
  EXPECT_TRUE(dlg.name_edit->isEnabled());
  // Nothing has been typed as a name yet, so OK is refused with a message and the dialog stays.
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  ASSERT_EQ(messages.boxes().size(), 1u) << "an empty name is refused";
  QTest::keyClicks(dlg.name_edit, "cut");
  // The path shown follows the name as it is typed, added to the folder.
  EXPECT_EQ(dlg.path_edit->text().toStdString(), (dir / "cut").string());
  fs::create_directories(dir / "cut");
  // A no to the question about the existing folder leaves the dialog open, so another name can be
  // tried.
  messages.answer = platform::IDNO;
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(messages.boxes().size(), 2u) << "an existing folder asks";
  // A folder that cannot be made is said as such, not as "exists".
  testsupport::write_file(dir / "file", {1});
  // A folder can't be made below a plain file, whatever rights the test runs with.
  dlg.folder = (dir / "file").string();
  dlg.name_edit->setText("x");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  ASSERT_EQ(messages.boxes().size(), 3u);
  EXPECT_NE(messages.boxes()[2].find("cannot be created"), std::string::npos) << messages.boxes()[2];
  dlg.folder = dir.path().string();
  dlg.name_edit->setText("new");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // OK finds out whether the folder can be made by making it. It has to be removed again, because
  // this dialog just collects the choices.
  EXPECT_FALSE(fs::exists(dir / "new")) << "the test folder is removed again";
}

// The file field only shows what Browse chose: the keyboard starts on
// Browse, the empty field says what to do, and OK without a file says what
// is missing and goes back to Browse.
TEST(MovieOpDialogs, MergeNeedsAFileAndSaysHowToChooseIt) {
  testsupport::RecordingMessages messages;
  CMergaDlg dlg(nullptr);
  EXPECT_EQ(dlg.focusWidget(), dlg.browse);
  EXPECT_TRUE(dlg.path_edit->isReadOnly());
  EXPECT_TRUE(dlg.path_edit->placeholderText().contains(QStringLiteral("Browse"))) << dlg.path_edit->placeholderText().toStdString();
  EXPECT_TRUE(dlg.at_end->isChecked());
  // Moves the focus away from Browse, so the check after OK shows that OK brought it back.
  dlg.path_edit->setFocus();
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  ASSERT_EQ(messages.boxes().size(), 1u) << "OK without a file says nothing";
  EXPECT_NE(messages.boxes()[0].find("Browse..."), std::string::npos) << messages.boxes()[0];
  EXPECT_EQ(dlg.focusWidget(), dlg.browse);
  dlg.at_beginning->click();
  dlg.grid->setChoice(8);
  // Does what Browse does with a chosen file. The read-only field can't be typed into.
  dlg.SetFile("/tmp/x.mvq");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.insert_at, 0);
  EXPECT_EQ(dlg.alignment(), 8);
  // Still the one message from the first OK: with a file set, nothing more is said.
  EXPECT_EQ(messages.boxes().size(), 1u);
}

// With the German file we ship, the movie windows speak German: titles,
// labels, choices and the standard buttons.
TEST(MovieOpDialogs, ShowGermanWithTheShippedGermanFile) {
  testsupport::TempDir dir;
  ASSERT_TRUE(LoadTranslationTable(testsupport::source_dir() / "data" / "german.res", dir / "german.res"));
  struct CloseTable {
    // Closes the table on every way out, a failed ASSERT included, so the tests after this one see
    // English again. Declared before the dialogs, it is destroyed after them.
    ~CloseTable() { CloseTranslationTable(); }
  } close_table;
  vistrel movie;
  movie.capture_rect = movie.canvas_rect = {0, 0, 640, 480};
  // The dialogs are built after the table is loaded, as their texts are set while they are built.
  CCanvasSizeDlg canvas(movie, nullptr);
  CMergaDlg merge(nullptr);
  CScaleDlg scale(&movie, nullptr);
  BuildProgressDlg progress(nullptr);
  EXPECT_EQ(canvas.windowTitle(), "Arbeitsfläche");
  EXPECT_EQ(progress.windowTitle(), "Film wird erstellt");
  EXPECT_EQ(merge.windowTitle(), "Filme zusammenfügen");
  EXPECT_EQ(scale.windowTitle(), "Filmgröße");
  EXPECT_EQ(merge.at_beginning->text(), "Am Anfang");
  EXPECT_EQ(scale.constrain->text(), "Proportionen beibehalten");
  // Collects the texts of the labels and buttons of all four windows, so a word can be looked for
  // without knowing which window shows it.
  std::set<QString> texts;
  for (QDialog* dlg : std::initializer_list<QDialog*>{&canvas, &merge, &scale, &progress}) {
    for (QLabel* label : dlg->findChildren<QLabel*>()) texts.insert(label->text());
    for (QAbstractButton* button : dlg->findChildren<QAbstractButton*>()) texts.insert(button->text());
  }
  for (const char* german :
       {"Aktuelle Breite:", "Anker:", "Filmdatei:", "Ausrichtung:", "Pixel", "&Durchsuchen...", "&Abbrechen"})
    EXPECT_TRUE(texts.count(QString::fromUtf8(german))) << german;
  // A word that was not translated would still be in the set in English.
  for (const char* english : {"Width:", "Movie file:", "pixels", "&Cancel", "Cancel"})
    EXPECT_FALSE(texts.count(QString::fromUtf8(english))) << english;
}

TEST_F(MovieCommands, LoadingScreenIsEditedAndLeft) {
  Open(MakeProject(dir_ / "demo", "demo", 160, 120, 3));
  vistrel* movie = frame_->CurrentMovie();
  const size_t objects = movie->objects.objects().size();
  Run(cmd::kLoadingScreen);
  EXPECT_EQ(View()->GetViewMode(), 1);
  EXPECT_EQ(movie->has_loading_screen, 1);
  EXPECT_GT(movie->objects.objects().size(), objects) << "the loading bar and its text";
  EXPECT_TRUE(View()->IsModified());
  // (The project area adds the maximised project's title after it.)
  EXPECT_TRUE(frame_->windowTitle().startsWith(QString::fromStdString("[Loading screen] - " + AppTitle() + " - ")))
      << frame_->windowTitle().toStdString();
  EXPECT_TRUE(frame_->Toolbar(cmd::kLoadingBar)->isVisible());
  Run(cmd::kLeaveLoadingScreen);
  EXPECT_EQ(View()->GetViewMode(), 0);
  EXPECT_TRUE(frame_->windowTitle().startsWith(QString::fromStdString(AppTitle() + " - [demo"))) << frame_->windowTitle().toStdString();
  EXPECT_FALSE(frame_->Toolbar(cmd::kLoadingBar)->isVisible());
  // A second time the screen is there already.
  const size_t with_screen = movie->objects.objects().size();
  Run(cmd::kLoadingScreen);
  EXPECT_EQ(movie->objects.objects().size(), with_screen);
  Run(cmd::kLeaveLoadingScreen);
}

// The caption of the modal window that `open` shows, closed at once.
static std::string CaptionOfTheWindowOpened(const std::function<void()>& open) {
  // Returned as it is when no modal window appears, so a failed comparison says what went wrong.
  QString caption = QStringLiteral("(nothing opened)");
  QTimer timer;
  timer.setInterval(5);
  // The timer has to run before the window opens, since `open` does not return until it is closed.
  // The caption is read first and the reject is queued, so it runs after this handler has ended.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      timer.stop();
      caption = dialog->windowTitle();
      QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    }
  });
  timer.start();
  open();
  return caption.toStdString();
}

// The main window's title names the program by its title string, as the
// message boxes do, in each of its states; the project area's maximised
// window adds its own name after it: nothing open, a project open, changed
// in its loading screen, back from it and saved, the last one closed.
TEST_F(MovieCommands, TheTitleNamesTheProgramByItsTitleInEveryState) {
  const std::string program = AppTitle();
  const auto title = [&] { return frame_->windowTitle().toStdString(); };
  EXPECT_EQ(title(), program);
  Open(MakeProject(dir_ / "demo", "demo", 160, 120, 3));
  EXPECT_EQ(title(), program + " - [demo]");
  Run(cmd::kLoadingScreen);
  // Adding the loading screen changes the project, hence the star after its name.
  EXPECT_EQ(title(), "[Loading screen] - " + program + " - [demo*]");
  Run(cmd::kLeaveLoadingScreen);
  EXPECT_EQ(title(), program + " - [demo*]");
  Run(cmd::kSave);
  EXPECT_EQ(title(), program + " - [demo]");
  Run(cmd::kLoadingScreen);
  // The saved project already has its loading screen. Entering it now changes nothing, so there is
  // no star.
  EXPECT_EQ(title(), "[Loading screen] - " + program + " - [demo]");
  Run(cmd::kLeaveLoadingScreen);
  // Nothing is unsaved at this point, so the close asks no question.
  Run(cmd::kClose);
  EXPECT_EQ(title(), program);
}

// With the German file we ship, every title and caption that names the
// program names it by its title through the file, the rest of the caption
// in German: the main window in its loading screen, the Options sheet, the
// timeline's action sheet (which has no caption of its own).
TEST_F(MovieCommands, TitlesNamingTheProgramSpeakGermanWithTheShippedGermanFile) {
  // SetUp has already built the frame in English. The titles checked below are set later, when a
  // project opens or the view changes, and so they come out in German.
  ASSERT_TRUE(LoadTranslationTable(testsupport::source_dir() / "data" / "german.res", dir_ / "german.res"));
  struct CloseTable {
    ~CloseTable() { CloseTranslationTable(); }
  } close_table;
  // Read after the table is loaded, so it is the title as the file gives it.
  const std::string program = AppTitle();
  const auto title = [&] { return frame_->windowTitle().toStdString(); };
  Open(MakeProject(dir_ / "demo", "demo", 160, 120, 3));
  EXPECT_EQ(title(), program + " - [demo]");
  Run(cmd::kLoadingScreen);
  EXPECT_EQ(title(), "[Ladebildschirm] - " + program + " - [demo*]");
  Run(cmd::kLeaveLoadingScreen);
  EXPECT_EQ(CaptionOfTheWindowOpened([&] { Run(cmd::kOptions); }), program + "-Optionen");
  EXPECT_EQ(CaptionOfTheWindowOpened([&] { Run(cmd::kInsertAction); }), program);
}

TEST(LanguageCommands, ChoiceIsWrittenForTheNextStart) {
  testsupport::TempDir dir;
  platform::Profile profile(dir / "profile.ini");
  MovieDialogsStandIn dialogs;
  // The second name is split in two because the a after the escape is a hex digit and would be
  // read as part of it. The 255 in the same entry is expected back as -1.
  const LanguageList languages = {{7, 1, "Deutsch", "german.res"}, {12, 255, "Fran\xC3\xA7" "ais", "french.res"}};
  CMainFrame frame(&profile, &dialogs, &languages);
  testsupport::RecordingMessages messages;
  struct Case {
    // The first language command stands for no choice and writes -1 twice; those after it follow
    // the order of the list.
    int id, lang, sub_lang;
  } cases[] = {{cmd::kFirstLanguage + 1, 7, 1}, {cmd::kFirstLanguage + 2, 12, -1}, {cmd::kFirstLanguage, -1, -1}};
  for (const Case& c : cases) {
    frame.OnCommand(c.id);
    // The fallback of 99 is none of the expected values, so a key that was not written fails the
    // check.
    EXPECT_EQ(profile.get_int("config", "lang", 99), c.lang) << c.id;
    EXPECT_EQ(profile.get_int("config", "sub_lang", 99), c.sub_lang) << c.id;
  }
  ASSERT_EQ(messages.boxes().size(), 3u);
  EXPECT_EQ(messages.boxes()[0], "Please reset Orvanto to activate your setting.");
}

namespace {

// The timeline's strip with a time range chosen.
class RangeStrip : public TimeStripCommands {
 public:
  uint32_t GetPlayheadTime() const override { return playhead; }
  void SetPlayheadTime(uint32_t ms) override { playhead = ms; }
  bool HasTimeRange() const override { return ranged; }
  bool GetTimeSelection(uint32_t& a, uint32_t& b) const override {
    // Hands out the two times as they were set, not sorted, so the code that cuts has to put them
    // in order.
    a = first, b = second;
    return ranged;
  }
  // Just the flag goes; the old times stay and must not be used once HasTimeRange says no.
  void ClearTimeSelection() override { ranged = false; }
  bool EventAtPlayhead() const override { return false; }
  void InsertStopFlag() override {}
  void InsertAction() override {}
  void ModifyAction() override {}
  void InsertFrameLabel() override {}
  void RenameFrameLabel() override {}
  void DeleteFlag() override {}
  void RemoveAllFlags() override {}
  void ToggleTimelineHeight() override {}
  uint32_t playhead = 0, first = 0, second = 0;
  bool ranged = true;
};

}  // namespace

TEST_F(MovieCommands, DeleteCutsTheChosenTimeRangeAfterAsking) {
  Open(MakeProject(dir_ / "demo", "demo", 64, 48, 20));
  RangeStrip strip;
  TimeStripCommands* own = g_time_strip;
  g_time_strip = &strip;
  strip.first = 1000, strip.second = 500;  // either order
  testsupport::RecordingMessages messages;
  messages.answer = platform::IDNO;
  // Taken before the first try, to show that a no leaves the movie as it was.
  const std::vector<uint8_t> before = Serialised(*frame_->CurrentMovie());
  Run(cmd::kDelete);
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0], "Are you sure to delete this part of movie?");
  EXPECT_EQ(Serialised(*frame_->CurrentMovie()), before);
  messages.answer = platform::IDYES;
  Run(cmd::kDelete);
  vistrel* movie = frame_->CurrentMovie();
  g_time_strip = own;
  EXPECT_EQ(movie->end_ms - movie->start_ms, 1500u);
  // The frames lie 100 ms apart, so 500 to 1000 takes six of them with both ends counted: 20 - 6 =
  // 14.
  EXPECT_EQ(ConstFrameLock(&movie->frame_lists)->frames.size(), 14u);
  EXPECT_EQ(strip.playhead, 500u);
  EXPECT_FALSE(strip.ranged) << "the range went with the time it covered";
  EXPECT_TRUE(View()->IsModified());
  // A range dragged past the end takes only the movie's own part: the
  // time before the range stays, the play-head at the range's start.
  g_time_strip = &strip;
  // The first cut cleared the flag, so the range is switched on again.
  strip.first = 1000, strip.second = 5000, strip.ranged = true;
  Run(cmd::kDelete);
  movie = frame_->CurrentMovie();
  g_time_strip = own;
  EXPECT_EQ(movie->end_ms - movie->start_ms, 1000u);
  // After the first cut the frames stand at 0 to 400 and at 600 to 1400. Those from 1000 on go,
  // five of them, and nine stay.
  EXPECT_EQ(ConstFrameLock(&movie->frame_lists)->frames.size(), 9u);
  EXPECT_EQ(strip.playhead, 1000u);
  EXPECT_FALSE(strip.ranged);
}

// The narration lasts while its movie plays: where the play-head stops by
// itself (the movie's end, a stop flag) the narration ends too, is added to
// the project as it is at the second Dub, and the next Dub starts another.
TEST_F(MovieCommands, DubEndsWhereTheMovieStopsPlaying) {
  struct Case {
    const char* what;
    std::optional<uint32_t> stop_flag;  // ms from the movie start
    uint32_t stops_at;
  } cases[] = {{"at the movie's end", std::nullopt, 2000}, {"at a stop flag", 1500, 1500}};
  const fs::path file = MakeProject(dir_ / "demo", "demo", 64, 48, 3);
  Open(file);
  HandClock clock;
  NotedSound output;
  View()->SetPreviewClock(&clock);
  View()->SetPreviewSound(&output);
  frame_->SetNarrationCapture([] { return std::make_unique<FakeNarration>(true); });
  vistrel* movie = frame_->CurrentMovie();
  // Kept to show that a narration lying within the movie does not make it longer.
  const uint32_t end = movie->end_ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The movie is the same in both passes, so the flag of an earlier pass has to go. Flags are
    // kept as absolute times, hence the start added below.
    movie->stop_flags.clear();
    if (c.stop_flag) movie->stop_flags.push_back(movie->start_ms + *c.stop_flag);
    const size_t objects = movie->objects.objects().size();
    // The text of Play while nothing runs; it must be back once the movie stops by itself.
    const QString idle_caption = frame_->Commands().Action(cmd::kPlay)->text();
    SetPlayhead(1000);
    Run(cmd::kDub);
    ASSERT_EQ(frame_->narration_running, 1);
    ASSERT_TRUE(View()->IsPlaying());
    // The preview's timer, a tenth of a second at a time.
    for (int step = 0; step < 100 && View()->IsPlaying(); ++step) {
      clock.now += 100;
      View()->PreviewTick();
    }
    EXPECT_FALSE(View()->IsPlaying());
    EXPECT_EQ(g_time_strip->GetPlayheadTime(), c.stops_at);
    // Delivers the events posted while the movie stopped, before the narration is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame_->narration_running, 0) << "the narration runs on after the movie stopped";
    // Counted from this pass's start, as the narration of the pass before is still in the project.
    ASSERT_EQ(movie->objects.objects().size(), objects + 1);
    auto* sound = dynamic_cast<sound_object*>(View()->GetSelectedObject());
    ASSERT_NE(sound, nullptr);
    // The narration lies where playing began, not where it stopped.
    EXPECT_EQ(sound->start_ms, movie->start_ms + 1000);
    EXPECT_EQ(movie->end_ms, end) << "a narration of the played part keeps the movie's length";
    EXPECT_EQ(frame_->Commands().Action(cmd::kPlay)->text(), idle_caption) << "the Play button is up again";
    frame_->UpdateCommands();
    EXPECT_TRUE(frame_->Commands().Action(cmd::kPlay)->isEnabled()) << "Play is offered again";
  }
}
