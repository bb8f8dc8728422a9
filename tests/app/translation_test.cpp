#include "app/translation.h"

#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>

#include <unistd.h>

#include "app/language_list.h"
#include "platform/app_folder.h"
#include "test_support.h"

namespace {

// The bytes of a literal with zero bytes inside, without its final zero.
template <size_t N>
std::string bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string bytes_of(const fs::path& p) {
  const auto b = testsupport::read_file(p);
  return std::string(b.begin(), b.end());
}
void put(const fs::path& p, std::string_view s) { testsupport::write_file(p, {s.begin(), s.end()}); }

fs::path data_dir() { return testsupport::source_dir() / "data"; }

// Each test starts from its own language file and leaves no table behind.
class TranslationTable : public ::testing::Test {
 protected:
  void TearDown() override {
    SetTranslationLearningPaused(0);
    CloseTranslationTable();
  }
  TempDir dir;
};

TEST_F(TranslationTable, ThreeTextsLoadAsAPairAndAnUntranslatedEntryAndSaveToTheExpectedBytes) {
  put(dir / "language.res", bytes("&File\0&Datei\0&Edit\0"));
  ASSERT_TRUE(LoadTranslationTable(dir / "language.res"));
  ASSERT_EQ(TranslationEntryCount(), 2);
  EXPECT_EQ(GetTranslationEntry(1).source, "&Edit");
  EXPECT_EQ(GetTranslationEntry(1).translation, "");
  EXPECT_FALSE(TranslationEntryUsed(0));

  EXPECT_EQ(TranslateText("&File"), "&Datei");
  EXPECT_TRUE(TranslationEntryUsed(0));
  EXPECT_EQ(TranslateText("&Edit"), "&Edit");  // untranslated: its own source
  EXPECT_FALSE(TranslationTableChanged());
  EXPECT_EQ(TranslateText("&file"), "&file");  // case counts: a new text, learned
  EXPECT_TRUE(TranslationTableChanged());
  ASSERT_EQ(TranslationEntryCount(), 3);
  EXPECT_TRUE(TranslationEntryUsed(2));

  CloseTranslationTable();  // writes the learned text back
  EXPECT_EQ(bytes_of(dir / "language.res"), bytes("&File\0&Datei\0&Edit\0\0&file\0\0"));
  EXPECT_EQ(TranslationEntryCount(), 0);
}

TEST_F(TranslationTable, LearningRules) {
  put(dir / "t.res", bytes("Open\0\xD6" "ffnen\0Close\0\0"));
  ASSERT_TRUE(LoadTranslationTable(dir / "t.res"));
  EXPECT_EQ(TranslateText("Open"), "\xC3\x96" "ffnen");  // Windows-1252 on disk, UTF-8 in memory

  // A text that is already a translation is neither learned nor marked.
  EXPECT_EQ(TranslateText("\xC3\x96" "ffnen"), "\xC3\x96" "ffnen");
  EXPECT_EQ(TranslationEntryCount(), 2);
  EXPECT_FALSE(TranslationEntryUsed(1));
  EXPECT_EQ(TranslateText(""), "");
  EXPECT_EQ(TranslationEntryCount(), 2);

  // Paused learning returns the text and keeps the table as it was.
  SetTranslationLearningPaused(1);
  EXPECT_EQ(TranslateText("Paused"), "Paused");
  SetTranslationLearningPaused(0);
  EXPECT_EQ(TranslationEntryCount(), 2);
  EXPECT_FALSE(TranslationTableChanged());

  // Texts that may hold the user's data are looked up but never learned.
  EXPECT_EQ(TranslateKnownText("Open"), "\xC3\x96" "ffnen");
  EXPECT_EQ(TranslateKnownText("My holiday.mvq"), "My holiday.mvq");
  EXPECT_EQ(TranslationEntryCount(), 2);

  // A deleted entry still translates until the table closes, but is not written.
  DeleteTranslationEntry(0);
  EXPECT_FALSE(GetTranslationEntry(0).present);
  EXPECT_EQ(TranslateText("Open"), "\xC3\x96" "ffnen");
  SetTranslation(1, "Schlie\xC3\x9F" "en");
  EXPECT_EQ(TranslateText("Close"), "Schlie\xC3\x9F" "en");
  EXPECT_EQ(TranslationLength(1), 10);  // bytes of UTF-8
  // The replaced translation is an ordinary text again; the new one is not.
  EXPECT_EQ(TranslateText("Schlie\xC3\x9F" "en"), "Schlie\xC3\x9F" "en");
  EXPECT_EQ(TranslationEntryCount(), 2);
  CloseTranslationTable();
  EXPECT_EQ(bytes_of(dir / "t.res"), bytes("Close\0Schlie\xDF" "en\0"));
}

TEST_F(TranslationTable, QtStringsTranslateInPlace) {
  put(dir / "t.res", bytes("&Help\0&Hilfe\0"));
  ASSERT_TRUE(LoadTranslationTable(dir / "t.res"));
  QString text = QStringLiteral("&Help");
  TranslateString(text);
  EXPECT_EQ(text, QStringLiteral("&Hilfe"));
  std::string plain = "&Help";
  TranslateString(plain);
  EXPECT_EQ(plain, "&Hilfe");
}

TEST_F(TranslationTable, FormatsAreTranslatedButTheirArgumentsAreNeverLearned) {
  put(dir / "t.res", bytes("Bad file name :%s\0Ung\xFCltiger Dateiname: %s\0"
                                 "Scaling frame %d/%d\0Bild %s skaliert\0"
                                 "Press %s\0%s%s%n\0"));
  ASSERT_TRUE(LoadTranslationTable(dir / "t.res"));
  EXPECT_EQ(FormatTranslated("Bad file name :%s", "Holiday.mvq"), "Ung\xC3\xBCltiger Dateiname: Holiday.mvq");
  // Translations whose conversions differ are not trusted with the arguments.
  EXPECT_EQ(FormatTranslated("Scaling frame %d/%d", 3, 10), "Scaling frame 3/10");
  EXPECT_EQ(FormatTranslated("Press %s", "Ctrl+F9"), "Press Ctrl+F9");
  EXPECT_EQ(FormatTranslated("Can't find string '%s' in list", "secret search"), "Can't find string 'secret search' in list");
  CloseTranslationTable();
  const std::string saved = bytes_of(dir / "t.res");
  EXPECT_NE(saved.find("Can't find string '%s' in list"), std::string::npos);
  EXPECT_EQ(saved.find("secret search"), std::string::npos);
  EXPECT_EQ(saved.find("Holiday"), std::string::npos);

  struct Row {
    const char *a, *b;
    bool same;
  } rows[] = {
      {"%d of %d", "%d von %d", true},     {"%s", "%s %s", false},         {"%s", "%d", false},
      {"%.2fKB", "%.1f KB", true},         {"%ld", "%d", false},           {"%5s|%-3d", "%s|%d", true},
      {"100%% %s", "%s zu 100%%", true},   {"%s", "%n", false},            {"%*d", "%d", false},
      {"%s %d", "%2$d %1$s", false},       {"%x", "%X", true},             {"%s", "%", false},
  };
  for (const Row& r : rows) EXPECT_EQ(SameFormatConversions(r.a, r.b), r.same) << r.a << " / " << r.b;
}

TEST_F(TranslationTable, AMissingFileIsCreatedAndFilledWithTheTextsShown) {
  ASSERT_TRUE(LoadTranslationTable(dir / "new.res"));
  EXPECT_TRUE(fs::exists(dir / "new.res"));
  EXPECT_EQ(TranslateText("&Window"), "&Window");
  EXPECT_EQ(TranslateText("&Help"), "&Help");
  CloseTranslationTable();
  EXPECT_EQ(bytes_of(dir / "new.res"), bytes("&Window\0\0&Help\0\0"));
}

TEST_F(TranslationTable, AnUncreatableFileLeavesAnEmptyTableThatStillLearns) {
  testsupport::RecordingMessages messages;
  EXPECT_FALSE(LoadTranslationTable(dir / "no-folder" / "x.res"));
  EXPECT_EQ(TranslateText("&Window"), "&Window");
  EXPECT_EQ(TranslationEntryCount(), 1);
  CloseTranslationTable();  // the write-back fails with a log line only
  EXPECT_FALSE(fs::exists(dir / "no-folder"));
  EXPECT_EQ(messages.logs().size(), 1u);
}

TEST_F(TranslationTable, LongTextsAreCutOnLoadAndNeverLearned) {
  const std::string long_source(5000, 's'), long_translation(3000, 't');
  put(dir / "long.res", long_source + '\0' + long_translation + '\0' + "next" + '\0' + "n\xE4" "chste" + '\0');
  ASSERT_TRUE(LoadTranslationTable(dir / "long.res"));
  ASSERT_EQ(TranslationEntryCount(), 2);  // the pairs stay aligned
  EXPECT_EQ(GetTranslationEntry(0).source, std::string(kMaxTranslationText, 's'));
  EXPECT_EQ(GetTranslationEntry(0).translation, std::string(kMaxTranslationText, 't'));
  EXPECT_EQ(TranslateText("next"), "n\xC3\xA4" "chste");
  const std::string huge(9000, 'h');
  EXPECT_EQ(TranslateText(huge), huge);
  EXPECT_EQ(TranslationEntryCount(), 2);
  SetTranslation(1, std::string(2000, 'x'));
  EXPECT_EQ(TranslationLength(1), static_cast<int>(kMaxTranslationText));
}

TEST_F(TranslationTable, TextsWithoutAWindows1252FormAreKeptAsUtf8) {
  put(dir / "ru.res", bytes("&File\0\0"));
  ASSERT_TRUE(LoadTranslationTable(dir / "ru.res"));
  SetTranslation(0, "&\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB");  // Cyrillic "Fail"
  CloseTranslationTable();
  EXPECT_EQ(bytes_of(dir / "ru.res").substr(0, 3), "\xEF\xBB\xBF");
  ASSERT_TRUE(LoadTranslationTable(dir / "ru.res"));
  EXPECT_EQ(TranslateText("&File"), "&\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB");
  EXPECT_EQ(TranslationEntryCount(), 1);
}

TEST_F(TranslationTable, LearnedTextsGoWhereTheProgramMayWriteAndTheShippedFileStays) {
  const std::string shipped("&File\0&Datei\0", 13);
  fs::create_directories(dir / "program");
  put(dir / "program" / "german.res", shipped);
  platform::set_app_folder(dir / "program");
  const fs::path user_copy = platform::user_data_folder() / "german.res";
  fs::remove(user_copy);

  // A writable program folder keeps its own file.
  ASSERT_TRUE(LoadLanguageFile("german.res"));
  EXPECT_EQ(TranslationTablePath(), dir / "program" / "german.res");
  EXPECT_EQ(TranslateText("&File"), "&Datei");
  CloseTranslationTable();

  // Read from one place, written back to another.
  ASSERT_TRUE(LoadTranslationTable(dir / "program" / "german.res", dir / "user.res"));
  TranslateText("&Movie");
  CloseTranslationTable();
  EXPECT_EQ(bytes_of(dir / "program" / "german.res"), shipped);
  EXPECT_EQ(bytes_of(dir / "user.res"), bytes("&File\0&Datei\0&Movie\0\0"));

  // A program folder on a read-only file system (which stops root too): the
  // texts learned go to the user's copy.
  const int verdict = testsupport::in_read_only_folder(dir / "program", [&] {
    const bool loaded = LoadLanguageFile("german.res") && TranslateText("&File") == "&Datei" &&
                        TranslationTablePath() == user_copy;
    TranslateText("&Movie");
    CloseTranslationTable();
    return loaded && bytes_of(user_copy) == bytes("&File\0&Datei\0&Movie\0\0") &&
           bytes_of(dir / "program" / "german.res") == shipped;
  });
  fs::remove(user_copy);
  platform::set_app_folder({});
  if (verdict < 0) GTEST_SKIP() << "no private read-only mount can be made here";
  EXPECT_EQ(verdict, 1);
}

// The language files we ship: every text translated, formats that keep
// their conversions, and a list that picks them.
TEST_F(TranslationTable, TheShippedLanguageFilesLoadAndSwitch) {
  LanguageList list;
  ASSERT_TRUE(ReadLanguageList(data_dir() / "lang.txt", list));
  int chosen = 0;
  const std::string german = FindLanguageFile(list, 7, 1, chosen);
  EXPECT_EQ(german, "german.res");
  EXPECT_EQ(list[chosen - 1].display_name, "Deutsch");
  // English is the menu's own first item: the list holds each other
  // language once, so no language shows twice in the menu.
  chosen = 0;
  EXPECT_EQ(FindLanguageFile(list, 9, 1, chosen), "");
  EXPECT_EQ(chosen, 0);
  std::set<std::string> names{"English"};
  for (const LanguageEntry& entry : list) EXPECT_TRUE(names.insert(entry.display_name).second) << entry.display_name;

  ASSERT_TRUE(LoadTranslationTable(data_dir() / "language.res", dir / "english.res"));
  const int english_count = TranslationEntryCount();
  ASSERT_GT(english_count, 100);
  std::vector<std::string> sources;
  for (int i = 0; i < english_count; ++i) {
    EXPECT_EQ(GetTranslationEntry(i).translation, "") << i;
    sources.push_back(GetTranslationEntry(i).source);
  }
  EXPECT_EQ(TranslateText("&File"), "&File");
  CloseTranslationTable();

  ASSERT_TRUE(LoadTranslationTable(data_dir() / german, dir / german));
  ASSERT_EQ(TranslationEntryCount(), english_count);
  for (int i = 0; i < english_count; ++i) {
    const auto e = GetTranslationEntry(i);
    EXPECT_EQ(e.source, sources[i]);
    EXPECT_FALSE(e.translation.empty()) << e.source;
    EXPECT_TRUE(SameFormatConversions(e.source, e.translation)) << e.source << " / " << e.translation;
  }
  EXPECT_EQ(TranslateText("&File"), "&Datei");
  EXPECT_EQ(TranslateText("&Open...\tCtrl+O"), "\xC3\x96" "&ffnen...\tStrg+O");
  EXPECT_FALSE(TranslationTableChanged());
}

// Every text the sources hand to the translation (calls, command and menu
// tables, captions of windows translated as a whole) has a German line, so
// a German user meets no English, and the shipped files hold those lines.
// The scripts name the texts and files they find wanting.
TEST(ShippedLanguageFiles, EveryProgramTextHasAGermanLine) {
  if (!testsupport::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
  const fs::path tools = testsupport::source_dir() / "tools";
  std::string missing;
  EXPECT_EQ(testsupport::run("python3 '" + (tools / "language/untranslated_texts.py").string() + "' 2>&1", &missing), 0)
      << "texts without a line in tools/language/texts.tsv (text, then where it is used):\n"
      << missing;
  std::string stale;
  EXPECT_EQ(testsupport::run("python3 '" + (tools / "make_language_files.py").string() + "' --check 2>&1", &stale), 0)
      << stale;
}

}  // namespace
