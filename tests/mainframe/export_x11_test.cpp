// The exports driven through the program's windows under the virtual
// display: a WAV file that ffmpeg wrote heard in the SWF movie, Cancel
// during a long sound encoding answered at once, and a see-through fill in
// the animated GIF as the editor shows it. The movies are checked with
// ffmpeg, sox and ImageMagick; screenshots and files are kept as artefacts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/timeline_object.h"
#include "movie/vistrel.h"
#include "project_fixture.h"
#include "test_support.h"
#include "whole_program_x11.h"

using namespace std::chrono_literals;
using namespace wholeprogram;
namespace fs = std::filesystem;

namespace {

// A 600 x 400 project in the recording's colour with a synchronised sound
// object over its first seconds, playing `wav` (a file of the folder).
fs::path ProjectWithSound(const fs::path& folder, const std::string& wav, uint32_t length_ms) {
  const fs::path file = projectfix::MakeProject(folder, "demo", 0xCC3333, {}, 600, 400);
  vistrel movie;
  if (movie.load(file) != 1) return {};
  movie.end_ms = movie.start_ms + std::max<uint32_t>(length_ms, 2000);
  auto* sound = new sound_object(movie.start_ms, movie.start_ms + length_ms);
  sound->wav_name = wav;
  sound->locked = 1;  // synchronised: streamed with the frames
  movie.objects.add_object(ObjectPtr(sound));
  return movie.save() == 1 ? file : fs::path();
}

// Length in seconds and rough frequency of a sound file, as sox sees them.
std::pair<double, int> SoxStat(const fs::path& file) {
  std::string stat;
  testsupport::run("sox '" + file.string() + "' -n stat 2>&1", &stat);
  double length = 0;
  int freq = 0;
  if (const size_t at = stat.find("Length (seconds):"); at != std::string::npos)
    std::sscanf(stat.c_str() + at, "Length (seconds): %lf", &length);
  if (const size_t at = stat.find("Rough   frequency:"); at != std::string::npos)
    std::sscanf(stat.c_str() + at, "Rough   frequency: %d", &freq);
  return {length, freq};
}

// True while the process holds a file it is writing in `folder`: an unnamed
// temporary file there (shown as "#... (deleted)") or a named one.
bool WritingIn(int pid, const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (ec) continue;
    const std::string t = target.string();
    if (t.rfind(folder.string() + "/", 0) == 0 && t.find("(deleted)") != std::string::npos) return true;
  }
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".orvpart") return true;
  return false;
}

}  // namespace

// ffmpeg writes a LIST chunk after an 18-byte format chunk by default; the
// synchronised sound made of such a file must be in the movie, and ffmpeg,
// decoding the movie's sound stream, hears the tone for its whole length.
TEST_F(WholeProgram, AWavFileFfmpegMadeIsHeardInTheExportedSwf) {
  ORV_REQUIRE_TOOL("ffmpeg");
  ORV_REQUIRE_TOOL("sox");
  const fs::path folder = dir_ / "projects" / "demo";
  fs::create_directories(folder);
  const fs::path wav = folder / "voice.wav";
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050:duration=2 '" +
                             wav.string() + "'"),
            0);
  {
    const auto bytes = projectfix::ReadBytes(wav);
    ASSERT_GT(bytes.size(), 44u);
    ASSERT_NE(std::string(bytes.begin(), bytes.begin() + 64).find("LIST"), std::string::npos)
        << "ffmpeg wrote the plain layout; the check needs its usual one";
  }
  const fs::path project = ProjectWithSound(folder, "voice.wav", 2000);
  ASSERT_FALSE(project.empty());
  env_ += "QTWEBENGINE_DISABLE_SANDBOX=1 ";
  ASSERT_NO_FATAL_FAILURE(Start("'" + project.string() + "'"));
  Screen shot;
  ASSERT_TRUE(WaitForProject("swf-sound-opened.png", &shot)) << Describe(shot.at(500, 300));

  X("key ctrl+e");
  ASSERT_FALSE(FindWindow("^Export SWF").empty()) << VisibleNames();
  X("key Return");
  const fs::path swf = folder / "demo.swf";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(swf) && fs::exists(folder / "demo.html"); }))
      << Shot("swf-sound-failed.png");
  testsupport::keep_artefact(swf, "ffmpeg-wav-in-swf.swf");

  const fs::path heard = dir_ / "heard.wav";
  std::string log;
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() + "' -vn -ac 1 '" + heard.string() + "'", &log),
            0)
      << "no sound stream in the movie: " << log;
  testsupport::keep_artefact(heard, "ffmpeg-wav-in-swf-heard.wav");
  const auto [length, freq] = SoxStat(heard);
  EXPECT_NEAR(length, 2.0, 0.25);
  EXPECT_NEAR(freq, 440, 20);
}

// Cancel pressed while the export encodes a long narration: the window
// answers at once (the dialog goes and the File menu opens), long before the
// encoding could have ended. On an idle machine that takes well under half
// a second; a loaded one (parallel tests on few cores) can stretch the
// program's event handling and xdotool's round trips several times, so the
// bound is 5 s, while encoding these 20 minutes of sound takes far longer.
TEST_F(WholeProgram, CancelDuringALongSoundEncodingIsAnsweredAtOnce) {
  ORV_REQUIRE_TOOL("sox");
  const fs::path folder = dir_ / "projects" / "demo";
  fs::create_directories(folder);
  const fs::path wav = folder / "long.wav";
  ASSERT_EQ(testsupport::run("sox -n -r 44100 -c 1 -b 16 '" + wav.string() + "' synth 1200 sine 440 vol 0.3"), 0);
  const fs::path project = ProjectWithSound(folder, "long.wav", 1200 * 1000);
  ASSERT_FALSE(project.empty());
  ASSERT_NO_FATAL_FAILURE(Start("'" + project.string() + "'"));
  Screen shot;
  ASSERT_TRUE(WaitForProject("cancel-opened.png", &shot)) << Describe(shot.at(500, 300));

  X("key ctrl+e");
  ASSERT_FALSE(FindWindow("^Export SWF").empty()) << VisibleNames();
  X("key Return");
  const std::string progress = FindWindow("^Building movie");
  ASSERT_FALSE(progress.empty()) << VisibleNames();
  // The sound's MP3 is being written beside it: the encoding runs.
  ASSERT_TRUE(WaitFor([&] { return WritingIn(pid_, folder); })) << Shot("cancel-no-encoding.png");
  Shot("cancel-encoding.png");

  const auto pressed = std::chrono::steady_clock::now();
  X("windowfocus --sync " + progress);
  X("key Escape");
  auto progress_shown = [&] {
    std::string out;
    testsupport::run("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                         " --name '^Building movie' 2>/dev/null",
                     &out);
    return out.find_first_of("0123456789") != std::string::npos;
  };
  ASSERT_TRUE(WaitFor([&] { return !progress_shown(); }));
  const std::vector<std::string> before = VisibleWindows();
  X("windowfocus --sync " + window_);
  X("key alt+f");
  const std::string menu = NewWindow(before);
  const auto answered = std::chrono::steady_clock::now();
  Shot("cancel-answered.png");
  ASSERT_FALSE(menu.empty()) << "the File menu never opened";
  const double seconds = std::chrono::duration<double>(answered - pressed).count();
  EXPECT_LT(seconds, 5.0) << "the window answered " << seconds << " s after Cancel";
  X("key Escape");
  EXPECT_FALSE(fs::exists(folder / "demo.swf")) << "the cancelled export made a movie";
  EXPECT_FALSE(fs::exists(folder / "long.mp3")) << "the cancelled encoding left its MP3";
  EXPECT_FALSE(WritingIn(pid_, folder));
}

// A rectangle whose white fill lets half of the recording through: in the
// GIF it shows over the recording as in the editor, not as a dark box.
TEST_F(WholeProgram, ASeeThroughFillShowsInTheGifAsInTheEditor) {
  ORV_REQUIRE_TOOL("gifsicle");
  const fs::path folder = dir_ / "projects" / "demo";
  const fs::path project = projectfix::MakeProject(folder, "demo", 0xCC3333, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(project), 1);
    auto* rect = new rect_object(movie.start_ms, movie.end_ms);
    rect->x1 = 50, rect->y1 = 50, rect->x2 = 200, rect->y2 = 150;
    rect->fill_color = make_colour_word(0x00FFFFFF, 128);
    rect->line_color = make_colour_word(0x00000000, 255);
    rect->line_width = 1;
    movie.objects.add_object(ObjectPtr(rect));
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + project.string() + "'"));
  Screen shot;
  ASSERT_TRUE(WaitForProject("gif-fill-editor.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  const Rgb in_editor = shot.at(x0 + 125, y0 + 100);
  ASSERT_TRUE(Near(in_editor, 0xE5, 0x99, 0x99, 24)) << "the editor shows " << Describe(in_editor);

  X("windowfocus --sync " + window_);
  X("key alt+f");
  Settle();
  X("key i");
  ASSERT_FALSE(FindWindow("^Export GIF").empty()) << VisibleNames();
  X("key Return");
  const fs::path gif = folder / "demo.gif";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(gif) && fs::exists(folder / "demo.html"); }))
      << Shot("gif-fill-failed.png");
  testsupport::keep_artefact(gif, "gif-see-through-fill.gif");
  const Rgb in_gif = Pixel(gif.string() + "[0]", 125, 100);
  // The GIF's palette has 256 colours: the nearest may lie a step away.
  EXPECT_TRUE(Near(in_gif, in_editor.r, in_editor.g, in_editor.b, 48))
      << "the GIF shows " << Describe(in_gif) << ", the editor " << Describe(in_editor);
  const Rgb outside = Pixel(gif.string() + "[0]", 400, 300);
  EXPECT_TRUE(Near(outside, 0xCC, 0x33, 0x33, 48)) << Describe(outside);
}
