/*
 * Checks where data files are looked up and where they are written, with the program folder and
 * the user's data folder both moved into temporary directories. A lookup prefers the user's copy
 * to the program's, and a write goes to the program folder unless that folder refuses writes or
 * the user already has a copy. Each test sets XDG_DATA_HOME and the program folder before its
 * first query, since settings from an earlier test in the same process would otherwise still
 * apply.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/app_folder.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(AppFolder, DataFilesAreFoundUserCopyFirst) {
  testsupport::TempDir app, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  platform::set_app_folder(app.path());
  // Backslashes in the name become path separators, and a file found in neither folder gives an
  // empty path.
  EXPECT_EQ(platform::data_relative_path("mouse\\arrow.dat"), fs::path("mouse/arrow.dat"));
  EXPECT_TRUE(platform::find_data_file("mouse\\arrow.dat").empty());

  fs::create_directories(app.path() / "mouse");
  testsupport::write_file(app.path() / "mouse/arrow.dat", {1});
  EXPECT_EQ(platform::find_data_file("mouse\\arrow.dat"), app.path() / "mouse/arrow.dat");

  const fs::path user = platform::user_data_folder() / "mouse/arrow.dat";
  fs::create_directories(user.parent_path());
  testsupport::write_file(user, {2});
  EXPECT_EQ(platform::find_data_file("mouse\\arrow.dat"), user);
}

TEST(AppFolder, WritesGoToTheUserFolderWhenTheProgramFolderIsReadOnly) {
  testsupport::TempDir app, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  platform::set_app_folder(app.path());
  EXPECT_EQ(platform::writable_data_file("group.dat"), app.path() / "group.dat");

  // On a read-only file system even root is refused.
  const fs::path user_copy = platform::user_data_folder() / "group.dat";
  const int verdict = testsupport::in_read_only_folder(app.path(), [&] {
    const fs::path chosen = platform::writable_data_file("group.dat");
    if (chosen != user_copy) std::fprintf(stderr, "read-only program folder, written to %s\n", chosen.c_str());
    return chosen == user_copy;
  });
  // A negative verdict means the read-only folder could not be set up. Root stops here because
  // permission bits would not hold it back, while another user goes on to the chmod check below.
  if (verdict < 0 && ::geteuid() == 0) GTEST_SKIP() << "no private read-only mount can be made here";
  if (verdict >= 0) {
    EXPECT_EQ(verdict, 1);
  }

  // A folder without write permission, for a user who is not root.
  if (::geteuid() != 0) {
    ::chmod(app.path().c_str(), 0555);
    // EXPECT carries on after a failure, so the write permission is still given back.
    EXPECT_EQ(platform::writable_data_file("group.dat"), user_copy);
    ::chmod(app.path().c_str(), 0755);
  }
}

// Once the user has a copy, it is the one written: the copy in the program
// folder would never be read while it is there.
TEST(AppFolder, WritesGoToTheUsersCopyWhenThereIsOne) {
  testsupport::TempDir app, data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  platform::set_app_folder(app.path());
  testsupport::write_file(app.path() / "group.dat", {1});
  EXPECT_EQ(platform::writable_data_file("group.dat"), app.path() / "group.dat");
  const fs::path user_copy = platform::user_data_folder() / "group.dat";
  fs::create_directories(user_copy.parent_path());
  testsupport::write_file(user_copy, {2});
  EXPECT_EQ(platform::writable_data_file("group.dat"), user_copy);
  EXPECT_EQ(platform::find_data_file("group.dat"), user_copy);
}
