// What the sound dialog does to a project folder: the next recording's
// name, and importing WAV and MP3 files without ever overwriting a file of
// the folder. Also the sound object's edit through the dialog service.
#include <gtest/gtest.h>

#include <filesystem>

#include "items/property_dialogs.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "recorder/sound_import.h"
#include "sound_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

namespace {
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Counts the direct entries of the folder, whatever their kind, and does not descend. The tests
// use it to catch stray files that they would not think to name.
size_t FileCount(const fs::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}
}  // namespace

TEST(SoundImport, RecordingsGoToTheFirstFreeName) {
  testsupport::TempDir dir;
  EXPECT_EQ(FirstFreeRecordPath(dir.path()), dir / "rec0.wav");
  write_file(dir / "rec0.wav", Bytes("a"));
  write_file(dir / "rec1.wav", Bytes("b"));
  // rec2 is left out on purpose: a search that counted the files would give rec3, and one that
  // went past the highest number would give rec4.
  write_file(dir / "rec3.wav", Bytes("c"));
  EXPECT_EQ(FirstFreeRecordPath(dir.path()), dir / "rec2.wav");
}

TEST(SoundImport, FilesComeIntoTheFolderWithoutOverwritingAny) {
  testsupport::TempDir tmp;
  const fs::path project = tmp / "proj", other = tmp / "other";
  fs::create_directories(project);
  fs::create_directories(other);
  write_file(project / "demo.wav", Bytes("narration"));
  write_file(project / "here.wav", Bytes("here"));
  write_file(other / "demo.wav", Bytes("another demo"));
  write_file(other / "same.wav", Bytes("same"));
  write_file(project / "same.wav", Bytes("same"));
  write_file(other / "new.wav", Bytes("new"));
  // A second path to the same folder. Comparing path strings would take link/here.wav for a file
  // from outside and copy it.
  fs::create_directory_symlink(project, tmp / "link");

  struct Case {
    fs::path chosen;
    fs::path expected;
  } cases[] = {
      {project / "here.wav", project / "here.wav"},          // in place
      {tmp / "link" / "here.wav", project / "here.wav"},     // in place, through another spelling
      {other / "new.wav", project / "new.wav"},              // copied
      {other / "demo.wav", project / "demo1.wav"},           // the narration keeps its name
      {other / "same.wav", project / "same.wav"},            // the same bytes: no second copy
  };
  // The cases share one project folder and run in order, so the files an earlier case brought in
  // are there for the later ones. The count at the end depends on this.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    const SoundImport r = ImportSoundFile(c.chosen, project);
    ASSERT_TRUE(r.ok) << r.error;
    // Only the file name is compared, so the folder may come back in either spelling; the next
    // check ties the result to the right contents.
    EXPECT_EQ(r.wav.filename(), c.expected.filename());
    EXPECT_EQ(read_file(r.wav), read_file(c.chosen));
  }
  EXPECT_EQ(read_file(project / "demo.wav"), Bytes("narration"));
  EXPECT_EQ(read_file(project / "here.wav"), Bytes("here"));
  // Three files were there at the start, and only new.wav and demo1.wav are added.
  EXPECT_EQ(FileCount(project), 5u);  // demo, demo1, here, same, new
}

TEST(SoundImport, FailuresLeaveNothingBehind) {
  testsupport::TempDir tmp;
  const fs::path project = tmp / "proj", other = tmp / "other";
  fs::create_directories(project);
  fs::create_directories(other);
  write_file(other / "broken.mp3", Bytes("this is not an mp3 file at all"));
  // This one already lies in the project, so a failed decoding must not remove it as if it were a
  // fresh copy.
  write_file(project / "inside.mp3", Bytes("nor is this"));

  for (const fs::path& chosen : {other / "broken.mp3", project / "inside.mp3", other / "missing.wav"}) {
    SCOPED_TRACE(chosen.string());
    const SoundImport r = ImportSoundFile(chosen, project);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.wav.empty());
    // The message has to name the chosen file, whatever else it says.
    EXPECT_NE(r.error.find(chosen.filename().string()), std::string::npos) << r.error;
  }
  EXPECT_EQ(FileCount(project), 1u);  // inside.mp3 only
}

TEST(SoundImport, AnMp3IsDecodedBesideItsCopy) {
  ORV_REQUIRE_TOOL("ffmpeg");
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir tmp;
  const fs::path project = tmp / "proj", other = tmp / "other";
  fs::create_directories(project);
  fs::create_directories(other);
  ASSERT_EQ(testsupport::run("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1.5 -ac 1 -ar 22050 '" +
                             (other / "voice.mp3").string() + "'"),
            0);
  // Occupies the name the decoding would take first, so the WAV has to become voice1.wav while the
  // MP3 copy can still be called voice.mp3.
  write_file(project / "voice.wav", Bytes("an older voice"));
  const SoundImport first = ImportSoundFile(other / "voice.mp3", project);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.wav, project / "voice1.wav");
  EXPECT_EQ(read_file(project / "voice.mp3"), read_file(other / "voice.mp3"));
  EXPECT_EQ(read_file(project / "voice.wav"), Bytes("an older voice"));
  EXPECT_EQ(sox_info("-r", first.wav), "22050");
  // MP3 holds whole frames and encoders add padding, so the decoded length is near 1.5 s but not
  // exact.
  EXPECT_NEAR(std::stod(sox_info("-D", first.wav)), 1.5, 0.1);
  // The same file again finds its copy and its decoding.
  const SoundImport again = ImportSoundFile(other / "voice.mp3", project);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.wav, project / "voice1.wav");
  // voice.mp3, the older voice.wav and voice1.wav. A second import that copied or decoded again
  // would make it more.
  EXPECT_EQ(FileCount(project), 3u);
}

TEST(SoundImport, TheSynchronisedSoundLeavesOutTheOneEdited) {
  vistrel movie;
  // The raw pointers are kept beside the ObjectPtr handed to the movie, because the search result
  // is compared by address.
  auto* a = new sound_object(0, 1000);
  auto* b = new sound_object(0, 1000);
  movie.objects.append_object(ObjectPtr(a));
  movie.objects.append_object(ObjectPtr(b));
  EXPECT_EQ(FindSynchronizedSound(&movie), nullptr);
  // A nonzero locked is what marks a sound as synchronised; until here neither object has it, so
  // the search gave null.
  b->locked = 1;
  EXPECT_EQ(FindSynchronizedSound(&movie), b);
  // The second argument is the sound to pass over. With b left out only the unlocked a remains, so
  // nothing is found.
  EXPECT_EQ(FindSynchronizedSound(&movie, b), nullptr);
  EXPECT_EQ(FindSynchronizedSound(nullptr), nullptr);
}

namespace {
// Stands in for the real dialog: keeps what the sound passed in, then overwrites it with the
// prepared answer. It does so for IDCANCEL too, so a caller that used the data without looking at
// the result would be caught.
class FakeSoundDialogs : public PropertyDialogs {
 public:
  int RunSoundDlg(SoundDlgData& data, platform::WindowHandle) override {
    seen = data;
    data = answer;
    return result;
  }
  SoundDlgData seen, answer;
  int result = platform::IDOK;
};
}  // namespace

TEST(SoundImport, TheSoundTakesTheDialogsFileAndSwitch) {
  FakeSoundDialogs dialogs;
  // The dialog service is global and now points at a local object, so the previous one must be set
  // again before the test returns.
  PropertyDialogs* previous = set_property_dialogs(&dialogs);
  sound_object s(0, 1000);
  s.wav_name = "voice.wav";
  s.locked = 1;

  // The first value picks the mode: false takes the third value, the recording, as the new file,
  // and true takes the second. The last value becomes locked, so here the sound ends with rec2.wav
  // and 0.
  dialogs.answer = {false, "voice.wav", "rec2.wav", false};
  EXPECT_TRUE(s.edit_properties(0));
  EXPECT_TRUE(dialogs.seen.has_file);
  EXPECT_EQ(dialogs.seen.file_name, "voice.wav");
  EXPECT_TRUE(dialogs.seen.sync);
  EXPECT_EQ(dialogs.seen.object, &s);
  EXPECT_EQ(s.wav_name, "rec2.wav");
  EXPECT_EQ(s.locked, 0u);

  // Record mode with nothing recorded keeps the file the sound had.
  dialogs.answer = {false, "", "", true};
  EXPECT_TRUE(s.edit_properties(0));
  EXPECT_EQ(s.wav_name, "rec2.wav");
  EXPECT_EQ(s.locked, 1u);

  // Both the name and the switch differ from what the sound holds, so either one leaking through a
  // cancel would show.
  dialogs.answer = {true, "other.wav", "", false};
  dialogs.result = platform::IDCANCEL;
  EXPECT_FALSE(s.edit_properties(0));
  EXPECT_EQ(s.wav_name, "rec2.wav");
  EXPECT_EQ(s.locked, 1u);

  // A new sound opens in record mode.
  sound_object fresh(0, 1000);
  dialogs.result = platform::IDOK;
  dialogs.answer = {true, "other.wav", "", false};
  EXPECT_TRUE(fresh.edit_properties(0));
  EXPECT_FALSE(dialogs.seen.has_file);
  EXPECT_EQ(fresh.wav_name, "other.wav");
  // The checks above are all EXPECT, which do not return on failure, so this line is reached even
  // when one of them fails.
  set_property_dialogs(previous);
}
