/*
 * Tests a whole movie, mostly by way of its project file. project_file builds the bytes of a file
 * for a given format version, a test writes them to a temporary folder, and load turns them into a
 * movie whose fields, repaired times and messages are then compared. Saving is tested in the other
 * direction, including that a failed save leaves the earlier file and the sounds it uses alone.
 * Frames and track points sit behind locks, and the pictures of an opened movie are checked on
 * other threads, so tests call wait_frames_checked before they compare what those checks reported.
 * The remaining tests cover cloning, the end time, mouse sounds, recorded input and the sound
 * capture.
 */
#include "movie/vistrel.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "imaging/image_surface.h"
#include "items/sound_object.h"
#include "movie/frame_check.h"
#include "movie_fixtures.h"
#include "platform/app_folder.h"
#include "platform/archive.h"
#include "test_support.h"

using namespace moviefix;
using platform::Archive;

namespace {

// What varies between the generated files. With the defaults the first frame lies at 2000 and the
// start at 1000, so a load has to move that frame, and tests that expect 1000 rely on it.
struct FileSpec {
  uint32_t version = 20;
  std::vector<uint32_t> frame_times = {2000, 2500};
  uint32_t start = 1000, end = 9000;
  std::vector<track_point> points;
  bool cut_after_first_frame = false;
};

// A project file of any version, assembled item by item from the layout.
Bytes project_file(const FileSpec& s) {
  // Each version test below stands for an item that exists in some versions and not in others.
  // Tests that patch bytes at fixed offsets depend on this order and on the string lengths, so a
  // change here means changing their sums too.
  const uint32_t v = s.version;
  Le le;
  le.u32(481569).u32(v).u8(7).u32(1);
  le.i32(0).i32(0).i32(1280).i32(1024);
  le.i32(10).i32(20).i32(650).i32(500);
  le.u32(s.start).u32(s.end);
  le.str("stored name").str("C:\\old\\place");
  if (v > 15) le.f64(1.5);
  if (v > 2) le.str("ann").str("about").u8(0);
  le.str("demo.wav");  // byte n, then n bytes
  if (v >= 5) {
    le.i32(0).i32(0).i32(700).i32(520).u32(0x00FF00).u8(1);
    // Eight different values, 0x11 to 0x88, so that a field read from the wrong place shows up:
    // the fourth must arrive as 0x44 in bar_fill_color and the eighth as 0x88 in alpha.
    for (uint32_t w = 1; w <= 8; ++w) le.u32(w * 0x11);
    le.u8(3);
    if (v > 18) le.u32(25);
  }
  // Mouse track without cursors.
  le.u32(0).u32(static_cast<uint32_t>(s.points.size()));
  for (const auto& p : s.points) {
    le.u8(p.kind).u8(p.cursor).u32(p.time_ms).i16(p.x).i16(p.y);
    // Up to version 2 a track point carries one more byte, which the reader has to step over.
    if (v <= 2) le.u8(0);
  }
  le.u32(1).u32(0);
  if (v > 17) le.str("").str("").str("");
  // Frames.
  const Bytes pic = encoded_picture(4, 4, 1);
  le.u32(static_cast<uint32_t>(s.frame_times.size()));
  for (size_t i = 0; i < s.frame_times.size(); ++i) {
    // A frame with one entry. The 255 for an active frame exists from version 4 on, while the two
    // bytes before the time and the zero-length item after the entry end with version 5.
    le.u8(1);
    if (v >= 4) le.u8(255);
    if (v <= 5) le.u16(0);
    le.u32(s.frame_times[i]);
    le.u8(2).i32(10).i32(20).i32(14).i32(24).u32(static_cast<uint32_t>(pic.size())).raw(pic);
    if (v <= 5) le.u8(0);
    // The frame count already written still announces the full number, so the reader runs out of
    // data while it expects another frame.
    if (s.cut_after_first_frame) return le.b;
  }
  le.u32(0).u32(0);                // objects, images
  // 1250 is deliberately not a multiple of 100: it has to be read as 1200.
  le.u32(2).u32(1250).u32(3000);   // stop flags
  if (v > 6) le.u32(0);            // events
  return le.b;
}

// Neither recorded nor pending frames.
bool no_frames(const vistrel& m) {
  // One lock covers both lists, so the answer describes a single moment.
  ConstFrameLock lists(&m.frame_lists);
  return lists->frames.empty() && lists->pending_frames.empty();
}

// Copies the times out under the lock, so the caller can compare them after it is released.
std::vector<uint32_t> frame_times(const vistrel& m) {
  std::vector<uint32_t> t;
  ConstFrameLock lists(&m.frame_lists);
  for (const auto& f : lists->frames) t.push_back(f->time_ms);
  return t;
}

}  // namespace

TEST(MovieRecord, NewMovieDefaults) {
  // Several of these defaults also serve old files. A version 4 file has no canvas colour, control
  // bar or preload item, and a loaded movie must then show 0xFFFFFF, 2 and 10 as here.
  vistrel m;
  EXPECT_EQ(m.magic, 481569u);
  EXPECT_EQ(m.version, 20u);
  EXPECT_EQ(m.play_speed, 1.0);
  EXPECT_EQ(m.control_bar_kind, 2);
  EXPECT_EQ(m.preload_percent, 10u);
  EXPECT_EQ(m.canvas_color, 0xFFFFFFu);
  EXPECT_EQ(m.swf_smooth_track, 1u);
  EXPECT_EQ(m.loading, loading_screen{});
  EXPECT_EQ(m.loading.bar_back_color, 0xC0C0C0FFu);
  EXPECT_EQ(m.loading.percent, 100u);
  // The temporary lock lives until the end of the whole expression, so it is still held while the
  // list is looked at.
  EXPECT_TRUE(FrameLock(&m.frame_lists)->frames.empty() && m.events.empty() && m.stop_flags.empty() && m.objects.objects().empty());
  EXPECT_EQ(m.sound_file_name(), "");
}

TEST(ProjectFile, EveryVersionReadsIntoTheSameMovie) {
  testsupport::RecordingMessages messages;
  testsupport::TempDir dir;
  // The versions on both sides of each layout change: 2 and 3 for the author, 4 and 5 for the
  // canvas, 5 and 6 for the extra frame items, 6 and 7 for the events, 15 and 16 for the speed, 17
  // and 18 for three more strings, 18 and 19 for the preload percentage.
  for (uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 15u, 16u, 17u, 18u, 19u, 20u}) {
    SCOPED_TRACE(v);
    FileSpec spec;
    spec.version = v;
    const auto path = dir / ("movie" + std::to_string(v) + ".prj");
    testsupport::write_file(path, project_file(spec));
    vistrel m;
    ASSERT_EQ(m.load(path), 1);
    // A loaded movie counts as version 20 whatever the file was, so the save further down writes
    // the newest layout.
    EXPECT_EQ(m.version, 20u);
    EXPECT_EQ(m.reserved_byte, 7);
    EXPECT_EQ(m.flags, 1u);
    EXPECT_EQ(m.capture_rect, (platform::Rect{10, 20, 650, 500}));
    // Name, extension and folder follow from the path that was opened. The strings "stored name"
    // and "C:\old\place" inside the file must not win, or a moved project would be saved to its
    // former place.
    EXPECT_EQ(m.name, "movie" + std::to_string(v));
    EXPECT_EQ(m.extension, ".prj");
    EXPECT_EQ(m.folder, dir.path().string());
    EXPECT_EQ(m.sound_file_name(), "demo.wav");
    EXPECT_EQ(m.play_speed, v > 15 ? 1.5 : 1.0);
    EXPECT_EQ(m.author, v > 2 ? "ann" : "");
    if (v < 5) {
      // Before version 5 the file has no canvas, and the captured area takes its place.
      EXPECT_EQ(m.canvas_rect, m.capture_rect);
      EXPECT_EQ(m.canvas_color, 0xFFFFFFu);
      EXPECT_EQ(m.control_bar_kind, 2);
      EXPECT_EQ(m.has_loading_screen, 0);
    } else {
      EXPECT_EQ(m.canvas_rect, (platform::Rect{0, 0, 700, 520}));
      EXPECT_EQ(m.canvas_color, 0x00FF00u);
      EXPECT_EQ(m.control_bar_kind, 3);
      EXPECT_EQ(m.loading.bar_fill_color, 0x44u);
      EXPECT_EQ(m.loading.bar_border_color, 0x55u);
      EXPECT_EQ(m.loading.percent, 0x77u);
      EXPECT_EQ(m.loading.alpha, 0x88u);
    }
    EXPECT_EQ(m.preload_percent, v > 18 ? 25u : 10u);
    // The first frame was stored at 2000 and is moved to the start at 1000; the second keeps its
    // 2500.
    EXPECT_EQ(frame_times(m), (std::vector<uint32_t>{1000, 2500}));
    EXPECT_EQ(FrameLock(&m.frame_lists)->frames.front()->count, 1);
    EXPECT_EQ(std::vector<uint32_t>(m.stop_flags.begin(), m.stop_flags.end()), (std::vector<uint32_t>{1200, 3000}));

    // Written again, it reads back the same.
    ASSERT_EQ(m.save(), 1);
    vistrel again;
    ASSERT_EQ(again.load(path), 1);
    EXPECT_EQ(frame_times(again), frame_times(m));
    EXPECT_EQ(again.canvas_rect, m.canvas_rect);
    EXPECT_EQ(again.loading, m.loading);
    EXPECT_EQ(again.play_speed, m.play_speed);
    EXPECT_EQ(again.preload_percent, m.preload_percent);
    // Comparing the serialized bytes of both movies also catches differences in written fields
    // that are not named above.
    Archive a = Archive::writer(), b = Archive::writer();
    m.serialize(a);
    again.serialize(b);
    EXPECT_EQ(a.written(), b.written());
  }
  EXPECT_TRUE(messages.boxes().empty());
}

TEST(ProjectFile, HeaderBytesOfAWrittenMovie) {
  vistrel m;
  m.reserved_byte = 9;
  m.flags = 1;
  m.screen_rect = {0, 0, 800, 600};
  m.capture_rect = {1, 2, 3, 4};
  // Both times are cut down to whole hundreds when written: 1234 becomes 1200 and 5678 becomes
  // 5600.
  m.start_ms = 1234;
  m.end_ms = 5678;
  m.name = "abc";
  m.folder = "/x";
  m.play_speed = 2.0;
  m.author = "me";
  m.pointer_theme = 0;
  m.set_sound_file("abc.wav");
  m.canvas_rect = {0, 0, 5, 6};
  m.canvas_color = 0x123456;
  m.control_bar_kind = 1;
  m.preload_percent = 33;
  Archive ar = Archive::writer();
  ASSERT_EQ(m.serialize(ar), 1);
  Le golden;
  // The magic number 481569 is 0x00075921, stored lowest byte first, and is followed by version 20
  // as 0x14.
  golden.raw({0x21, 0x59, 0x07, 0x00, 0x14, 0x00, 0x00, 0x00}).u8(9).u32(1);
  golden.i32(0).i32(0).i32(800).i32(600).i32(1).i32(2).i32(3).i32(4).u32(1200).u32(5600);
  // The eight raw bytes are 2.0 as a double, lowest byte first.
  golden.str("abc").str("/x").raw({0, 0, 0, 0, 0, 0, 0, 0x40}).str("me").str("").u8(0).str("abc.wav");
  // The zero after the colour says that there is no loading screen. Its eight values are then left
  // out, and the control bar byte and the preload percentage follow directly.
  golden.i32(0).i32(0).i32(5).i32(6).u32(0x123456).u8(0).u8(1).u32(33);
  golden.u32(1);  // the track's cursor count: the arrow of a new track
  const Bytes& out = ar.written();
  ASSERT_GE(out.size(), golden.b.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(golden.b.size())), golden.b);
  // The end of a movie without frames, objects, stops or events.
  EXPECT_EQ(Bytes(out.end() - 20, out.end()), Bytes(20, 0));
}

TEST(ProjectFile, TimeFixUps) {
  testsupport::TempDir dir;
  // In the first case 500, 500, 300 must become 100, 600, 700. The second frame ends at 600
  // because it is pushed past the first one's stored 500, and the first is moved to the start at
  // 100 after that. A start taken from the track can overtake later frames, so 3000 pushes 2500
  // and 2600 on to 3100 and 3200. An end before the start becomes the last frame plus 1000, 9000
  // giving 10000, or without frames the start plus 1000.
  struct Case {
    const char* name;
    FileSpec spec;
    std::vector<uint32_t> frames;
    uint32_t start, end;
  } cases[] = {
      {"times not increasing", [] { FileSpec s; s.frame_times = {500, 500, 300}; s.start = 100; return s; }(),
       {100, 600, 700}, 100, 9000},
      {"end before start", [] { FileSpec s; s.frame_times = {2000, 9000}; s.end = 0; return s; }(), {1000, 9000}, 1000,
       10000},
      {"end before start, no frames", [] { FileSpec s; s.frame_times = {}; s.end = 0; return s; }(), {}, 1000, 2000},
      {"first track point is the start",
       [] { FileSpec s; s.points = {{0, 0, 0, 0, 1500}}; return s; }(), {1500, 2500}, 1500, 9000},
      {"a start from the track after later frames keeps the times increasing",
       [] { FileSpec s; s.points = {{0, 0, 0, 0, 3000}}; s.frame_times = {2000, 2500, 2600}; return s; }(),
       {3000, 3100, 3200}, 3000, 9000},
      {"times rounded down", [] { FileSpec s; s.start = 1099; s.frame_times = {1000, 2550}; return s; }(),
       {1000, 2500}, 1000, 9000},
      // Times moved forward stop at the clock's last millisecond instead of
      // wrapping round to its start.
      {"times at the clock's end",
       [] {
         // The second time is cut down to 4294967200. A hundred more would be 4294967300, which
         // does not fit in 32 bits, so the third stays at 4294967295. Wrapped round it would be 4,
         // far before the frame ahead of it.
         FileSpec s;
         s.frame_times = {1000, 0xFFFFFFFF, 0xFFFFFFFF};
         s.points = {{0, 0, 0, 0, 1000}, {0, 0, 0, 0, 0xFFFFFFFF}, {0, 0, 0, 0, 0xFFFFFFFF}};
         return s;
       }(),
       {1000, 4294967200u, 0xFFFFFFFF}, 1000, 9000},
      {"end before start at the clock's end",
       [] { FileSpec s; s.start = 0xFFFFFFFF; s.frame_times = {1000}; s.end = 0; return s; }(), {4294967200u},
       4294967200u, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    const auto path = dir / "t.mvq";
    testsupport::write_file(path, project_file(c.spec));
    vistrel m;
    ASSERT_EQ(m.load(path), 1) << c.name;
    EXPECT_EQ(frame_times(m), c.frames) << c.name;
    EXPECT_EQ(m.start_ms, c.start) << c.name;
    EXPECT_EQ(m.end_ms, c.end) << c.name;
    // The lock is held through the comparison. Equal neighbours pass as sorted, which leaves room
    // for points that both stopped at the clock's end.
    TrackLock track(&m.track.record);
    const auto& points = track->points;
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const track_point& a, const track_point& b) { return a.time_ms < b.time_ms; }))
        << c.name;
  }
}

TEST(ProjectFile, DamagedFilesLoadWhatTheyCan) {
  testsupport::TempDir dir;
  const auto path = dir / "cut.mvq";
  {
    // Cut in the middle of the frames: the frames so far and string 178.
    testsupport::RecordingMessages messages;
    FileSpec s;
    // The file announces three frames and holds one.
    s.frame_times = {2000, 3000, 4000};
    s.cut_after_first_frame = true;
    testsupport::write_file(path, project_file(s));
    vistrel m;
    // A cut among the frames still counts as a successful load; the message alone tells of the
    // loss.
    EXPECT_EQ(m.load(path), 1);
    EXPECT_EQ(FrameLock(&m.frame_lists)->frames.size(), 1u);
    EXPECT_EQ(m.version, 20u);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0], "There are some errors in the file. Part of the data might be lost.");
    // The saved file announces just the frame that survived, so it loads in full the second time.
    ASSERT_EQ(m.save(), 1);  // written again as a version-20 file
    vistrel again;
    EXPECT_EQ(again.load(path), 1);
    EXPECT_EQ(FrameLock(&again.frame_lists)->frames.size(), 1u);
  }
  {
    // Cut in the header: nothing usable, a message, result 0.
    testsupport::RecordingMessages messages;
    Bytes b = project_file(FileSpec{});
    // 40 bytes end inside the second rectangle: 13 bytes come before the rectangles, the first
    // takes 16 up to byte 29, and the second would end at 45.
    b.resize(40);
    testsupport::write_file(path, b);
    vistrel m;
    EXPECT_EQ(m.load(path), 0);
    EXPECT_EQ(messages.boxes().size(), 1u);
  }
  {
    // Not a project: refused without a message.
    testsupport::RecordingMessages messages;
    // The fourth byte is 1 instead of 0, so the magic number no longer matches although the first
    // three bytes do.
    testsupport::write_file(path, {0x21, 0x59, 0x07, 0x01, 0, 0, 0, 0});
    vistrel m;
    EXPECT_EQ(m.load(path), 0);
    EXPECT_TRUE(messages.boxes().empty());
  }
  {
    // A missing file: the system's text.
    testsupport::RecordingMessages messages;
    vistrel m;
    EXPECT_EQ(m.load(dir / "missing.mvq"), 0);
    ASSERT_EQ(messages.boxes().size(), 1u);
  }
  {
    // A frame record the slots cannot hold stops the load with 0.
    testsupport::RecordingMessages messages;
    Bytes b = project_file(FileSpec{});
    FileSpec none;
    none.frame_times = {};
    // Counted back from the end of a file without frames: 4 bytes for the event count, 12 for the
    // stop flags with their count, 8 for the object and image counts, and 4 for the frame count
    // itself. What comes before the frames is the same in both files, so the offset fits b too.
    const size_t frames_at = project_file(none).size() - 4 - 12 - 8 - 4;  // the frame count
    // The four bytes of the frame count are skipped. A frame holds at most seven entries, so 9 is
    // refused.
    b[frames_at + 4] = 9;  // first frame's count
    testsupport::write_file(path, b);
    vistrel m;
    // Unlike a cut file, which keeps the frames read so far and gives 1, a count that cannot be
    // held makes the load fail.
    EXPECT_EQ(m.load(path), 0);
    const auto logs = messages.logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "vistrel::serialize ERROR[2]"), logs.end());
  }
}

TEST(ProjectFile, SavingNeverDestroysThePreviousFile) {
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  vistrel m;
  m.name = "keep";
  m.folder = dir.path().string();
  // A default frame has no entries and can be saved. Raising its count to 8 below is enough to
  // make the same movie one that save refuses.
  FrameLock(&m.frame_lists)->frames.push_back(std::make_unique<rect_item>());
  ASSERT_EQ(m.save(), 1);
  const Bytes good = testsupport::read_file(dir / "keep.mvq");

  // A frame the file cannot hold: refused, the old file stays, still unsaved,
  // and the sound file an edit replaced stays too: the old project plays it.
  m.unsaved_recording = 1;
  testsupport::write_file(dir / "replaced.wav", {1, 2, 3});
  // Paths in this list are deleted by a save that succeeds. The list has to keep its entry through
  // a failure, so that a later save can still do the deletion.
  m.objects.files_to_delete_on_save().push_back((dir / "replaced.wav").string());
  FrameLock(&m.frame_lists)->frames.front()->count = 8;
  EXPECT_EQ(m.save(), 0);
  EXPECT_EQ(testsupport::read_file(dir / "keep.mvq"), good);
  EXPECT_EQ(m.unsaved_recording, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "replaced.wav"));
  EXPECT_EQ(m.objects.files_to_delete_on_save().size(), 1u);
  // The two files are keep.mvq and replaced.wav; a third would be left over from the refused save.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);  // no temporary file left behind

  // A folder that does not exist: reported, still unsaved.
  FrameLock(&m.frame_lists)->frames.front()->count = 0;
  m.folder = (dir / "no" / "such").string();
  EXPECT_EQ(m.save(), 0);
  EXPECT_FALSE(messages.boxes().empty());
  EXPECT_EQ(m.unsaved_recording, 1);

  // A good save clears the mark.
  m.folder = dir.path().string();
  // The new extension sends the save to keep.zqe, beside the earlier keep.mvq.
  m.extension = ".zqe";
  EXPECT_EQ(m.save(), 1);
  EXPECT_EQ(m.unsaved_recording, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "keep.zqe"));
  // Only a save that was written lets the replaced sound file go.
  EXPECT_FALSE(std::filesystem::exists(dir / "replaced.wav"));
  EXPECT_TRUE(m.objects.files_to_delete_on_save().empty());
}

// A failed save names the file with the system's reason, whether the file
// could not be made or the disk took no more of it.
TEST(ProjectFile, AFailedSaveNamesTheFile) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::string folder;
    // Applied as the process's limit on file size. A write beyond 16 bytes then fails in the same
    // way on any machine, without a disk that is really full.
    rlim_t file_size_limit;  // RLIM_INFINITY: no limit
    const char* reason;
  } cases[] = {
      {"no such folder", (dir / "no" / "such").string(), RLIM_INFINITY, "No such file or directory"},
      // The file may grow to a few bytes: the disk is full as it is written.
      {"full disk", dir.path().string(), 16, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RecordingMessages messages;
    vistrel m;
    m.name = "lesson one";
    m.folder = c.folder;
    FrameLock(&m.frame_lists)->frames.push_back(std::make_unique<rect_item>());
    // A sound file an edit replaced: the project on disk still plays it, so
    // a save that was not written must not delete it, even when the whole
    // movie went out before the disk refused it.
    std::filesystem::create_directories(dir / "sounds");
    testsupport::write_file(dir / "sounds" / "replaced.wav", {1, 2, 3});
    m.objects.files_to_delete_on_save().push_back((dir / "sounds" / "replaced.wav").string());
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that save can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
    // again.
    limited.rlim_cur = c.file_size_limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    // The result is kept and checked later, so that the limit and the signal handler are put back
    // before an assertion can leave the test, and before anything else writes a file.
    const int saved = m.save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(saved, 0);
    ASSERT_EQ(messages.boxes().size(), 1u);
    const std::string box = messages.boxes()[0];
    EXPECT_NE(box.find("\"" + (std::filesystem::path(c.folder) / "lesson one.mvq").string() + "\""), std::string::npos)
        << box;
    EXPECT_NE(box.find(c.reason), std::string::npos) << box;
    // A partly written file must not be left under the project's name either.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.folder) / "lesson one.mvq"));
    EXPECT_TRUE(std::filesystem::exists(dir / "sounds" / "replaced.wav"));
  }
}

TEST(ProjectFile, PreviewReadsTheFirstFrame) {
  Archive w = Archive::writer();
  Bytes file = project_file(FileSpec{});
  Archive r = Archive::reader(file);
  vistrel m;
  auto f = m.read_preview(r);
  ASSERT_TRUE(f);
  // The preview gives the frame as stored: 2000 stays, where a full load would move the first
  // frame to the start at 1000.
  EXPECT_EQ(f->time_ms, 2000u);
  EXPECT_EQ(f->count, 1);
  // An archive opened for writing has nothing to read, and the answer is null.
  EXPECT_FALSE(m.read_preview(w));
  Bytes bad = file;
  bad[0] = 0;
  Archive rb = Archive::reader(bad);
  EXPECT_FALSE(m.read_preview(rb));
  FileSpec none;
  // Without a frame there is nothing to show, so null is also the answer for a sound but empty
  // project.
  none.frame_times = {};
  Bytes empty = project_file(none);
  Archive re = Archive::reader(empty);
  EXPECT_FALSE(m.read_preview(re));
  // 60 bytes end inside the stored name, which covers bytes 53 to 64 with its length byte. The cut
  // must give null and not let an exception out.
  Bytes cut(file.begin(), file.begin() + 60);
  Archive rc = Archive::reader(cut);
  EXPECT_FALSE(m.read_preview(rc));
}

TEST(MovieRecord, CloneSharesNothingAndKeepsDefaultsOfUncopiedFields) {
  auto m = std::make_unique<vistrel>();
  // Fields are set to values other than their defaults, so that the checks on the copy can tell a
  // copied field from one left at its default.
  m->flags = 1;
  m->pointer_theme = 3;
  m->pointer_theme_bitmap = make_bitmap(2, 2, 32);
  m->unsaved_recording = 1;
  m->swf_compress = 1;
  m->name = "n";
  m->start_ms = 100;
  m->loading.percent = 50;
  m->set_sound_file("n.wav");
  const Bytes pic = encoded_picture(2, 2, 1);
  auto f = std::make_unique<rect_item>();
  f->count = 1;
  f->set_image(0, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
  FrameLock(&m->frame_lists)->frames.push_back(std::move(f));
  m->stop_flags = {500};
  auto e = std::make_unique<event_object>();
  e->name = "label";
  m->events.push_back(std::move(e));
  m->track.add_point(make_cursor(1, 1, 0, 0, {0xFF000000}, false), 1, 1, 1, 300);
  auto c = m->clone();
  // The original goes before the copy is looked at, so frames, events or track points shared
  // between them would now be gone.
  m.reset();
  ASSERT_TRUE(c);
  // The flags, the pointer picture, the unsaved mark and swf_compress start afresh in the copy.
  // The pointer theme's number is copied even though its picture is not.
  EXPECT_EQ(c->flags, 0u);
  EXPECT_FALSE(c->pointer_theme_bitmap);
  EXPECT_EQ(c->pointer_theme, 3);
  EXPECT_EQ(c->unsaved_recording, 0);
  EXPECT_EQ(c->swf_compress, 0u);
  EXPECT_EQ(c->name, "n");
  EXPECT_EQ(c->loading.percent, 50u);
  EXPECT_EQ(c->sound_file_name(), "n.wav");
  ASSERT_EQ(FrameLock(&c->frame_lists)->frames.size(), 1u);
  // check_bug goes through the picture, so it shows that the copied block is whole and not merely
  // present.
  EXPECT_TRUE(FrameLock(&c->frame_lists)->frames.front()->check_bug());
  EXPECT_EQ(c->events.front()->name, "label");
  EXPECT_EQ(TrackLock(&c->track.record)->points.size(), 1u);
  Archive ar = Archive::writer();
  EXPECT_EQ(c->serialize(ar), 1);
}

TEST(MovieRecord, EndTimeEmptyingAndMouseSounds) {
  // Each case adds something to a movie that starts at 1000, and update_end_time has to find the
  // end from it. The result is cut down to whole hundreds, 12345 giving 12300.
  struct Case {
    const char* name;
    std::function<void(vistrel&)> add;
    uint32_t end;
  } cases[] = {
      {"start only", [](vistrel&) {}, 1000},
      {"a frame", [](vistrel& m) { auto f = std::make_unique<rect_item>(); f->time_ms = 12345; FrameLock(&m.frame_lists)->frames.push_back(std::move(f)); }, 12300},
      {"a track point", [](vistrel& m) { TrackLock(&m.track.record)->points.push_back({0, 0, 0, 0, 12345}); }, 12300},
      {"a stop flag", [](vistrel& m) { m.stop_flags.push_back(12345); }, 12300},
      {"an object end", [](vistrel& m) { m.objects.append_object(ObjectPtr(new sound_object(2000, 12345))); }, 12300},
      // A time more than an hour past everything before it comes from a
      // damaged file: the end stays with what the movie holds.
      {"a damaged frame time",
       [](vistrel& m) {
         // The frame at 12345 is kept as the end, while the second one, at the clock's last
         // millisecond, is passed over.
         for (uint32_t t : {12345u, 0xFFFFFFFFu}) {
           auto f = std::make_unique<rect_item>();
           f->time_ms = t;
           FrameLock(&m.frame_lists)->frames.push_back(std::move(f));
         }
       },
       12300},
      {"an object end hours past the rest",
       [](vistrel& m) {
         // The object ends three hours after the stop flag at 12345, so its end does not count and
         // the flag decides.
         m.stop_flags.push_back(12345);
         m.objects.append_object(ObjectPtr(new sound_object(2000, 12345 + 3 * 3600000)));
       },
       12300},
      {"a track point and a stop flag far past it",
       [](vistrel& m) {
         TrackLock(&m.track.record)->points.push_back({0, 0, 0, 0, 12345});
         m.stop_flags.push_back(0xFFFFFF00);
       },
       12300},
      {"times an hour apart at most",
       [](vistrel& m) {
         // The flag at 3601000 is exactly an hour after the start, and the object's end at 7201000
         // exactly an hour after the flag. Both count, although the end is two hours from the
         // start: the distance is measured from step to step.
         m.stop_flags.push_back(1000 + 3600000);
         m.objects.append_object(ObjectPtr(new sound_object(1000 + 3600000, 1000 + 2 * 3600000)));
       },
       1000 + 2 * 3600000},
  };
  for (const auto& c : cases) {
    vistrel m;
    m.start_ms = 1000;
    c.add(m);
    EXPECT_TRUE(m.update_end_time());
    EXPECT_EQ(m.end_ms, c.end) << c.name;
  }

  testsupport::RecordingMessages messages;
  vistrel m;
  m.name = "keep";
  m.start_ms = 100;
  m.track.click_sound = "click.wav";
  // Two clicks with a key press between them. One sound object is expected for the whole track,
  // and it begins at 500 with the first click.
  TrackLock(&m.track.record)->points = {{0, 0, 0, TRACK_CLICK, 500}, {0, 0, 0, TRACK_KEY, 600}, {0, 0, 0, TRACK_DOUBLE_CLICK, 700}};
  m.make_mouse_sounds();
  m.make_mouse_sounds();  // made again, not added twice
  ASSERT_EQ(m.objects.objects().size(), 1u);
  // The cast is valid because the one object in the list is the sound just made.
  auto* s = static_cast<sound_object*>(m.objects.objects().front().get());
  EXPECT_EQ(s->wav_name, "click.wav");
  EXPECT_EQ(s->start_ms, 500u);
  EXPECT_EQ(s->generated, 1);

  {
    // The inner scope releases the lock before remove_all goes to the same lists.
    FrameLock lists(&m.frame_lists);
    lists->frames.push_back(std::make_unique<rect_item>());
    lists->pending_frames.push_back(std::make_unique<rect_item>());
  }
  m.stop_flags = {1};
  m.events.push_back(std::make_unique<event_object>());
  // Empties what the movie holds but leaves its name and the mouse track, hence the three points
  // still found below. rect_list_remove_all further down clears the frames and the track points.
  m.remove_all();
  EXPECT_TRUE(no_frames(m) && m.stop_flags.empty() && m.events.empty() && m.objects.objects().empty());
  EXPECT_EQ(m.name, "keep");
  EXPECT_EQ(TrackLock(&m.track.record)->points.size(), 3u);

  {
    FrameLock lists(&m.frame_lists);
    lists->pending_frames.push_back(std::make_unique<rect_item>());
    lists->frames.push_back(std::make_unique<rect_item>());
  }
  m.rect_list_remove_all();
  EXPECT_TRUE(no_frames(m) && TrackLock(&m.track.record)->points.empty());
  EXPECT_EQ(messages.logs().back(), "rect_list_remove_all ERROR[0]");
}

TEST(MovieRecord, RecordedInputGoesToTheTrackOnTheRecordingClock) {
  // The movie is shared beyond this test, so its frames, track and pause are reset at the start
  // and again at the end.
  vistrel& m = recording_movie();
  m.rect_list_remove_all();
  m.paused_ms = 300;
  const CursorHandle c = make_cursor(1, 1, 0, 0, {0xFF00FF00}, false);
  m.record_input_event(c, 5, 6, 0, 1000);  // no kind: only remembered
  // The pause is taken off the clock: 1500 less 300 puts the point at 1200. The event at 1000 adds
  // no point.
  m.record_input_event(c, 5, 6, TRACK_RAW_BUTTON, 1500);
  EXPECT_TRUE(same_cursor(m.track.current(), c));
  ASSERT_EQ(TrackLock(&m.track.record)->points.size(), 1u);
  EXPECT_EQ(TrackLock(&m.track.record)->points.front().time_ms, 1200u);
  m.rect_list_remove_all();
  m.paused_ms = 0;
}

TEST(ProjectFile, HostileFieldsAreTamed) {
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  // Builds a fresh version 20 file, lets the caller damage it and loads it. A bad field must not
  // stop the load, so the result is expected to be 1 for each patch.
  auto with = [&](auto&& patch) {
    Bytes b = project_file(FileSpec{});
    patch(b);
    const auto path = dir / "h.mvq";
    testsupport::write_file(path, b);
    auto m = std::make_unique<vistrel>();
    EXPECT_EQ(m->load(path), 1);
    return m;
  };
  // Offsets in the version-20 fixture.
  const size_t speed_at = 4 + 4 + 1 + 4 + 16 + 16 + 8 + 12 + 13;
  // Past the speed come "ann" in 4 bytes, "about" in 6 and the theme byte, so this is 97, the
  // length byte of the sound name.
  const size_t sound_at = speed_at + 8 + 4 + 6 + 1;
  auto m = with([&](Bytes& b) {
    const double nan = std::nan("");
    std::memcpy(&b[speed_at], &nan, 8);
  });
  EXPECT_EQ(m->play_speed, 1.0);
  m = with([&](Bytes& b) {
    // Eight characters, as many as "demo.wav", so the length byte stays valid and the text starts
    // one byte after it. A name that leads out of the project's folder must be dropped.
    const Bytes evil = {'.', '.', '/', 'x', '.', 'w', 'a', 'v'};
    std::copy(evil.begin(), evil.end(), b.begin() + static_cast<long>(sound_at) + 1);
  });
  EXPECT_EQ(m->sound_file_name(), "");
  // A name longer than the field: consumed whole, the rest still in step.
  Bytes b = project_file(FileSpec{});
  const std::string long_name(100, 'a');
  // Takes out nine bytes, the length and the eight characters, before the longer string goes in at
  // the same place.
  b.erase(b.begin() + static_cast<long>(sound_at), b.begin() + static_cast<long>(sound_at) + 9);
  Le n;
  n.str(long_name);
  b.insert(b.begin() + static_cast<long>(sound_at), n.b.begin(), n.b.end());
  testsupport::write_file(dir / "long.mvq", b);
  vistrel l;
  ASSERT_EQ(l.load(dir / "long.mvq"), 1);
  // 63 characters are kept of the 100. The frames and the preload percentage come later in the
  // file, so their right values show that the other 37 were read past.
  EXPECT_EQ(l.sound_file_name(), std::string(63, 'a'));
  EXPECT_EQ(FrameLock(&l.frame_lists)->frames.size(), 2u);
  EXPECT_EQ(l.preload_percent, 25u);
}

TEST(ProjectFile, PointerThemeFromTheProgramFolder) {
  testsupport::TempDir dir;
  // The program folder is global to the process, so the earlier value is kept and put back at the
  // end.
  const auto previous = platform::GetAppFolder();
  platform::set_app_folder(dir.path());
  std::filesystem::create_directories(dir / "images");
  // A 2 x 1 uncompressed 32-bit TGA: one opaque red pixel, one half-transparent white.
  Le tga;
  // The header gives image type 2, which is uncompressed true colour, a size of 2 by 1, 32 bits a
  // pixel and 8 bits of alpha. Pixels are stored blue, green, red, alpha, so 0, 0, 255, 255 is the
  // red one.
  tga.u8(0).u8(0).u8(2).u16(0).u16(0).u8(0).u16(0).u16(0).u16(2).u16(1).u8(32).u8(8);
  tga.raw({0, 0, 255, 255, 255, 255, 255, 128});
  testsupport::write_file(dir / "images" / "cur1_0.tga", tga.b);

  FileSpec spec;
  Bytes file = project_file(spec);
  // The theme byte lies at 96, just before the sound name.
  const size_t theme_at = 4 + 4 + 1 + 4 + 16 + 16 + 8 + 12 + 13 + 8 + 4 + 6;
  file[theme_at] = 1;
  testsupport::write_file(dir / "themed.mvq", file);
  vistrel m;
  ASSERT_EQ(m.load(dir / "themed.mvq"), 1);
  EXPECT_EQ(m.pointer_theme, 1);
  ASSERT_TRUE(m.pointer_theme_bitmap);
  EXPECT_EQ(m.pointer_theme_bitmap->width, 2);
  // The caller owns the returned surface and has to free it; the bitmap stays with the movie.
  ImageSurface* s = m.load_cursor_theme();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bits, 32);
  EXPECT_EQ(s->red_mask, 0xFF00u);  // the SWF form
  surface_free(s);

  // A theme without a picture does not fail the load. The number falls back to 0, so the movie
  // does not go on naming a theme it cannot draw, and the direct call below does the same.
  file[theme_at] = 2;  // no such picture
  testsupport::write_file(dir / "missing.mvq", file);
  vistrel n;
  ASSERT_EQ(n.load(dir / "missing.mvq"), 1);
  EXPECT_EQ(n.pointer_theme, 0);
  EXPECT_FALSE(n.pointer_theme_bitmap);
  n.pointer_theme = 2;
  EXPECT_EQ(n.load_cursor_theme(), nullptr);
  EXPECT_EQ(n.pointer_theme, 0);
  platform::set_app_folder(previous);
}

namespace {
// Has the five calls that the holder passes on. start and save return how often they were called,
// so a result of 1 shows that the call arrived here once.
struct FakeCapture {
  int started = 0, saved = 0;
  int start(int, uint16_t, uint32_t, uint16_t) { return ++started; }
  void stop() {}
  int save(const std::filesystem::path&) { return ++saved; }
  bool pause() { return true; }
  bool resume() { return true; }
};
}  // namespace

TEST(MovieRecord, TheRecorderAttachesItsSoundCapture) {
  vistrel m;
  EXPECT_FALSE(m.audio);
  auto holder = std::make_unique<audio_capture_holder<FakeCapture>>();
  // Taken before the holder is moved. Moving the unique_ptr hands over the same object, so the
  // pointer stays good as long as m.audio holds it.
  auto* fake = &holder->capture;
  m.audio = std::move(holder);
  EXPECT_EQ(m.audio->start(1, 1, 22050, 16), 1);
  EXPECT_EQ(m.audio->save("x.wav"), 1);
  EXPECT_EQ(fake->started, 1);
}

// Opening checks the pictures after the read, on other threads: the frames
// found damaged, the messages and their order are those of checking each
// frame as it is read.
TEST(ProjectFile, DamagedPicturesAreReportedAsWhenCheckedOneByOne) {
  testsupport::TempDir dir;
  const Bytes good = encoded_picture(40, 30, 1), other = encoded_picture(40, 30, 2, kMethodZlib9);
  Bytes corrupt = good;  // the data does not expand
  // The first 28 and the last four bytes are spared, so the picture fails when its data is
  // expanded.
  for (size_t i = 28; i + 4 < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  Bytes lying = good;  // expands to less than the header says
  // The height is at byte 12. The data holds 30 rows, so the header promises one too many.
  const uint16_t height = 31;
  std::memcpy(&lying[12], &height, 2);
  const Bytes stub = {1, 2, 3};  // no usable record
  // per frame its two pictures
  const std::vector<std::pair<Bytes, Bytes>> frames = {
      {good, other}, {good, corrupt}, {good, other}, {stub, good},  {good, good},
      {lying, good}, {other, other},  {corrupt, stub}, {good, good}, {good, lying},
  };
  vistrel written;
  written.name = "damaged";
  written.folder = dir.path().string();
  written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, 100, 100};
  written.start_ms = 1000;
  written.end_ms = 9000;
  // The expected messages are gathered by checking the frames one at a time, in file order, before
  // anything is saved or loaded.
  std::vector<std::string> expected_boxes;
  std::vector<int> expected_counts;
  for (size_t i = 0; i < frames.size(); ++i) {
    auto f = std::make_unique<rect_item>();
    f->time_ms = 1000 + 100 * static_cast<uint32_t>(i);
    f->count = 2;
    const Bytes* pics[2] = {&frames[i].first, &frames[i].second};
    for (int e = 0; e < 2; ++e) {
      f->rects[e] = {0, 0, 40, 30};
      void* block = std::malloc(pics[e]->size());
      std::memcpy(block, pics[e]->data(), pics[e]->size());
      f->set_image(e, block, static_cast<uint32_t>(pics[e]->size()));
    }
    {
      // what checking this frame on its own shows
      testsupport::RecordingMessages one;
      // The check empties a damaged frame, so it runs on a copy. The original has to reach the
      // file with its bad pictures.
      auto copy = f->clone();
      copy->check_bug();
      for (const auto& b : one.boxes()) expected_boxes.push_back(b);
      expected_counts.push_back(copy->count);
    }
    FrameLock(&written.frame_lists)->frames.push_back(std::move(f));
  }
  ASSERT_EQ(written.save(), 1);
  // Frames 1, 5, 7 and 9 give two messages each and frame 3, whose picture is too short to decode,
  // gives one. Frame 7 has two bad pictures and still adds two messages, so its check ends at the
  // first.
  ASSERT_EQ(expected_boxes.size(), 9u) << "five damaged frames, four with the decoder's message too";

  testsupport::RecordingMessages messages;
  vistrel m;
  ASSERT_EQ(m.load(written.project_path()), 1);
  {
    // whoever takes the frames next finds the damaged ones emptied
    ConstFrameLock lists(&m.frame_lists);
    std::vector<int> counts;
    for (const auto& f : lists->frames) counts.push_back(f->count);
    EXPECT_EQ(counts, expected_counts);
  }
  // The messages come from checks that may still be running, so the comparison has to wait for
  // them.
  m.wait_frames_checked();
  EXPECT_EQ(messages.boxes(), expected_boxes);
}

// A recorded picture read back from a saved project, decoded as the editor
// paints it and encoded again as the movie commands do, is stored and read
// back sound and unchanged, for each form the codec holds and for flat
// pictures that compress as far as the codec goes.
TEST(ProjectFile, ARecordedPictureDecodedAndEncodedAgainStaysSound) {
  struct Form {
    const char* name;
    int width, height, bits, entries;
    uint32_t r, g, b;
    int method;
    bool flat;
  };
  // The 4K case holds 3840 x 2160 x 4 bytes, about 33 million. The widths of 333, 101 and 17 give
  // rows whose pixel bytes do not end on a multiple of four.
  const Form forms[] = {
      {"bgrx lzo", 600, 400, 32, 0, 0xFF0000, 0xFF00, 0xFF, kMethodLzo, false},
      {"bgrx lzo flat", 1280, 1024, 32, 0, 0xFF0000, 0xFF00, 0xFF, kMethodLzo, true},
      // a whole 4K screen: more raw bytes than a 16 MiB bound allows
      {"4k screen", 3840, 2160, 32, 0, 0xFF0000, 0xFF00, 0xFF, kMethodLzo, true},
      {"bgr odd width", 333, 77, 24, 0, 0xFF0000, 0xFF00, 0xFF, kMethodLzo, false},
      {"565 zlib", 101, 50, 16, 0, 0xF800, 0x07E0, 0x001F, kMethodZlib9, false},
      {"palette flat zlib", 1920, 1080, 8, 256, 0, 0, 0, kMethodZlib9, true},
      {"alpha palette", 17, 9, 8, 16, 1, 2, 3, kMethodZlib9, false},
  };
  testsupport::RecordingMessages messages;
  testsupport::TempDir dir;
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    Owned<ImageSurface> original(surface_alloc(f.width, f.height, f.bits, f.entries, f.r, f.g, f.b));
    ASSERT_TRUE(original);
    // i * 13 repeats after 256 bytes, and i / 977 shifts the pattern by one every 977 bytes, so
    // that the rows are not all alike. The cast keeps the low eight bits.
    for (size_t i = 0; i < original->raw_size(); ++i) original->data()[i] = f.flat ? 0x5A : uint8_t(i * 13 + i / 977);
    const auto raw_of = [](const ImageSurface& s) { return Bytes(s.data(), s.data() + s.raw_size()); };

    vistrel written;
    written.init();
    written.name = "again";
    written.folder = dir.path().string();
    written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, f.width, f.height};
    written.start_ms = 1000;
    written.end_ms = 3000;
    auto frame = std::make_unique<rect_item>();
    frame->time_ms = 1000;
    frame->rects[0] = {0, 0, f.width, f.height};
    frame->count = 1;
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(original.get(), &length, f.method);
    ASSERT_TRUE(e);
    // The frame takes over the encoded block, so it is not freed here.
    frame->set_image(0, e, length);
    FrameLock(&written.frame_lists)->frames.push_back(std::move(frame));
    ASSERT_EQ(written.save(), 1);
    const auto path = dir / "again.mvq";

    vistrel read;
    ASSERT_EQ(read.load(path), 1);
    read.wait_frames_checked();
    {
      FrameLock lists(&read.frame_lists);
      ASSERT_EQ(lists->frames.size(), 1u);
      rect_item& stored = *lists->frames.front();
      ASSERT_EQ(stored.count, 1);
      // The decoded surface is separate from the stored picture, so it can still be encoded after
      // the stored one is replaced below.
      Owned<ImageSurface> decoded(lossless_decode(stored.images[0], stored.sizes[0]));
      ASSERT_TRUE(decoded);
      EXPECT_EQ(raw_of(*decoded), raw_of(*original));
      // Both methods are tried whatever the picture was first stored with; 0 from lossless_verify
      // means that the result is sound.
      for (int method : {kMethodLzo, kMethodZlib9}) {
        uint32_t again_length = 0;
        EncodedFrame* again = lossless_encode(decoded.get(), &again_length, method);
        ASSERT_TRUE(again);
        DecodeScratch scratch;
        EXPECT_EQ(lossless_verify(again, again_length, scratch), 0) << method;
        // The second result replaces the stored picture and belongs to the frame from then on. The
        // first was not handed over and has to be freed.
        if (method == kMethodZlib9) stored.set_image(0, again, again_length);
        else surface_free(again);
      }
    }
    // The lock on the frames ended with the block above, before save needs them.
    ASSERT_EQ(read.save(), 1);

    vistrel reread;
    ASSERT_EQ(reread.load(path), 1);
    reread.wait_frames_checked();
    FrameLock lists(&reread.frame_lists);
    ASSERT_EQ(lists->frames.size(), 1u);
    const rect_item& stored = *lists->frames.front();
    ASSERT_EQ(stored.count, 1);
    Owned<ImageSurface> decoded(lossless_decode(stored.images[0], stored.sizes[0]));
    ASSERT_TRUE(decoded);
    // These pixels have been through two encodings and two files, and must still equal the first
    // surface byte for byte.
    EXPECT_EQ(raw_of(*decoded), raw_of(*original));
  }
  EXPECT_EQ(messages.boxes(), std::vector<std::string>{});
}

namespace {

// The hook runs on several threads at once, so the counters are atomic.
std::atomic<int> g_checked{0};
std::atomic<int> g_without_fault_stack{0};

// Each frame's check: on a thread with its own stack for the fault report?
void note_fault_stack(size_t) {
  // A null first argument changes nothing and just reports the calling thread's alternate signal
  // stack; SS_DISABLE means that it has none. After a stack overflow a handler cannot run on the
  // exhausted stack, so it needs this second one.
  stack_t stack{};
  ::sigaltstack(nullptr, &stack);
  ++g_checked;
  if (stack.ss_flags & SS_DISABLE) ++g_without_fault_stack;
}

}  // namespace

// The threads that check an opened movie's pictures report their own faults
// (a stack overflow there included): each has its fault stack.
TEST(Vistrel, EveryThreadCheckingTheOpenedFramesCanReportAFault) {
  testsupport::TempDir dir;
  const Bytes good = encoded_picture(32, 24, 3);
  vistrel written;
  written.name = "frames";
  written.folder = dir.path().string();
  written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, 32, 24};
  written.start_ms = 0;
  written.end_ms = 4000;
  constexpr int kFrames = 40;
  for (int i = 0; i < kFrames; ++i) {
    auto f = std::make_unique<rect_item>();
    // Times run from 0 to 3900 in steps of 100, already increasing and within the end at 4000.
    f->time_ms = 100 * i;
    f->count = 1;
    f->rects[0] = {0, 0, 32, 24};
    f->set_image(0, malloc_copy(good), static_cast<uint32_t>(good.size()));
    FrameLock(&written.frame_lists)->frames.push_back(std::move(f));
  }
  ASSERT_EQ(written.save(), 1);
  // Set before the load, because the load starts the checks. It is taken away after the wait, when
  // no check can still call it, and before the first assertion that could leave the test.
  set_frame_check_hook(note_fault_stack);
  vistrel opened;
  const int loaded = opened.load(written.project_path());
  opened.wait_frames_checked();
  set_frame_check_hook(nullptr);
  ASSERT_EQ(loaded, 1);
  // One call per frame. Without this count, a hook that never ran would also leave the other
  // counter at zero.
  EXPECT_EQ(g_checked, kFrames);
  EXPECT_EQ(g_without_fault_stack, 0);
}
