// What the frame keeps between sessions: the recent-project list in the
// profile and the group library in "group.dat".
#include <gtest/gtest.h>

#include "items/shape_objects.h"
#include "mainframe/group_library.h"
#include "mainframe/recent_files.h"
#include "platform/profile.h"
#include "test_support.h"

namespace {

// Six paths go in and the oldest drops out, which leaves 6, 5, 4, 3, 2. Adding 4 again moves it to
// the front without changing the length.
TEST(RecentFiles, FiveKeptMostRecentFirstAndOrderSurvivesARestart) {
  testsupport::TempDir dir;
  RecentFiles recent;
  for (int i = 1; i <= 6; ++i) recent.Add("/p/" + std::to_string(i) + ".mvq");
  ASSERT_EQ(recent.entries().size(), 5u);
  EXPECT_EQ(recent.entries().front(), "/p/6.mvq");
  EXPECT_EQ(recent.entries().back(), "/p/2.mvq");  // 1 fell off
  recent.Add("/p/4.mvq");                           // opened again: to the top, not twice
  EXPECT_EQ(recent.entries(), (std::vector<std::string>{"/p/4.mvq", "/p/6.mvq", "/p/5.mvq", "/p/3.mvq", "/p/2.mvq"}));
  // An empty path is ignored; if it were added, it would push a real entry off the full list.
  recent.Add("");
  EXPECT_EQ(recent.entries().size(), 5u);

  platform::Profile profile(dir / "p.ini");
  // The keys are numbered from oldest to newest, the reverse of entries(), so Load has to turn the
  // order round again for the lists to match.
  recent.Save(profile);
  EXPECT_EQ(profile.get_int("application", "recent_num", 0), 5);
  EXPECT_EQ(profile.get_string("application", "recent_file_0"), "/p/2.mvq");  // oldest first
  RecentFiles again;
  again.Load(profile);
  EXPECT_EQ(again.entries(), recent.entries());
}

TEST(RecentFiles, AnAbsurdStoredCountIsHeld) {
  testsupport::TempDir dir;
  platform::Profile profile(dir / "p.ini");
  profile.write_int("application", "recent_num", 2147483647);
  profile.write_string("application", "recent_file_0", "/a.mvq");
  RecentFiles recent;
  recent.Load(profile);  // reads at most 64 keys, not two billion
  // Of the keys that are tried only recent_file_0 exists, and the missing ones add no empty
  // entries.
  EXPECT_EQ(recent.entries(), std::vector<std::string>{"/a.mvq"});
}

// Builds a group of one rectangle, 10 wide, starting at x. The x serves as a mark by which a test
// can recognise the group after it was saved and loaded.
std::unique_ptr<group_object, object_deleter> MakeGroup(int x) {
  std::unique_ptr<group_object, object_deleter> g(new group_object(0, 1000));
  ObjectPtr r(new rect_object(0, 1000));
  r->x1 = x;
  r->x2 = x + 10;
  g->add_child(std::move(r));
  return g;
}

TEST(GroupLibrary, RoundTripWithItsHeader) {
  testsupport::TempDir dir;
  const auto file = dir / "group.dat";
  {
    GroupLibrary lib;
    ASSERT_TRUE(lib.Add("first", MakeGroup(5)));
    ASSERT_TRUE(lib.Add("zweite Gruppe", MakeGroup(7)));
    ASSERT_TRUE(lib.Save(file));
  }
  const auto bytes = testsupport::read_file(file);
  ASSERT_GE(bytes.size(), 8u);
  // The second four bytes are the number of groups, low byte first: 2 here.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{0x14, 0, 0, 0, 2, 0, 0, 0}));
  GroupLibrary lib;
  lib.Load(file);
  ASSERT_EQ(lib.entries().size(), 2u);
  EXPECT_EQ(lib.entries()[1].name, "zweite Gruppe");
  ASSERT_EQ(lib.entries()[1].group->children.size(), 1u);
  // The 7 given to MakeGroup shows that the group's contents came back under the right name, not
  // just the names.
  EXPECT_EQ(lib.entries()[1].group->children.front()->x1, 7);
}

TEST(GroupLibrary, DamagedFileIsKeptAsideAndACountBeyondTheLimitIsLeftAlone) {
  testsupport::TempDir dir;
  const auto file = dir / "group.dat";
  {
    GroupLibrary lib;
    lib.Add("a", MakeGroup(1));
    lib.Save(file);
  }
  auto bytes = testsupport::read_file(file);
  bytes.resize(bytes.size() - 3);  // cut short
  testsupport::write_file(file, bytes);
  {
    GroupLibrary lib;
    // A file that breaks off in the middle gives no entries and is moved to group.dat.bad with its
    // bytes unchanged, so the next save cannot destroy what is left of it.
    lib.Load(file);
    EXPECT_TRUE(lib.entries().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(testsupport::read_file(dir / "group.dat.bad"), bytes);
  }
  // 300 groups: not read, nothing added, and the file is never replaced.
  const std::vector<uint8_t> big{0x14, 0, 0, 0, 0x2C, 0x01, 0, 0, 1, 2, 3};
  testsupport::write_file(file, big);
  {
    GroupLibrary lib;
    lib.Load(file);
    EXPECT_TRUE(lib.entries().empty());
    // The count bytes 2C 01 read as 0x012C = 300, above the limit of 256. Unlike the damaged file,
    // this one stays under its own name, and the library remembers the reason and the path.
    EXPECT_EQ(lib.refusal(), GroupLibrary::Refusal::kTooManyGroups);
    EXPECT_EQ(lib.refused_file(), file);
    EXPECT_FALSE(lib.Add("new", MakeGroup(2)));
    EXPECT_TRUE(lib.entries().empty());
    // Save returns true here although it leaves the file alone; the comparison of the bytes below
    // shows that nothing was written.
    EXPECT_TRUE(lib.Save(file));
  }
  EXPECT_EQ(testsupport::read_file(file), big);
  // A good file again is read and written as before.
  {
    GroupLibrary lib;
    // Eight bytes with a count of 0 are a valid empty library, so nothing is refused and Add works
    // again.
    testsupport::write_file(file, {0x14, 0, 0, 0, 0, 0, 0, 0});
    lib.Load(file);
    EXPECT_EQ(lib.refusal(), GroupLibrary::Refusal::kNone);
    EXPECT_TRUE(lib.Add("new", MakeGroup(2)));
    EXPECT_TRUE(lib.Save(file));
  }
  EXPECT_GT(testsupport::read_file(file).size(), 8u);
}

TEST(GroupLibrary, TheLibraryHoldsAtMost256) {
  GroupLibrary lib;
  // The same name is accepted every time: Add does not check for duplicates, so callers who want
  // unique names must check before adding.
  for (size_t i = 0; i < GroupLibrary::kMaxEntries; ++i) ASSERT_TRUE(lib.Add("g", MakeGroup(0)));
  EXPECT_FALSE(lib.Add("one too many", MakeGroup(0)));
  EXPECT_EQ(lib.entries().size(), GroupLibrary::kMaxEntries);
}

}  // namespace
