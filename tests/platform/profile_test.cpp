/*
 * Settings are written through one Profile and read back through another object on the same ini
 * file, so the values must survive outside the writer. The tests also cover the defaults for
 * missing or unsuitable values, the wiping of sections, and the folder taken from the environment.
 * Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include "platform/profile.h"
#include "test_support.h"

using platform::Profile;

TEST(Profile, ValuesRoundTripThroughTheFile) {
  testsupport::TempDir dir;
  const auto ini = dir / "Orvanto.ini";
  {
    // The inner scope ends this Profile before the next one opens the file.
    Profile p(ini);
    EXPECT_EQ(p.get_int("config", "capture_mode", 7), 7);
    EXPECT_TRUE(p.write_int("config", "capture_mode", -3));
    EXPECT_TRUE(p.write_string("application", "default_dir", "/home/u/Projekte \xC3\xA9"));
    // The bytes include 0 and 255, which a store that treated them as plain text could lose.
    EXPECT_TRUE(p.write_binary("config", "capture_rect", {0, 1, 2, 255}));
    p.sync();
  }
  Profile p(ini);
  EXPECT_EQ(p.get_int("config", "capture_mode", 7), -3);
  EXPECT_EQ(p.get_string("application", "default_dir"), "/home/u/Projekte \xC3\xA9");
  EXPECT_EQ(p.get_string("application", "missing", "dflt"), "dflt");
  EXPECT_EQ(*p.get_binary("config", "capture_rect"), (std::vector<uint8_t>{0, 1, 2, 255}));
  EXPECT_FALSE(p.get_binary("config", "nothing").has_value());
  // A text value is not an integer.
  p.write_string("config", "word", "abc");
  EXPECT_EQ(p.get_int("config", "word", 5), 5);
}

TEST(Profile, WipeRemovesEverySectionButKeepsTopLevelValues) {
  testsupport::TempDir dir;
  // QSettings keeps keys that have no section under [General], so `kept` is read below without a
  // prefix.
  const std::string kIni = "[General]\nkept=7\n\n[cb]\nstate=1\n";
  testsupport::write_file(dir / "x.ini", std::vector<uint8_t>(kIni.begin(), kIni.end()));
  Profile p(dir / "x.ini");
  p.write_int("application", "one", 1);
  p.write_int("config", "two", 2);
  p.wipe();
  EXPECT_FALSE(p.contains("application", "one"));
  EXPECT_EQ(p.get_int("config", "two", 0), 0);
  EXPECT_FALSE(p.contains("cb", "state"));
  // Another reader of the file sees the same.
  QSettings again(QString::fromStdString((dir / "x.ini").string()), QSettings::IniFormat);
  EXPECT_EQ(again.value("kept").toInt(), 7);
  EXPECT_FALSE(again.contains("config/two"));
}

TEST(Profile, AppProfileFollowsXdgConfigHome) {
  testsupport::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  // Only the path is compared; the test does not create the folder.
  EXPECT_EQ(platform::profile_folder(), dir.path() / "Belmaric");
}
