// Mutated archives, language files and language lists: every reader must
// refuse or read them without touching memory it does not own (this program
// runs under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <random>

#include "app/language_list.h"
#include "app/search_path.h"
#include "app/translation.h"
#include "app/zip_reader.h"
#include "test_support.h"
#include "zip_test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(AppFuzz, MutatedZipArchives) {
  ORV_REQUIRE_TOOL("zip");
  TempDir dir;
  // Small members keep each round fast; both methods and a folder.
  std::vector<ziptest::Member> members = {
      {"a.txt", std::vector<uint8_t>(300, 'a')},
      {"dir/b.txt", {'h', 'e', 'l', 'l', 'o'}},
      {"dir/sub/c.bin", {}},
  };
  for (int i = 0; i < 2000; ++i) members[2].bytes.push_back(static_cast<uint8_t>(i * 7 % 13));
  std::vector<std::vector<uint8_t>> seeds;
  for (int level : {0, 9}) {
    const fs::path z = ziptest::make_zip(dir.path(), "seed" + std::to_string(level) + ".zip", level, members);
    ASSERT_FALSE(z.empty());
    seeds.push_back(testsupport::read_file(z));
  }
  std::mt19937 rng(1234);
  const int iterations = testsupport::fuzz_iterations(3000);
  const fs::path path = dir / "m.zip";
  int read_ok = 0;
  for (int it = 0; it < iterations; ++it) {
    const auto bytes = testsupport::mutate(seeds[it % seeds.size()], rng);
    testsupport::write_file(path, bytes);
    auto listed = ReadZipDirectory(path);
    if (!listed) continue;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    for (const ZipMember& m : *listed) {
      EXPECT_TRUE(IsSafeMemberName(m.name));
      if (std::fseek(f, m.header_offset, SEEK_SET) != 0) continue;
      auto data = ZipMemberReader(f, &m);
      if (data) {
        EXPECT_EQ(data->size(), m.size);
        ++read_ok;
      }
      // The local header alone, as the reader meets it without a directory.
      if (std::fseek(f, m.header_offset, SEEK_SET) == 0) {
        auto alone = ZipMemberReader(f, nullptr);
        if (alone) {
          EXPECT_LE(alone->size(), kZipMaxMemberSize);
        }
      }
    }
    std::fclose(f);
  }
  EXPECT_GT(read_ok, 0);  // mutations that miss the members still read
}

TEST(AppFuzz, MutatedLanguageFilesAndLists) {
  TempDir dir;
  static const char kSeed[] = "&File\0&Datei\0&Open...\tCtrl+O\0\xD6&ffnen...\tStrg+O\0Press %s\0%s dr\xFC" "cken\0";
  const std::string seed(kSeed, sizeof kSeed - 1);
  const std::string list_seed = "9,1,English,language.res\r\n7,1,\"Deutsch\",german.res\r0x0C,1,Fran\xE7" "ais,fr.res\n";
  std::mt19937 rng(99);
  const int iterations = testsupport::fuzz_iterations(2000);
  for (int it = 0; it < iterations; ++it) {
    const auto bytes = testsupport::mutate({seed.begin(), seed.end()}, rng);
    testsupport::write_file(dir / "f.res", bytes);
    ASSERT_TRUE(LoadTranslationTable(dir / "f.res", dir / "out.res"));
    for (int i = 0; i < TranslationEntryCount(); ++i) {
      const auto e = GetTranslationEntry(i);
      EXPECT_LE(e.source.size(), kMaxTranslationText);
      (void)TranslateText(e.source);
    }
    (void)TranslateText("&File");
    (void)FormatTranslated("Press %s", "F9");
    CloseTranslationTable();

    const auto list_bytes = testsupport::mutate({list_seed.begin(), list_seed.end()}, rng);
    testsupport::write_file(dir / "lang.txt", list_bytes);
    LanguageList list;
    ReadLanguageList(dir / "lang.txt", list);
    int chosen = 0;
    (void)FindLanguageFile(list, 7, 1, chosen);
    EXPECT_LE(chosen, static_cast<int>(list.size()));
  }
}

}  // namespace
