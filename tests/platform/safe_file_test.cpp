#include <gtest/gtest.h>

#include "platform/safe_file.h"
#include "test_support.h"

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
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  platform::SafeFileWriter w;
  ASSERT_TRUE(w.open(target));
  std::fputs("new", w.file());
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
  platform::SafeFileWriter bad;
  EXPECT_FALSE(bad.open(dir / "no/such/folder/x.mvq"));
  EXPECT_FALSE(bad.error().empty());
}
