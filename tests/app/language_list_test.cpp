/*
 * Checks how a text list of languages becomes entries and how a language is then looked up in it.
 * ParseLanguageLine appends one entry per accepted line and takes its numbers as
 * ParseLanguageNumber reads them; ReadLanguageList does the same for a whole file with any kind of
 * line end. FindLanguageFile searches the resulting list, so the entries' order decides the
 * position it reports.
 */
#include "app/language_list.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using testsupport::TempDir;

TEST(LanguageList, LinesParseIntoEntries) {
  // A line needs two numbers and a name; the file may be missing and extra fields are dropped.
  // Blanks around a field go, and a quoted name ends at its closing quote. The byte E7 comes out
  // as the UTF-8 pair C3 A7.
  struct Row {
    const char* line;
    bool accepted;
    int primary, sub;
    const char *name, *file;
  } rows[] = {
      {"9,1,English,english.res", true, 9, 1, "English", "english.res"},
      {"9,1,English", true, 9, 1, "English", ""},
      {"9,1", false, 0, 0, "", ""},
      {"", false, 0, 0, "", ""},
      {"9,1,English,eng.res,extra,more", true, 9, 1, "English", "eng.res"},
      {"7,1,  \"Deutsch\"  ,  german.res ", true, 7, 1, "Deutsch", "german.res"},
      {"7,1,\"Deutsch\" (neu),german.res", true, 7, 1, "Deutsch", "german.res"},
      {"0x0A,0x1FF,Spanish,es.res", true, 10, 255, "Spanish", "es.res"},
      {"0x07,2,Deutsch (Schweiz),ch.res", true, 7, 2, "Deutsch (Schweiz)", "ch.res"},
      {"12,1,Fran\xE7" "ais,fr.res", true, 12, 1, "Fran\xC3\xA7" "ais", "fr.res"},  // Windows-1252 on disk
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    LanguageList list;
    EXPECT_EQ(ParseLanguageLine(r.line, list), r.accepted);
    // A refused line must leave the list as it was.
    ASSERT_EQ(list.size(), r.accepted ? 1u : 0u);
    if (!r.accepted) continue;
    EXPECT_EQ(list[0].primary, r.primary);
    EXPECT_EQ(list[0].sub, r.sub);
    EXPECT_EQ(list[0].display_name, r.name);
    EXPECT_EQ(list[0].file_name, r.file);
  }
}

TEST(LanguageList, NumberFields) {
  // Values keep their low byte: 300 - 256 gives 44, 0x1FF gives 255, and so does -1. Decimal
  // reading stops at the first other character, so "7abc" is 7, while in "0xZ1" the bad digit does
  // not stop the reading.
  struct Row {
    const char* field;
    int value;
  } rows[] = {{"0x0A", 10}, {"10", 10},  {"0x1FF", 255}, {" 7", 7},  {"0xZ1", 1},  {"-1", 255},
              {"0X0c", 12}, {"300", 44}, {"7abc", 7},    {"", 0},    {"0x", 0},    {" 0x10 ", 16}};
  for (const Row& r : rows) EXPECT_EQ(ParseLanguageNumber(r.field), r.value) << r.field;
}

TEST(LanguageList, FileLookupByLanguage) {
  LanguageList list;
  ASSERT_TRUE(ParseLanguageLine("9,1,English,english.res", list));
  ASSERT_TRUE(ParseLanguageLine("9,2,English (UK),uk.res", list));
  ASSERT_TRUE(ParseLanguageLine("255,0,Default,default.res", list));
  int chosen = 0;
  // The position reported in chosen counts from 1.
  EXPECT_EQ(FindLanguageFile(list, 9, 2, chosen), "uk.res");
  EXPECT_EQ(chosen, 2);
  // No entry has sub-language 5, so an entry with the same primary language is taken.
  EXPECT_EQ(FindLanguageFile(list, 9, 5, chosen), "english.res");
  EXPECT_EQ(chosen, 1);
  chosen = 0;
  EXPECT_EQ(FindLanguageFile(list, 7, 1, chosen), "");
  EXPECT_EQ(chosen, 0);  // unchanged: start-up then loads "language.res"
  // The low byte of -1 is 255, which matches the primary number of the default entry; its
  // sub-language 0 does not have to match.
  EXPECT_EQ(FindLanguageFile(list, -1, -1, chosen), "default.res");
  EXPECT_EQ(chosen, 3);
  // 9 + 256 is 265, whose low byte is 9 again.
  EXPECT_EQ(FindLanguageFile(list, 9 + 256, 1, chosen), "english.res");  // only the low byte counts
}

TEST(LanguageList, EveryLineEndKeepsTheNextLineWhole) {
  TempDir dir;
  struct Row {
    const char* what;
    std::string text;
  } rows[] = {
      {"CR LF", "9,1,English,english.res\r\n12,1,French,fr.res\r\n"},
      {"lone CR", "9,1,English,english.res\r12,1,French,fr.res\r"},
      {"lone LF", "9,1,English,english.res\n12,1,French,fr.res\n"},
      {"no end on the last line", "9,1,English,english.res\r\n12,1,French,fr.res"},
      {"blank lines between", "9,1,English,english.res\r\n\r\n\r12,1,French,fr.res\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    testsupport::write_file(dir / "lang.txt", {r.text.begin(), r.text.end()});
    LanguageList list;
    ASSERT_TRUE(ReadLanguageList(dir / "lang.txt", list));
    // Blank lines add no entries, so every row gives the same two languages.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].file_name, "english.res");
    EXPECT_EQ(list[1].primary, 12);  // not "2": the first digit survives
    EXPECT_EQ(list[1].file_name, "fr.res");
  }
  LanguageList list;
  EXPECT_FALSE(ReadLanguageList(dir / "missing.txt", list));
  testsupport::write_file(dir / "bad.txt", {'9', ',', '1', '\r', '\n'});
  // A file without one usable line counts as a failure, just like a missing file.
  EXPECT_FALSE(ReadLanguageList(dir / "bad.txt", list));
}

}  // namespace
