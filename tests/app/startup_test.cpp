// Start-up's rules: the build string, the profile's version check, the
// command line, the user's language and the running-instance record with
// its hand-over bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLocale>

#include "app/build_info.h"
#include "app/command_line.h"
#include "app/lang_id.h"
#include "app/language_list.h"
#include "app/running_instance.h"
#include "app/special_folder.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(BuildString, FirstFourBytesOfTheBuildFile) {
  // The expected text is "2.0 (" plus at most four bytes, cut at the first zero byte: "abcdef"
  // gives "abcd", while "ab\0cd" gives "ab". Rows holding a zero byte pass their length, since
  // std::string built from a plain literal would stop there itself.
  struct Row {
    std::string bytes;
    const char* expected;
  } rows[] = {
      {std::string("ab\0cd", 5), "2.0 (ab)"},
      {"abcdef", "2.0 (abcd)"},
      {"0001", "2.0 (0001)"},
      {"", "2.0 ()"},
      {std::string("\0abc", 4), "2.0 ()"},
  };
  for (const Row& r : rows) EXPECT_EQ(BuildStringFromBytes(r.bytes), r.expected);

  TempDir dir;
  EXPECT_EQ(BuildStringFromFile(dir / "Orvanto.build"), "2.0 ()");  // missing
  // Five bytes are written so that the newline an editor would leave after the four characters is
  // seen to be dropped.
  testsupport::write_file(dir / "Orvanto.build", {'w', 'x', 'y', 'z', '\n'});
  platform::set_app_folder(dir.path());
  EXPECT_EQ(GetBuildString(), "2.0 (wxyz)");
  // The application folder is set for the whole process, so it is put back before other tests ask
  // for it.
  platform::set_app_folder({});
}

TEST(VersionCheck, ANewBuildStartsWithAFreshProfile) {
  // The stored string is compared exactly: "2.0 (ABCD)" against a current "2.0 (abcd)" differs
  // only in case and still wipes. A profile with no stored version counts as one from another
  // build.
  struct Row {
    const char* stored;  // null: never stored
    bool wiped;
  } rows[] = {{nullptr, true}, {"2.0 (0001)", false}, {"2.0 (0002)", true}, {"2.0 (ABCD)", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stored ? r.stored : "(none)");
    TempDir dir;
    const std::string ini = "[General]\nkept=1\n";
    testsupport::write_file(dir / "p.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    platform::Profile p(dir / "p.ini");
    if (r.stored) p.write_string("config", "vertion", r.stored);
    p.write_int("application", "capture_rate", 5);
    p.write_int("cb", "layout", 3);
    // The current build is "2.0 (0001)" except for the ABCD row, which needs the same letters in
    // lower case.
    EXPECT_EQ(CheckProfileVersion(p, r.stored && std::string(r.stored) == "2.0 (ABCD)" ? "2.0 (abcd)" : "2.0 (0001)"),
              r.wiped);
    // A wipe takes the program's own sections "application" and "cb"; the "General" entry written
    // by hand above must survive it, which the raw file text shows at the end.
    EXPECT_EQ(p.contains("application", "capture_rate"), !r.wiped);
    EXPECT_EQ(p.contains("cb", "layout"), !r.wiped);
    EXPECT_TRUE(p.contains("config", "vertion"));
    // A second Profile on the same file proves that the new version reached the disk and not just
    // the memory of the first object.
    platform::Profile reread(dir / "p.ini");
    EXPECT_EQ(reread.get_string("config", "vertion"),
              r.stored && std::string(r.stored) == "2.0 (ABCD)" ? "2.0 (abcd)" : "2.0 (0001)");
    const auto text = testsupport::read_file(dir / "p.ini");
    EXPECT_NE(std::string(text.begin(), text.end()).find("kept=1"), std::string::npos);
  }
}

TEST(SystemVersion, NumbersFromTheKernelRelease) {
  struct Row {
    const char* release;
    uint32_t major, minor, build;
  } rows[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.15.133.1-microsoft", 5, 15, 133}, {"4.19", 4, 19, 0}, {"x", 0, 0, 0}};
  for (const Row& r : rows) {
    const SystemVersion v = SystemVersionFromRelease("Linux", r.release);
    EXPECT_EQ(v.major, r.major) << r.release;
    EXPECT_EQ(v.minor, r.minor) << r.release;
    EXPECT_EQ(v.build, r.build) << r.release;
  }
  // The release of the machine running the test can't be predicted, so it is just required to be
  // there.
  EXPECT_FALSE(ReadSystemVersion().release.empty());
}

TEST(CommandLine, FileArgumentFromTheArguments) {
  // Arguments are joined with one blank, and a quote at either end is dropped even without its
  // partner. The file keeps its case, while the switches are recognised in any case, and only when
  // nothing follows them: "-ppbeginrecord x" is an ordinary file argument.
  struct Row {
    std::vector<const char*> args;
    const char* file;
    StartSwitch kind;
  } rows[] = {
      {{}, "", StartSwitch::kNone},
      {{"\""}, "", StartSwitch::kNone},
      {{"\"/a b/c.mvq\""}, "/a b/c.mvq", StartSwitch::kNone},
      {{"/a", "b/c.mvq"}, "/a b/c.mvq", StartSwitch::kNone},
      {{"\"/a", "b/c.mvq\""}, "/a b/c.mvq", StartSwitch::kNone},
      {{"\"/d/x.mvq"}, "/d/x.mvq", StartSwitch::kNone},
      {{"/d/x.mvq\""}, "/d/x.mvq", StartSwitch::kNone},
      {{"/Dir/File.MVQ"}, "/Dir/File.MVQ", StartSwitch::kNone},
      {{"-PPBEGINRECORD"}, "-PPBEGINRECORD", StartSwitch::kBeginRecord},
      {{"\"-ppendrecord\""}, "-ppendrecord", StartSwitch::kEndRecord},
      {{"-ppAddinConfig"}, "-ppAddinConfig", StartSwitch::kAddinConfig},
      {{"-ppbeginrecord", "x"}, "-ppbeginrecord x", StartSwitch::kNone},
  };
  for (const Row& r : rows) {
    std::vector<const char*> argv{"orvanto"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    // A real argv ends with a null pointer that argc doesn't count, hence the size less one below:
    // "/a" and "b/c.mvq" make four entries and an argc of 3.
    argv.push_back(nullptr);
    const std::string file =
        FileArgumentFromCommandLine(JoinCommandLine(static_cast<int>(argv.size()) - 1, argv.data()));
    EXPECT_EQ(file, r.file);
    EXPECT_EQ(ClassifyFileArgument(file), r.kind) << r.file;
  }
}

TEST(UserLanguage, LocalesGiveTheSystemsLanguageIds) {
  struct Row {
    const char* locale;
    uint16_t id;
  } rows[] = {{"en_US", 0x0409}, {"en_GB", 0x0809}, {"de_DE", 0x0407}, {"de_AT", 0x0C07}, {"de_CH", 0x0807},
              {"fr_CA", 0x0C0C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
              {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"ja_JP", 0x0411}, {"ru_RU", 0x0419}, {"nb_NO", 0x0414},
              {"nn_NO", 0x0814}, {"C", 0x0409}};
  for (const Row& r : rows) EXPECT_EQ(LangIdFromLocale(QLocale(r.locale)), r.id) << r.locale;
  // The low ten bits are the primary language and the bits above them the sublanguage: 0x0C07 is 3
  // * 1024 + 7.
  EXPECT_EQ(PrimaryLangId(0x0C07), 7);
  EXPECT_EQ(SubLangId(0x0C07), 3);
}

TEST(UserLanguage, StartUpChoosesTheFileOrTheDefault) {
  LanguageList list;
  ASSERT_TRUE(ParseLanguageLine("9,1,English,english.res", list));
  ASSERT_TRUE(ParseLanguageLine("9,2,English (UK),uk.res", list));
  ASSERT_TRUE(ParseLanguageLine("7,1,Deutsch", list));
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // \xE7 escape.
  ASSERT_TRUE(ParseLanguageLine("12,1,Fran\xE7" "ais,../../outside.res", list));
  ASSERT_TRUE(ParseLanguageLine("10,1,Espa\xF1ol,/etc/passwd", list));
  ASSERT_TRUE(ParseLanguageLine("16,1,Italiano,lang/italiano.res", list));
  // The chosen number is the entry's place in the list counted from 1, and 0 stands for the
  // default, language.res. A sublanguage that isn't listed falls back to an entry of the same
  // primary language: 9/5 gets english.res. Entries with no file, an absolute path or one that
  // climbs out with ".." give the default, yet they keep their places, so Italiano is 6.
  struct Row {
    int primary, sub;
    const char* file;
    int chosen;
  } rows[] = {{9, 2, "uk.res", 2},           {9, 5, "english.res", 1},       {7, 1, "language.res", 0},
              {12, 1, "language.res", 0},    {10, 1, "language.res", 0},     {16, 1, "lang/italiano.res", 6},
              {3, 1, "language.res", 0},     {-1, 0, "language.res", 0}};
  for (const Row& r : rows) {
    // A value that no row expects, so a call that leaves the number unset fails even where 0 is
    // due.
    int chosen = 99;
    EXPECT_EQ(ChooseLanguageFile(list, r.primary, r.sub, chosen), r.file) << r.primary << "/" << r.sub;
    EXPECT_EQ(chosen, r.chosen) << r.primary << "/" << r.sub;
  }
}

TEST(RunningInstance, TheRecordIsEightBytesNamingAProcess) {
  TempDir dir;
  platform::Profile p(dir / "Orvanto.ini");
  EXPECT_FALSE(ReadRunningInstanceRecord(p));
  ASSERT_TRUE(RegisterRunningInstance(p, {4242, 0x3a00007}));
  // Two 32-bit numbers, low byte first: 4242 is 0x1092 and gives 92 10 00 00, then 0x3a00007 gives
  // 07 00 a0 03.
  EXPECT_EQ(*p.get_binary("application", "one"), (std::vector<uint8_t>{0x92, 0x10, 0, 0, 7, 0, 0xa0, 3}));
  // Another process's reader sees it at once.
  platform::Profile other(dir / "Orvanto.ini");
  const auto record = ReadRunningInstanceRecord(other);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->process_id, 4242u);
  EXPECT_EQ(record->window_id, 0x3a00007u);
  // A record of another size, or naming no process, names no instance.
  for (const auto& value : {std::vector<uint8_t>{1, 2, 3, 4}, std::vector<uint8_t>(9, 1), std::vector<uint8_t>(8, 0)}) {
    p.write_binary("application", "one", value);
    EXPECT_FALSE(ReadRunningInstanceRecord(p));
  }
}

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(RunningInstance, HandOverBytesAreCheckedBeforeAnythingIsDone) {
  const std::vector<uint8_t> open = EncodeHandOver({1958, "/home/ann/My demo/demo.mvq"});
  HandOver out;
  ASSERT_EQ(ParseHandOver(open, out), HandOverParse::kDone);
  EXPECT_EQ(out.message, 1958u);
  EXPECT_EQ(out.path, "/home/ann/My demo/demo.mvq");
  // Every prefix is incomplete, never bad.
  for (size_t n = 0; n < open.size(); ++n)
    EXPECT_EQ(ParseHandOver({open.begin(), open.begin() + static_cast<long>(n)}, out), HandOverParse::kIncomplete) << n;
  // These two messages carry no path, so an empty one is complete here, while 1958 with an empty
  // path is bad.
  for (uint32_t message : {1960u, 1825u}) {
    ASSERT_EQ(ParseHandOver(EncodeHandOver({message, ""}), out), HandOverParse::kDone) << message;
    EXPECT_EQ(out.message, message);
  }

  std::vector<uint8_t> trailing = open;
  trailing.push_back('x');
  std::vector<uint8_t> long_length = EncodeHandOver({1958, "/x"});
  // The path length starts at byte 8, low byte first. Its low byte stays 2, so this makes 0x2002.
  // The result must be bad and not incomplete, or a reader would go on waiting for bytes that are
  // over the limit.
  long_length[9] = 0x20;  // 8194 bytes announced
  // A path must be absolute, valid UTF-8, free of zero bytes and within kMaxHandOverPath; the row
  // with the slash in front of that many letters is one byte too long. One byte after a complete
  // message spoils it as well.
  const std::vector<std::vector<uint8_t>> bad = {
      bytes_of("GET / HTTP/1.1\r\n"),
      EncodeHandOver({1957, "/x"}),
      EncodeHandOver({1958, ""}),
      EncodeHandOver({1958, "relative/x.mvq"}),
      EncodeHandOver({1958, "-ppbeginrecord"}),
      EncodeHandOver({1958, std::string("/a\0b", 4)}),
      EncodeHandOver({1958, "/a\xFF\xFE"}),
      EncodeHandOver({1958, "/" + std::string(kMaxHandOverPath, 'a')}),
      EncodeHandOver({1959, "/x"}),
      EncodeHandOver({1825, "/x"}),
      long_length,
      trailing,
  };
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(ParseHandOver(bad[i], out), HandOverParse::kBad) << i;

  EXPECT_EQ(DecodeServerHello(EncodeServerHello(77)), 77u);
  EXPECT_FALSE(DecodeServerHello(bytes_of("ORVX\1\0\0\0")));
}

TEST(RunningInstance, TheSocketLivesInAPrivateFolderOfTheUser) {
  TempDir dir;
  const fs::path runtime = dir / "run";
  // The mode is set by chmod afterwards because the one a new folder gets depends on the umask.
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // A copy is kept because setenv may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string error;
  const fs::path a = InstanceSocketPath("/home/ann/.config/Belmaric/Orvanto.ini", &error);
  EXPECT_EQ(a.parent_path(), runtime);
  EXPECT_EQ(a.filename().string().rfind("Orvanto-", 0), 0u);
  // The name depends on the profile's full path and on nothing that changes between calls; this is
  // how a second start finds the first one's socket. Another folder or another file name gives
  // another socket.
  EXPECT_EQ(InstanceSocketPath("/home/ann/.config/Belmaric/Orvanto.ini", &error), a);
  EXPECT_NE(InstanceSocketPath("/tmp/other/Belmaric/Orvanto.ini", &error), a);
  EXPECT_NE(InstanceSocketPath("/home/ann/.config/Belmaric/Tessik.ini", &error), a);

  // A runtime folder others may enter is not used.
  ::chmod(runtime.c_str(), 0755);
  EXPECT_FALSE(IsPrivateFolder(runtime));
  const fs::path b = InstanceSocketPath("/home/ann/.config/Belmaric/Orvanto.ini", &error);
  EXPECT_NE(b.parent_path(), runtime);
  // An empty path is allowed, for a machine where no private folder can be had; any other answer
  // has to be in one.
  if (!b.empty()) {
    EXPECT_TRUE(IsPrivateFolder(b.parent_path()));
  }
  // Nor a symbolic link to a private folder.
  ::chmod(runtime.c_str(), 0700);
  // The target is back at 0700, so being a link is the one reason left for the refusal.
  fs::create_directory_symlink(runtime, dir / "link");
  EXPECT_FALSE(IsPrivateFolder(dir / "link"));
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST(SpecialFolder, DocumentsOrTheStoredDefault) {
  TempDir home;
  const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.path().c_str(), 1);
  // This goes into the profile shared by the whole process, so the entry is removed again below.
  platform::app_profile().write_string("config", "default_dir", (home / "fallback").string());
  // Not there and not to be made: the stored default.
  EXPECT_EQ(GetSpecialFolder(kCsidlPersonal, false), home / "fallback");
  const fs::path documents = GetSpecialFolder(kCsidlPersonal, true);
  EXPECT_TRUE(fs::is_directory(documents));
  EXPECT_EQ(documents.parent_path(), home.path());
  // Now that the folder exists it is found without leave to create it.
  EXPECT_EQ(GetSpecialFolder(kCsidlPersonal, false), documents);
  EXPECT_EQ(GetSpecialFolder(0x2B, true), home / "fallback");  // an id without a folder here
  platform::app_profile().remove("config", "default_dir");
  // With no stored default either, the application folder is the last resort.
  EXPECT_EQ(GetSpecialFolder(0x2B, false), platform::GetAppFolder());
  setenv("HOME", saved.c_str(), 1);
}

}  // namespace
