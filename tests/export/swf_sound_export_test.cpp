// Sound objects in the SWF export: event sounds defined once per file and
// started where their objects start, synchronised sounds streamed block by
// block, and the audio ffprobe reads back from the movie.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>
#include <map>
#include <set>

#include "export/swf_export.h"
#include "items/sound_object.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

// A mono 16-bit sine of the given length.
void WriteSine(const std::filesystem::path& path, int rate, int ms) {
  const uint32_t frames = uint32_t(int64_t(rate) * ms / 1000);
  std::vector<uint8_t> wav;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { wav.push_back(uint8_t(v)); wav.push_back(uint8_t(v >> 8)); };
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  u32(36 + frames * 2);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
  testsupport::write_file(path, wav);
}

sound_object* AddSound(vistrel& movie, const std::string& name, uint32_t start, bool synchronised,
                       bool visible = true) {
  auto sound = std::make_unique<sound_object>(start, start + 1000);
  sound->wav_name = name;
  sound->locked = synchronised ? 1 : 0;
  sound->visible = visible ? 1 : 0;
  sound_object* raw = sound.get();
  movie.objects.append_object(ObjectPtr(sound.release()));
  return raw;
}

// Frame index -> number of tags of the type in it.
std::map<int, int> FramesOf(const QJsonObject& movie, const char* type) {
  std::map<int, int> found;
  const auto frames = TagsByFrame(movie);
  for (size_t f = 0; f < frames.size(); ++f)
    for (const auto& t : frames[f])
      if (t["type"] == type) ++found[int(f)];
  return found;
}

}  // namespace

TEST(SwfSoundExport, EventSoundsAreDefinedOnceAndStartedWhereTheirObjectsStart) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(3);
  auto project = MakeMovie(80, 60, 1000);
  project->folder = dir.path().string();
  AddFrame(*project, 1000, {{{0, 0, 80, 60}, Noise(80, 60, rng)}});
  WriteSine(dir / "a.wav", 22050, 400);
  WriteSine(dir / "b.wav", 11025, 300);
  // The invisible sound starts first but is not exported: the definition
  // goes with a visible one. Two sounds of one file in one frame (1500 and
  // 1550 ms) must not start it before it is defined.
  AddSound(*project, "a.wav", 1200, false, false);
  AddSound(*project, "a.wav", 1500, false);
  AddSound(*project, "a.wav", 3000, false);
  AddSound(*project, "a.wav", 1550, false);
  AddSound(*project, "b.wav", 500, false);       // before the start: plays from the first frame
  AddSound(*project, "missing.wav", 2000, false);  // no file: left out
  AddSound(*project, "../a.wav", 2000, false);     // not a file of the project folder: left out
  project->play_speed = 2.0;

  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "e.swf", 1, nullptr), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.mp3"));
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "a.mp3"));
  const QJsonObject movie = swftest::ParseSwf(dir / "e.swf");
  const auto defines = FramesOf(movie, "DefineSound");
  const auto starts = FramesOf(movie, "StartSound");
  // Play speed 2: 500 ms of movie time is ten frames.
  // Play speed 2: 1000 ms of movie time is five frames.
  EXPECT_EQ(defines, (std::map<int, int>{{0, 1}, {2, 1}}));
  EXPECT_EQ(starts, (std::map<int, int>{{0, 1}, {2, 2}, {10, 1}}));
  // In file order every start names a sound already defined, and each
  // sound is defined once, as MP3.
  std::set<int> defined;
  for (const auto& v : movie["tags"].toArray()) {
    const QJsonObject t = v.toObject();
    if (t["type"] == "DefineSound") {
      EXPECT_TRUE(defined.insert(t["id"].toInt()).second);
      EXPECT_EQ(t["format"].toInt(), 2);
    }
    if (t["type"] == "StartSound") {
      EXPECT_TRUE(defined.count(t["soundId"].toInt()));
    }
  }
}

TEST(SwfSoundExport, SynchronisedSoundStreamsOneBlockPerFrame) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(4);
  auto project = MakeMovie(80, 60, 1000);
  project->folder = dir.path().string();
  project->control_bar_kind = 1;
  AddFrame(*project, 1000, {{{0, 0, 80, 60}, Noise(80, 60, rng)}});
  WriteSine(dir / "voice.wav", 44100, 2000);
  WriteSine(dir / "late.wav", 22050, 300);
  sound_object* voice = AddSound(*project, "voice.wav", 3000, true);
  AddSound(*project, "silent.wav", 1000, true, false);
  // A second synchronised sound cannot share the one stream of the movie:
  // it plays as an event sound.
  AddSound(*project, "late.wav", 3500, true);
  project->play_speed = 2.0;

  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "s.swf", 1, nullptr), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "s.swf");
  const auto heads = FramesOf(movie, "SoundStreamHead");
  const auto blocks = FramesOf(movie, "SoundStreamBlock");
  // 2000 ms after the start at speed 2: frame 10, one later for the bar.
  ASSERT_EQ(heads, (std::map<int, int>{{11, 1}}));
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.begin()->first, 11);
  // The sound is not stretched: two seconds of sound are about twenty
  // consecutive frames of one block each.
  int previous = blocks.begin()->first - 1;
  for (const auto& [frame, count] : blocks) {
    EXPECT_EQ(count, 1) << frame;
    EXPECT_EQ(frame, previous + 1);
    previous = frame;
  }
  EXPECT_NEAR(double(blocks.size()), 20.0, 2.0);
  EXPECT_EQ(FramesOf(movie, "StartSound"), (std::map<int, int>{{13, 1}}));
  EXPECT_EQ(FramesOf(movie, "DefineSound"), (std::map<int, int>{{13, 1}}));

  // ffmpeg finds the stream and reads two seconds of MP3 from it.
  if (!testsupport::have_tool("ffprobe")) return;
  std::string out;
  ASSERT_EQ(testsupport::run("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate "
                             "-of default=nw=1 '" + (dir / "s.swf").string() + "'",
                             &out),
            0);
  EXPECT_NE(out.find("codec_name=mp3"), std::string::npos) << out;
  EXPECT_NE(out.find("sample_rate=44100"), std::string::npos) << out;
  ASSERT_EQ(testsupport::run("ffmpeg -v error -i '" + (dir / "s.swf").string() +
                                 "' -vn -f s16le -ac 1 -ar 44100 '" + (dir / "s.raw").string() + "'",
                             &out),
            0)
      << out;
  const double seconds = std::filesystem::file_size(dir / "s.raw") / 2.0 / 44100.0;
  EXPECT_NEAR(seconds, 2.0, 0.2);

  // Starting a second before the movie, the sound loses its first second
  // and the rest keeps in step: the head and the block of 1000 ms of sound
  // go to the first recorded frame.
  voice->start_ms = 0;
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "t.swf", 1, nullptr), 1);
  const QJsonObject early = swftest::ParseSwf(dir / "t.swf");
  EXPECT_EQ(FramesOf(early, "SoundStreamHead"), (std::map<int, int>{{1, 1}}));
  const auto early_blocks = FramesOf(early, "SoundStreamBlock");
  ASSERT_FALSE(early_blocks.empty());
  EXPECT_EQ(early_blocks.begin()->first, 1);
  EXPECT_NEAR(double(early_blocks.size()), 10.0, 2.0);
}

// A streamed sound whose file another sound object also plays is streamed
// only: the other object starts the file as an event sound at its own time,
// and the streamed one is not started a second time over its own stream.
TEST(SwfSoundExport, AStreamedSoundIsNotAlsoStartedAsAnEventSound) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(5);
  auto project = MakeMovie(80, 60, 1000);
  project->folder = dir.path().string();
  project->control_bar_kind = 0;
  AddFrame(*project, 1000, {{{0, 0, 80, 60}, Noise(80, 60, rng)}});
  WriteSine(dir / "voice.wav", 22050, 600);
  AddSound(*project, "voice.wav", 3000, true);
  AddSound(*project, "voice.wav", 5000, false);
  project->play_speed = 2.0;
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "v.swf", 1, nullptr), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "v.swf");
  // At speed 2 a frame is 200 ms: 2000 ms after the start is frame 10,
  // 4000 ms frame 20.
  EXPECT_EQ(FramesOf(movie, "SoundStreamHead"), (std::map<int, int>{{10, 1}}));
  EXPECT_EQ(FramesOf(movie, "DefineSound"), (std::map<int, int>{{20, 1}}));
  EXPECT_EQ(FramesOf(movie, "StartSound"), (std::map<int, int>{{20, 1}}));
}
