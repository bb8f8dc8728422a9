#pragma once
// Plays an exported SWF movie the way a person watches it: in the web SWF
// player the program's preview uses (Ruffle, from the build's program folder
// bin/player/), inside headless Chromium, and hands back the stage as shown.
// Export tests compare chosen pixels of that picture with the project's own.
//
// How it runs
// - One browser for the whole test program, started on first use and ended
//   at exit (or when the program dies). It opens one page, served with the
//   player's files and the movie by a server on 127.0.0.1 at a random port;
//   the browser resolves no other host, so a movie reaches nothing outside.
// - Time is virtual: the player's clock only moves when the test advances it,
//   by exactly one frame's time a step, so frame n is frame n on a loaded
//   machine too. Every wait is on a condition, bounded (kWaitLimitMs).
// - Needs: the `chromium` command (Debian package chromium; ORV_CHROMIUM
//   names another binary) and the player bundle. Both come with
//   scripts/install-deps and the build (tools/fetch_player fetches the pinned
//   npm package @ruffle-rs/ruffle; the first use fetches it when the build
//   could not). Without them ORV_REQUIRE_SWF_PLAYER() skips the test; with
//   them, a browser that does not start fails it.
//
// Use (link orv_testsupport_player; export tests find the editor's picture
// at a time, a pixel comparison and picture artefacts in
// tests/export/swf_writer_fixture.h: EditorPictureAt, PixelDifferences,
// KeepPicture)
//   ORV_REQUIRE_SWF_PLAYER();
//   auto& player = *testsupport::SwfPlayer::Shared();
//   ASSERT_TRUE(player.Load(dir / "movie.swf")) << player.error();   // shows frame 1
//   ASSERT_TRUE(player.PlayToTime(500)) << player.error();           // frame 6 at 10 fps
//   QImage shown = player.Picture();                                  // stage size, RGB32
//   ASSERT_TRUE(player.Click(60, 45)) << player.error();              // a button's look changes
//   shown = player.Picture();
//
// Frames are counted the way the player plays them, as ticks of its clock:
// Load() plays frame 1 and every step one more. For a movie that plays
// straight on (no stop, no jump) played() is the root timeline's frame;
// after a stop or a jump the picture is what a person would see at that
// time. The time t (ms) of a movie at r frames a second shows once
// 1 + floor(t * r / 1000) frames played, plus the frames the exporter puts
// before the first picture (a control bar's). Movie scripts see the same
// virtual time (getTimer, Date).
//
// What the player shows differs from Flash in small ways; one that export
// tests meet: a bitmap block's shape starts 2 twips above and left of its
// picture, and the player blends the block's first row and column partly
// into the pixels just outside it (see PlayerShowsTheRecordedPictures).
//
// All calls come from one thread (the test's). Failures return false (or a
// null picture) and leave the reason in error(); the player stays usable for
// the next Load().
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What the player read from the movie's header.
struct SwfPlayerMovie {
  int width = 0, height = 0;  // stage, pixels
  double frame_rate = 0;      // frames a second
  int frame_count = 0;        // as the header says
  int version = 0;
};

class SwfPlayer {
 public:
  // Generous bound for any one wait (browser start, loading, a tick, a picture).
  static constexpr int kWaitLimitMs = 120000;

  // What keeps the player from running here (no chromium, no player
  // bundle), or empty when both are present.
  static std::string Missing();
  // The test program's player, started on first use; null when it could not
  // start (or something is missing), *why then says why.
  static SwfPlayer* Shared(std::string* why = nullptr);

  ~SwfPlayer();
  SwfPlayer(const SwfPlayer&) = delete;
  SwfPlayer& operator=(const SwfPlayer&) = delete;

  // Opens a movie in a new player sized to its stage and shows frame 1.
  bool Load(const std::filesystem::path& swf);
  bool LoadBytes(const std::vector<uint8_t>& swf);
  const SwfPlayerMovie& movie() const { return movie_; }
  // Frames played since Load(): 1 after it, one more per step.
  int played() const { return frame_; }

  // Plays n more frames.
  bool Advance(int frames);
  // Plays on until n frames have played (n >= played()).
  bool PlayTo(int n);
  // Plays on until the frame that shows time_ms of the movie (counted from
  // its first frame) has played: 1 + floor(time_ms * rate / 1000) + lead,
  // where lead counts frames before the first picture (a control bar's).
  bool PlayToTime(uint32_t time_ms, int lead = 0);

  // The stage as shown now: movie().width x movie().height, QImage::Format_RGB32;
  // a null image on failure.
  QImage Picture();

  // Mouse input at a stage point (pixels from the top-left corner); the
  // picture is redrawn afterwards, without moving time on. Click presses and
  // releases the left button there; MoveMouse only moves (a button's over
  // look); Press and Release do half a click each (its down look).
  bool MoveMouse(int x, int y);
  bool Click(int x, int y);
  bool Press(int x, int y);
  bool Release(int x, int y);

  // Why the last call failed, with the page's last console lines.
  const std::string& error() const { return error_; }
  // The player's own renderer (e.g. "wgpu-webgl"), from its start-up line.
  std::string renderer() const;

 private:
  class Impl;
  explicit SwfPlayer(std::unique_ptr<Impl> impl);
  bool Fail(const std::string& what);
  bool MouseEvent(const char* type, int x, int y);

  std::unique_ptr<Impl> impl_;
  SwfPlayerMovie movie_;
  int frame_ = 0;
  bool pressed_ = false;
  std::string error_;
};

// The folder holding the player bundle (ruffle.js and its files), fetched on
// first use when the build has not; empty when it cannot be had.
std::filesystem::path SwfPlayerBundleDir();

}  // namespace testsupport

// Skips the calling test when chromium or the player bundle is missing, and
// fails it when they are there but the browser does not start.
#define ORV_REQUIRE_SWF_PLAYER()                                                     \
  do {                                                                               \
    const std::string orv_player_missing_ = ::testsupport::SwfPlayer::Missing();     \
    if (!orv_player_missing_.empty())                                                \
      GTEST_SKIP() << "SWF player not available: " << orv_player_missing_;           \
    std::string orv_player_why_;                                                     \
    if (!::testsupport::SwfPlayer::Shared(&orv_player_why_))                         \
      FAIL() << "the SWF player did not start: " << orv_player_why_;                 \
  } while (0)
