// Mutated archives, language files, language lists and hand-overs from a
// second instance: every reader must
// refuse or read them without touching memory it does not own (this program
// runs under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <random>

#include "app/language_list.h"
#include "app/running_instance.h"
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
  const int iterations = testsupport::fuzz_iterations(20000);
  int read_ok = 0;
  for (int it = 0; it < iterations; ++it) {
    auto bytes = testsupport::mutate(seeds[it % seeds.size()], rng);
    if (bytes.empty()) continue;
    // In memory: the reader sees a file of exactly these bytes.
    std::FILE* f = ::fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_TRUE(f);
    auto listed = ReadZipDirectory(f);
    if (listed) {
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
  const int iterations = testsupport::fuzz_iterations(3000);
  for (int it = 0; it < iterations; ++it) {
    const auto bytes = testsupport::mutate({seed.begin(), seed.end()}, rng);
    // New names each round: rewriting one file in place makes the file
    // system flush it on every close.
    const fs::path file = dir / ("f" + std::to_string(it) + ".res");
    const fs::path list_file = dir / ("lang" + std::to_string(it) + ".txt");
    testsupport::write_file(file, bytes);
    ASSERT_TRUE(LoadTranslationTable(file, dir / "out.res"));
    // Writing back syncs the disk: a sample of the rounds is enough.
    SetTranslationLearningPaused(it % 200 != 0);
    for (int i = 0; i < TranslationEntryCount(); ++i) {
      const auto e = GetTranslationEntry(i);
      EXPECT_LE(e.source.size(), kMaxTranslationText);
      (void)TranslateText(e.source);
    }
    (void)TranslateText("&File");
    (void)FormatTranslated("Press %s", "F9");
    CloseTranslationTable();
    SetTranslationLearningPaused(0);

    const auto list_bytes = testsupport::mutate({list_seed.begin(), list_seed.end()}, rng);
    testsupport::write_file(list_file, list_bytes);
    LanguageList list;
    ReadLanguageList(list_file, list);
    fs::remove(file);
    fs::remove(list_file);
    int chosen = 0;
    (void)FindLanguageFile(list, 7, 1, chosen);
    EXPECT_LE(chosen, static_cast<int>(list.size()));
  }
}

TEST(AppFuzz, MutatedHandOvers) {
  // Every message a second start may send, so that mutations of each reach
  // the parser within the round's budget.
  const std::vector<std::vector<uint8_t>> seeds = {
      EncodeHandOver({1958, "/home/ann/My demo/demo.mvq"}), EncodeHandOver({1960, ""}),
      EncodeHandOver({1825, ""}), EncodeServerHello(4242)};
  std::mt19937 rng(24);
  const int iterations = testsupport::fuzz_iterations(50000);
  for (int it = 0; it < iterations; ++it) {
    const auto bytes = testsupport::mutate(seeds[it % seeds.size()], rng);
    HandOver out;
    if (ParseHandOver(bytes, out) == HandOverParse::kDone) {
      // What is accepted is a known message (open a file, end or begin a
      // presentation recording, the options sheet to the front), with an
      // absolute path for 1958 only.
      ASSERT_TRUE(out.message == 1825 || (out.message >= 1958 && out.message <= 1960)) << out.message;
      ASSERT_EQ(out.message == 1958, !out.path.empty());
      if (!out.path.empty()) {
        ASSERT_EQ(out.path.front(), '/');
      }
      ASSERT_EQ(out.path.find('\0'), std::string::npos);
    }
    DecodeServerHello(bytes);
    DecodeRunningInstanceRecord(bytes);
  }
}

}  // namespace
