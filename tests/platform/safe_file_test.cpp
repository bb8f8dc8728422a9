/*
 * SafeFileWriter is driven through its whole sequence here: open a target, write through file(),
 * then commit, or leave it uncommitted. The tests look at the folder afterwards for the target's
 * bytes, its mode and any leftover names. Whether temporary files have a name is a static switch
 * shared by all writers, so tests that turn it off turn it on again. Crashes are real ones: a
 * forked child is killed in the middle of a save.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/safe_file.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Sorted because directory iteration has no fixed order. Names with a leading dot are included,
// and they sort before names that start with a letter.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Links are followed, so this is the mode of the file they lead to. The mask drops the file type
// and keeps the permission and special bits.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// The steps stop at the first failure; without a commit the writer is destroyed and the target is
// left alone.
bool Save(const fs::path& target, const std::string& text) {
  platform::SafeFileWriter w;
  return w.open(target) && std::fputs(text.c_str(), w.file()) >= 0 && w.commit();
}

// A save killed after writing a megabyte, before its rename.
void KilledSave(const fs::path& target, bool unnamed) {
  // Empties the stdio buffers so that the child does not inherit output still waiting to be
  // written.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set after the fork, so only the child's copy of the switch changes.
    platform::SafeFileWriter::set_unnamed_temp_files(unnamed);
    platform::SafeFileWriter w;
    // _exit leaves without running the parent's test clean-up in the child. It is a normal exit,
    // so WIFSIGNALED is false below and the failed open is reported.
    if (!w.open(target)) ::_exit(1);
    const std::vector<uint8_t> bytes(1 << 20, 7);
    std::fwrite(bytes.data(), 1, bytes.size(), w.file());
    // Pushes the bytes out of the stdio buffer, so the temporary file has contents when the child
    // dies. SIGKILL then leaves no chance for a destructor to tidy up.
    std::fflush(w.file());
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
}

// Sets both times an hour back, so that a file kept by the clean-up is not kept merely for being
// new. For a link, its own times are changed.
void MakeOld(const fs::path& p) {
  const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

TEST(SafeFile, ReplacesOnlyOnCommit) {
  testsupport::TempDir dir;
  const auto target = dir / "p.mvq";
  testsupport::write_file(target, {1, 2, 3});
  {
    platform::SafeFileWriter w;
    ASSERT_TRUE(w.open(target));
    std::fputs("new", w.file());
    // abandoned: the old file stays and no temporary remains
  }
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{1, 2, 3}));
  // One entry is the target itself, so the abandoned writer left no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  platform::SafeFileWriter w;
  ASSERT_TRUE(w.open(target));
  std::fputs("new", w.file());
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
  platform::SafeFileWriter bad;
  EXPECT_FALSE(bad.open(dir / "no/such/folder/x.mvq"));
  EXPECT_EQ(bad.error(), std::strerror(ENOENT));
}

// A killed save leaves the old file and nothing else; where the temporary
// file must have a name, the next save in the folder removes it, and only
// files of that pattern that no live write holds.
TEST(SafeFile, KilledSavesLeaveNothingBehind) {
  testsupport::TempDir dir;
  const auto target = dir / "p.mvq";
  testsupport::write_file(target, {1, 2, 3});

  // An unnamed temporary file has no directory entry, so the system frees it when the killed
  // process goes.
  KilledSave(target, true);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"p.mvq"});
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{1, 2, 3}));

  KilledSave(target, false);
  auto names = Entries(dir.path());
  ASSERT_EQ(names.size(), 2u);
  // The leftover starts with a dot and so sorts before p.mvq.
  const std::string leftover = names[0];
  EXPECT_TRUE(platform::SafeFileWriter::is_temp_file_name(leftover)) << leftover;
  EXPECT_EQ(leftover.rfind(".p.mvq.", 0), 0u) << leftover;
  MakeOld(dir / leftover);

  // Not ours, or ours and in use: kept.
  for (const char* name : {".p.mvq.backup", "p.mvq.abcdef.orvpart", ".p.mvq.abc.orvpart", ".p.mvq.ab-def.orvpart"}) {
    // Each name misses the pattern in one way: another ending, no leading dot, too few characters
    // in the middle part, or a hyphen in it.
    testsupport::write_file(dir / name, {9});
    MakeOld(dir / name);
  }
  // The live writer needs a named temporary file, or the clean-up would have nothing to find. The
  // switch goes back right after open, which has already made the file.
  platform::SafeFileWriter::set_unnamed_temp_files(false);
  platform::SafeFileWriter live;
  ASSERT_TRUE(live.open(dir / "q.mvq"));
  platform::SafeFileWriter::set_unnamed_temp_files(true);
  std::string live_temp;
  for (const auto& name : Entries(dir.path()))
    if (name.rfind(".q.mvq.", 0) == 0) live_temp = name;
  ASSERT_FALSE(live_temp.empty());
  // As old as the dead one, so only being held by a live writer can keep it.
  MakeOld(dir / live_temp);

  // This save of an unrelated file in the same folder is what must have cleared the dead leftover.
  ASSERT_TRUE(Save(dir / "other.mvq", "x"));
  names = Entries(dir.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), leftover), 0) << "the dead save's file stays";
  EXPECT_EQ(std::count(names.begin(), names.end(), live_temp), 1) << "a live save's file was removed";
  for (const char* name : {".p.mvq.backup", "p.mvq.abcdef.orvpart", ".p.mvq.abc.orvpart", ".p.mvq.ab-def.orvpart"})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  std::fputs("live", live.file());
  // The commit still needs its temporary file, which shows that the clean-up left it usable.
  ASSERT_TRUE(live.commit()) << live.error();
  EXPECT_EQ(testsupport::read_file(dir / "q.mvq"), (std::vector<uint8_t>{'l', 'i', 'v', 'e'}));
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{1, 2, 3}));
}

// Saving keeps the file's permission bits; a new file gets the umask's.
// Both forms of temporary file.
TEST(SafeFile, SavesKeepTheModeAndNewFilesFollowTheUmask) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    platform::SafeFileWriter::set_unnamed_temp_files(unnamed);
    testsupport::TempDir dir;
    const auto priv = dir / "private.mvq";
    testsupport::write_file(priv, {1});
    ::chmod(priv.c_str(), 0600);
    ASSERT_TRUE(Save(priv, "a"));
    EXPECT_EQ(ModeOf(priv), 0600u);
    ::chmod(priv.c_str(), 0640);
    ASSERT_TRUE(Save(priv, "b"));
    EXPECT_EQ(ModeOf(priv), 0640u);

    // New files start from 0666: a umask of 027 gives 0640 and one of 022 gives 0644. The umask
    // belongs to the whole process, so the old one is put back afterwards.
    const mode_t old_mask = ::umask(027);
    ASSERT_TRUE(Save(dir / "new1.mvq", "c"));
    ::umask(022);
    ASSERT_TRUE(Save(dir / "new2.mvq", "c"));
    ::umask(old_mask);
    EXPECT_EQ(ModeOf(dir / "new1.mvq"), 0640u);
    EXPECT_EQ(ModeOf(dir / "new2.mvq"), 0644u);
  }
  platform::SafeFileWriter::set_unnamed_temp_files(true);
}

// A link at the target is followed, through a chain, to a file that may not
// exist yet; the links stay links. A loop of links is refused.
TEST(SafeFile, WritesThroughSymbolicLinks) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "real");
  testsupport::write_file(dir / "real" / "p.mvq", {1});
  ::chmod((dir / "real" / "p.mvq").c_str(), 0600);
  // A relative target counts from the link's own folder, while the next link is absolute, so the
  // chain needs both kinds resolved.
  fs::create_symlink("real/p.mvq", dir / "mid.mvq");
  fs::create_symlink(dir / "mid.mvq", dir / "link.mvq");
  ASSERT_TRUE(Save(dir / "link.mvq", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.mvq"));
  EXPECT_TRUE(fs::is_symlink(dir / "mid.mvq"));
  EXPECT_EQ(testsupport::read_file(dir / "real" / "p.mvq"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(ModeOf(dir / "real" / "p.mvq"), 0600u);
  // No temporary file is left in the folder of the links either.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"link.mvq", "mid.mvq", "real"}));

  // The target does not exist yet, so the save has to create it at the far end and not replace the
  // link.
  fs::create_symlink("real/later.mvq", dir / "dangling.mvq");
  ASSERT_TRUE(Save(dir / "dangling.mvq", "x"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.mvq"));
  EXPECT_EQ(testsupport::read_file(dir / "real" / "later.mvq"), (std::vector<uint8_t>{'x'}));

  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  platform::SafeFileWriter w;
  EXPECT_FALSE(w.open(dir / "loop1"));
  EXPECT_EQ(w.error(), std::strerror(ELOOP));
}
