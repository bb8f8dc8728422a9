// What the export commands prepare: automatic stop flags on the export's
// copy of the movie (read back from the SWF by swf-parser), the export
// dialogs' profile values, the output check that never empties a file, the
// MP3 copies a sound-quality change removes, and the palette and
// compressor lists.
#include <gtest/gtest.h>

#include <random>

#include "export/auto_stop_flags.h"
#include "export/export_options.h"
#include "export/swf_export.h"
#include "imaging/palette.h"
#include "items/button_object.h"
#include "items/group_object.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "platform/video/video_compressor.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

// The caller must wrap the returned pointer in an ObjectPtr, which then owns it. The click list
// holds one action in either case, so a button made with plays false still has an action, just not
// Play.
button_object* Button(uint32_t start, bool plays) {
  auto* b = new button_object(start, start + 2000);
  b->x1 = 4, b->y1 = 4, b->x2 = 40, b->y2 = 20;
  auto action = std::make_unique<event_action>();
  action->kind = plays ? ACTION_PLAY : ACTION_STOP;
  b->click.actions.push_back(std::move(action));
  return b;
}

// Stop frames of an exported movie (10 frames a second, no bar).
std::vector<int> StopFrames(const fs::path& swf) {
  std::vector<int> stops;
  // At 10 frames a second, frame f starts at f * 100 ms, so a flag at 2000 ms shows up as 20. A
  // frame counts when the hex text of a DoAction tag begins with 07, the SWF code for Stop. A Stop
  // that follows other actions in its tag is not seen, and a frame with two such tags is listed
  // twice.
  const auto frames = TagsByFrame(swftest::ParseSwf(swf));
  for (size_t f = 0; f < frames.size(); ++f)
    for (const auto& t : frames[f])
      if (t["type"] == "DoAction" &&
          t["actions"].toObject()["hex"].toString().toUpper().toStdString().find("07") == 0)
        stops.push_back(int(f));
  return stops;
}

}  // namespace

TEST(AutomaticStopFlags, ButtonsThatPlayAddTheirStartsToTheExportedCopyOnly) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(9);
  auto project = MakeMovie(64, 48, 0);
  project->control_bar_kind = 0;
  AddFrame(*project, 0, {{{0, 0, 64, 48}, Noise(64, 48, rng)}});
  project->end_ms = 4000;
  // The project's own flag has the same time as the first two buttons, so the check below also
  // shows that equal times are kept rather than merged.
  project->stop_flags = {2000};
  project->objects.add_object(ObjectPtr(Button(2000, true)));
  project->objects.add_object(ObjectPtr(Button(2000, true)));
  project->objects.add_object(ObjectPtr(Button(1000, false)));  // no Play: no flag
  // The button sits two groups deep, so its start is found only by descending through both. The
  // groups start at 0 and the button at 3000, which tells the button's own time from that of its
  // groups.
  auto* outer = new group_object(0, 4000);
  auto* inner = new group_object(0, 4000);
  inner->add_child(ObjectPtr(Button(3000, true)));
  outer->add_child(ObjectPtr(inner));
  project->objects.add_object(ObjectPtr(outer));

  // The flags are added to a clone here, so the project still has its single flag when the export
  // below has to add them for itself.
  auto copy = project->clone();
  AddAutomaticStopFlags(*copy);
  // The three entries of 2000 are the project's own flag plus one for each of the two Play
  // buttons; 3000 comes from the nested one. The Stop button's 1000 is absent.
  EXPECT_EQ(std::vector<uint32_t>(copy->stop_flags.begin(), copy->stop_flags.end()),
            (std::vector<uint32_t>{2000, 2000, 2000, 3000}));

  // The last argument switches the automatic flags on. The project must still hold only its own
  // flag afterwards.
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "auto.swf", 1, nullptr, kSwfCompressorStandard, true), 1);
  EXPECT_EQ(std::vector<uint32_t>(project->stop_flags.begin(), project->stop_flags.end()), std::vector<uint32_t>{2000});
  const std::vector<int> stops = StopFrames(dir / "auto.swf");
  EXPECT_NE(std::find(stops.begin(), stops.end(), 20), stops.end());
  // Frame 20 would stop anyway because of the project's own flag at 2000 ms. Frame 30 is the one
  // that proves an automatic flag reached the file.
  EXPECT_NE(std::find(stops.begin(), stops.end(), 30), stops.end());
  EXPECT_EQ(std::find(stops.begin(), stops.end(), 10), stops.end());

  // The same project with the switch off: the stop at 3000 ms must be gone, which ties it to the
  // switch and not to the button itself.
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "plain.swf", 1, nullptr, kSwfCompressorStandard, false), 1);
  const std::vector<int> plain = StopFrames(dir / "plain.swf");
  EXPECT_EQ(std::find(plain.begin(), plain.end(), 30), plain.end());
}

TEST(ExportOptions, ProfileValuesAndTheirLimits) {
  testsupport::TempDir dir;
  platform::Profile profile(dir / "p.ini");
  ExportSwfDlgData swf;
  LoadExportSwfProfile(profile, swf);  // first use
  EXPECT_EQ(swf.graphics_quality, 1);
  EXPECT_EQ(swf.smooth, 1);
  EXPECT_EQ(swf.compressor, 0);
  EXPECT_EQ(swf.compress, 0);
  EXPECT_EQ(swf.bar_top, 0);
  // These values lie outside what the dialog offers, and each falls back to 0 on loading instead
  // of being kept or cut to the nearest limit.
  profile.write_int("config", "swf_ver", 5);
  profile.write_int("config", "swf_top", 2);
  profile.write_int("config", "swf_pal", 99);
  LoadExportSwfProfile(profile, swf);
  EXPECT_EQ(swf.compressor, 0);
  EXPECT_EQ(swf.bar_top, 0) << "only 1 means the top";
  EXPECT_EQ(swf.palette, 0);
  // Each of these is the opposite of its first-use value, and the result is loaded into a fresh
  // structure, so the round trip can't pass on defaults alone.
  swf.graphics_quality = 0, swf.compressor = 1, swf.compress = 1, swf.bar_top = 1, swf.smooth = 0;
  SaveExportSwfProfile(profile, swf);
  ExportSwfDlgData again;
  LoadExportSwfProfile(profile, again);
  EXPECT_EQ(again.graphics_quality, 0);
  EXPECT_EQ(again.compressor, 1);
  EXPECT_EQ(again.compress, 1);
  EXPECT_EQ(again.bar_top, 1);
  EXPECT_EQ(again.smooth, 0);

  ExportGifDlgData gif;
  LoadExportGifProfile(profile, gif);
  EXPECT_EQ(gif.pointer, 1);
  EXPECT_EQ(gif.palette, 0);

  ExportAviDlgData avi;
  // Unlike the palette number above, a quality that is too large is cut to the limit: 250 becomes
  // 100.
  profile.write_int("config", "avi_quality", 250);
  LoadExportAviProfile(profile, avi);
  EXPECT_EQ(avi.quality, 100) << "quality stays within 0..100";
  EXPECT_EQ(avi.pointer, 1);
  EXPECT_EQ(avi.sound, 1);
}

TEST(ExportOptions, OutputCheckNeverEmptiesAFile) {
  testsupport::TempDir dir;
  EXPECT_EQ(CheckOutputFile(dir / "new.swf"), OutputFile::kNew);
  // Finding out whether the file can be made must not leave an empty one behind.
  EXPECT_FALSE(fs::exists(dir / "new.swf"));
  testsupport::write_file(dir / "old.swf", {1, 2, 3});
  EXPECT_EQ(CheckOutputFile(dir / "old.swf"), OutputFile::kExists);
  // Opening the file for writing with truncation would lose these three bytes, so the check has to
  // leave the content alone.
  EXPECT_EQ(testsupport::read_file(dir / "old.swf"), (std::vector<uint8_t>{1, 2, 3}));
  // Three kinds of unusable target: a parent folder that does not exist, a path that is itself a
  // folder, and an empty path.
  EXPECT_EQ(CheckOutputFile(dir / "missing" / "x.swf"), OutputFile::kBad);
  EXPECT_EQ(CheckOutputFile(dir.path()), OutputFile::kBad);
  EXPECT_EQ(CheckOutputFile(""), OutputFile::kBad);
}

TEST(ExportOptions, SoundQualityChangeDeletesOnlyMp3CopiesOfWavFilesThere) {
  testsupport::TempDir dir;
  const fs::path folder = dir / "p";
  fs::create_directories(folder);
  vistrel movie;
  movie.folder = folder.string();
  // Only a.wav meets every condition for deletion: the sound is a WAV, the WAV still exists, and
  // both files lie inside the movie's folder. Each other name breaks one of them.
  for (const char* name : {"a.wav", "b.mp3", "c.wav", "../d.wav"}) {
    auto* s = new sound_object(0, 1000);
    s->wav_name = name;
    movie.objects.add_object(ObjectPtr(s));
  }
  testsupport::write_file(folder / "a.wav", {1});
  testsupport::write_file(folder / "a.mp3", {2});
  testsupport::write_file(folder / "b.mp3", {3});   // the sound itself
  testsupport::write_file(folder / "c.mp3", {4});   // the only copy: its WAV is gone
  testsupport::write_file(dir / "d.mp3", {5});      // outside the project
  testsupport::write_file(dir / "d.wav", {6});
  // The result is the number of files deleted, here a.mp3 alone.
  EXPECT_EQ(DeleteCachedMp3(movie), 1);
  EXPECT_FALSE(fs::exists(folder / "a.mp3"));
  EXPECT_TRUE(fs::exists(folder / "a.wav"));
  EXPECT_TRUE(fs::exists(folder / "b.mp3"));
  EXPECT_TRUE(fs::exists(folder / "c.mp3"));
  EXPECT_TRUE(fs::exists(dir / "d.mp3"));
}

TEST(ExportOptions, PaletteChoicesAndCompressorList) {
  // Our palette files are in the program folder, 768 bytes each.
  const fs::path app = ORV_PROGRAM_DIR;
  // A palette file is 256 colours of 3 bytes, 768 in all, with no header.
  for (const char* file : {"windows_standard.act", "windows_xp.act", "windows_xp_olive_green.act",
                           "windows_xp_silver.act", "grayscale.act"})
    EXPECT_EQ(fs::file_size(app / "images" / file), 768u) << file;
  ASSERT_TRUE(SelectPaletteChoice(6, app));
  const uint8_t* grey = palette_select("current");
  // Entry i of this palette has level i, so entry 200, at byte 600, reads 200 in its first and
  // third bytes. It is read before the next choice replaces the current palette.
  EXPECT_EQ(grey[3 * 200], 200);
  EXPECT_EQ(grey[3 * 200 + 2], 200);
  ASSERT_TRUE(SelectPaletteChoice(5, app));
  EXPECT_EQ(std::memcmp(palette_select("current"), mac_palette_table(), 768), 0);
  // Both refusals come after a successful choice of the Mac palette, so the comparison below shows
  // that neither of them touched the current table.
  EXPECT_FALSE(SelectPaletteChoice(kCustomPaletteChoice, app));
  EXPECT_FALSE(SelectPaletteChoice(1, app / "nowhere"));  // a missing file changes nothing
  EXPECT_EQ(std::memcmp(palette_select("current"), mac_palette_table(), 768), 0);
  // The current palette is shared by the whole process. Without this reset the Mac colours would
  // carry over into tests that run later.
  palette_init_current();

  const std::vector<AviCompressorChoice> list = AviCompressorChoices();
  // The list may be longer than two. Only the first two entries have fixed places, and this
  // assertion guards the indexing below.
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0].description, "Uncompressed RGB");
  EXPECT_EQ(list[0].type, platform::video::kNoCompressor);
  EXPECT_EQ(list[0].largest_width, 1280);
  EXPECT_EQ(list[0].largest_height, 1024);
  EXPECT_EQ(list[1].handler, platform::video::kMotionJpeg);
  EXPECT_EQ(list[1].largest_width, 1280);
  EXPECT_EQ(list[1].largest_height, 1024);
}
