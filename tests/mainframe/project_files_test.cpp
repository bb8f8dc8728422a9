// The file commands' rules on real folders: the folder a project goes
// into, the folder Open starts in next, the same project under another
// name, copying sound files, and discarding a recording that was never
// saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "items/sound_object.h"
#include "mainframe/project_files.h"
#include "movie/vistrel.h"
#include "project_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using projectfix::MakeProject;
using projectfix::ReadBytes;
using projectfix::SoundBytes;

namespace {

TEST(ProjectFiles, FolderTextJoinsRootAndName) {
  const struct {
    const char* root;
    const char* name;
    const char* folder;
  } rows[] = {
      {"", "demo", "demo"},           {"/", "demo", "/demo"},         {"/home/ann", "demo", "/home/ann/demo"},
      {"/home/ann/", "demo", "/home/ann/demo"}, {"/home/ann", "", "/home/ann/"},
  };
  for (const auto& r : rows) EXPECT_EQ(ProjectFolderText(r.root, r.name), r.folder) << r.root << " + " << r.name;
}

TEST(ProjectFiles, OpenStartsNextInTheFolderAboveAProjectFolder) {
  const struct {
    const char* chosen;
    const char* remembered;
  } rows[] = {
      {"/home/ann/demo/demo.mvq", "/home/ann/"},  // the project's own folder is left
      {"/demo/demo.mvq", "/"},
      {"/demo.mvq", "/"},
      {"/a/b/c.mvq", "/a/b/"},
      {"/a/Demo/demo.mvq", "/a/Demo/"},  // compared exactly
      {"/a/demo/demo.v2.mvq", "/a/demo/"},
  };
  for (const auto& r : rows) EXPECT_EQ(RememberedOpenFolder(r.chosen), r.remembered) << r.chosen;
}

TEST(ProjectFiles, SameFileSeesThroughDotsAndLinks) {
  testsupport::TempDir dir;
  const fs::path project = MakeProject(dir / "demo", "demo", 0x336699);
  const fs::path other = MakeProject(dir / "other", "other", 0x336699);
  fs::create_directory_symlink(dir / "demo", dir / "link");
  EXPECT_TRUE(SameFile(project, dir.path() / "demo" / "." / "demo.mvq"));
  EXPECT_TRUE(SameFile(project, dir / "link" / "demo.mvq"));
  EXPECT_FALSE(SameFile(project, other));
  EXPECT_FALSE(SameFile(project, dir / "demo" / "DEMO.mvq"));  // another name on this file system
  EXPECT_FALSE(SameFile(dir / "missing.mvq", dir / "missing.mvq"));
}

TEST(ProjectFiles, SoundFilesAreCopiedAndTheOldOnesKept) {
  testsupport::TempDir dir;
  const fs::path project = MakeProject(dir / "demo", "demo", 0x336699, {"voice.wav", "music.wav"});
  vistrel movie;
  ASSERT_EQ(movie.load(project), 1);
  EXPECT_EQ(MovieSoundFiles(movie), (std::vector<std::string>{"music.wav", "voice.wav"}));
  fs::create_directories(dir / "copy");
  movie.folder = (dir / "copy").string();
  EXPECT_EQ(CopySoundFiles(movie, (dir / "demo").string(), false), 0);
  for (const char* name : {"voice.wav", "music.wav"}) {
    EXPECT_EQ(ReadBytes(dir / "copy" / name), SoundBytes(name)) << name;
    EXPECT_EQ(ReadBytes(dir / "demo" / name), SoundBytes(name)) << name;
  }
  // Into its own folder: nothing is copied onto itself, nothing emptied.
  movie.folder = (dir / "demo").string();
  EXPECT_EQ(CopySoundFiles(movie, (dir / "demo").string(), true), 0);
  EXPECT_EQ(ReadBytes(dir / "demo" / "voice.wav"), SoundBytes("voice.wav"));
  // Moving: the source goes once its copy is there; a missing source takes
  // nothing with it.
  fs::create_directories(dir / "moved");
  movie.folder = (dir / "moved").string();
  fs::remove(dir / "copy" / "music.wav");
  EXPECT_EQ(CopySoundFiles(movie, (dir / "copy").string(), true), 1);
  EXPECT_EQ(ReadBytes(dir / "moved" / "voice.wav"), SoundBytes("voice.wav"));
  EXPECT_FALSE(fs::exists(dir / "copy" / "voice.wav"));
  EXPECT_FALSE(fs::exists(dir / "moved" / "music.wav"));
}

TEST(ProjectFiles, ASoundNameWithAFolderIsNeverFollowed) {
  testsupport::TempDir dir;
  projectfix::WriteBytes(dir / "secret.wav", SoundBytes("secret.wav"));
  const fs::path project = MakeProject(dir / "demo", "demo", 0x336699, {"../secret.wav", "ok.wav"});
  vistrel movie;
  ASSERT_EQ(movie.load(project), 1);
  EXPECT_EQ(MovieSoundFiles(movie), std::vector<std::string>{"ok.wav"});
  fs::create_directories(dir / "new" / "deeper");
  movie.folder = (dir / "new" / "deeper").string();
  EXPECT_EQ(CopySoundFiles(movie, (dir / "demo").string(), true), 0);
  EXPECT_TRUE(fs::exists(dir / "secret.wav"));
  EXPECT_FALSE(fs::exists(dir / "new" / "secret.wav"));
}

TEST(ProjectFiles, DiscardingARecordingDeletesOnlyItsOwnFiles) {
  testsupport::TempDir dir;
  // Recorded into a folder that held other files: they stay, and so does
  // the folder.
  const fs::path shared = dir / "Music";
  fs::create_directories(shared);
  projectfix::WriteBytes(shared / "unrelated.txt", {1, 2, 3});
  const fs::path project = MakeProject(shared, "Music", 0x336699, {"Music.wav", "link.wav"});
  projectfix::WriteBytes(dir / "elsewhere.wav", {4, 5, 6});
  fs::remove(shared / "link.wav");
  fs::create_symlink(dir / "elsewhere.wav", shared / "link.wav");
  projectfix::WriteBytes(shared / "Music.mp3", {7});
  {
    vistrel movie;
    ASSERT_EQ(movie.load(project), 1);
    movie.unsaved_recording = 1;
    DiscardRecording(movie);
  }
  EXPECT_FALSE(fs::exists(project));
  EXPECT_FALSE(fs::exists(shared / "Music.wav"));
  EXPECT_FALSE(fs::exists(shared / "Music.mp3"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(shared / "link.wav")));
  EXPECT_TRUE(fs::exists(dir / "elsewhere.wav"));  // the link's target is not the recording's
  EXPECT_TRUE(fs::exists(shared / "unrelated.txt"));

  // A folder of its own goes with its files.
  const fs::path own = MakeProject(dir / "rec", "rec", 0x336699, {"rec.wav"});
  vistrel movie;
  ASSERT_EQ(movie.load(own), 1);
  DiscardRecording(movie);
  EXPECT_FALSE(fs::exists(dir / "rec"));
}

}  // namespace
