/*
 * Checks the reading of zip archives at three levels: listing the members, decoding one member
 * from an open file, and opening a member by name through a search path. Intact archives are made
 * by the zip tool while the tests run; broken ones come from overwriting chosen bytes of an intact
 * one, or are written by hand. A member travels from the list of ReadZipDirectory, whose
 * header_offset says where to seek, into ZipMemberReader, which returns its bytes or a reason for
 * refusing. The search path tests then cover folders, plain disk files and the closing of handles.
 */
#include "app/zip_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/search_path.h"
#include "test_support.h"
#include "zip_test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using namespace ziptest;

// Keyed by name because the order in which zip lists members need not be that of the samples. A
// repeated name would keep the last bytes only, and the size comparison below would then no longer
// match.
std::map<std::string, std::vector<uint8_t>> by_name(const std::vector<Member>& members) {
  std::map<std::string, std::vector<uint8_t>> m;
  for (const Member& x : members) m[x.name] = x.bytes;
  return m;
}

// The parameter is the compression level handed to make_zip, so one test body covers both stored
// and deflated members.
class ZipArchives : public ::testing::TestWithParam<int> {};

TEST_P(ZipArchives, EveryMemberOfAnArchiveMadeByZipReadsToItsBytes) {
  ORV_REQUIRE_TOOL("zip");
  TempDir dir;
  const auto members = sample_members();
  const fs::path archive = make_zip(dir.path(), "data.zip", GetParam(), members);
  ASSERT_FALSE(archive.empty());
  auto listed = ReadZipDirectory(archive);
  ASSERT_TRUE(listed);
  const auto expected = by_name(members);
  // zip -r also writes entries for folders such as sound/ and sound/deep/; equal counts show that
  // the listing drops them.
  ASSERT_EQ(listed->size(), expected.size()) << "folders are not members";
  int deflated = 0;
  for (const ZipMember& m : *listed) {
    ASSERT_TRUE(expected.count(m.name)) << m.name;
    deflated += m.method == 8;
  }
  // At level 9 zip still stores a member that deflate would not shrink, such as the random noise
  // or the empty file, so only a lower bound can be asked for.
  if (GetParam() == 0) EXPECT_EQ(deflated, 0);
  else EXPECT_GE(deflated, 2);
  SearchPathList list;
  ASSERT_TRUE(AddSearchPathArchive(list, archive));
  for (const auto& [name, bytes] : expected) {
    auto file = SearchPathOpen(&list, name.c_str());
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(file->kind, LoadedFile::kArchiveMember);
    EXPECT_EQ(file->data, bytes) << name;
    // The handle is given away by the move, so its data has to be compared before this.
    pk_close_file(std::move(file));
  }
  // Mode 2 ignores case; the default does not.
  EXPECT_FALSE(SearchPathOpen(&list, "SOUND/DEEP/noise.bin"));
  // Stored as sound/deep/Noise.BIN, the member differs from the request in both the folder part
  // and the file name, so the folding has to cover the whole path.
  auto folded = SearchPathOpen(&list, "SOUND/DEEP/noise.bin", kSearchPathIgnoreCase);
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->data, expected.at("sound/deep/Noise.BIN"));
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ZipArchives, ::testing::Values(0, 9));

TEST(ZipReader, MembersWrittenWithDataDescriptorsTakeTheirSizesFromTheDirectory) {
  ORV_REQUIRE_TOOL("zip");
  TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "streamed line " + std::to_string(i) + "\n";
  testsupport::write_file(dir / "in.txt", {text.begin(), text.end()});
  // Writing to a pipe zip cannot seek back: sizes and CRC follow the data.
  ASSERT_EQ(testsupport::run("cd '" + dir.path().string() + "' && cat in.txt | zip -q - - | cat > streamed.zip"), 0);
  auto listed = ReadZipDirectory(dir / "streamed.zip");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  // Bit 3 marks a member whose sizes and CRC come after its data. Without it the pipe would not
  // have produced the case this test is about.
  EXPECT_TRUE((*listed)[0].flags & 0x8);
  std::FILE* f = std::fopen((dir / "streamed.zip").c_str(), "rb");
  ASSERT_TRUE(f);
  std::string why;
  // The reader starts at the file's current position. No seek is needed here, since the only
  // member's local header is at offset 0.
  auto data = ZipMemberReader(f, &(*listed)[0], &why);
  ASSERT_TRUE(data) << why;
  EXPECT_EQ(std::string(data->begin(), data->end()), text);
  // Without the directory the sizes are unknown: refused, not guessed.
  std::fseek(f, 0, SEEK_SET);
  EXPECT_FALSE(ZipMemberReader(f, nullptr, &why));
  std::fclose(f);
}

// Each case damages one member of a deflated archive; the reader refuses it
// (under AddressSanitizer the fuzz program checks that nothing overflows).
TEST(ZipReader, DamagedOrHostileMembersAreRefused) {
  ORV_REQUIRE_TOOL("zip");
  TempDir dir;
  const auto members = sample_members();
  const fs::path archive = make_zip(dir.path(), "good.zip", 9, members);
  ASSERT_FALSE(archive.empty());
  const auto good = testsupport::read_file(archive);
  const std::string target = "sound/click.wav";
  const size_t local = local_of(good, target), central = central_of(good, target);
  ASSERT_NE(local, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  // Fixed places in a local header: CRC at 14, compressed size at 18, full size at 22.
  const uint32_t size = get32(good, local + 22), csize = get32(good, local + 18), crc = get32(good, local + 14);

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* error;
  };
  // Patches both headers alike, so that the case gets past the check that they agree and reaches
  // the one it is meant for. Field 22 goes to local + 22 and central + 24. The inner lambda copies
  // what it captures because field and v are gone by the time the damage runs.
  auto both = [&](size_t field, uint32_t v) {
    return [=](std::vector<uint8_t>& b) {
      put32(b, local + field, v);
      put32(b, central + field + 2, v);  // the central header has 2 more bytes before these fields
    };
  };
  // Deflate can expand data by roughly 1032 to 1 at most. A size of 1000 times the compressed one
  // is therefore possible and fails only once the data runs out, while 2000 times can be refused
  // from the numbers alone.
  const Case cases[] = {
      {"declared size one short", both(22, size - 1), "longer than declared"},
      {"declared size one long", both(22, size + 1), "shorter than declared"},
      {"huge declared size", both(22, 0xFFFFFFF0u), "too large"},
      {"large declared size the data does not back", both(22, csize * 1000), "shorter than declared"},
      {"size impossible for the data", both(22, csize * 2000), "impossible"},
      {"compressed size past the end", both(18, static_cast<uint32_t>(good.size())), "past the end"},
      {"wrong CRC", both(14, crc ^ 1), "CRC"},
      {"local header disagrees", [&](std::vector<uint8_t>& b) { put32(b, local + 22, size + 5); }, "disagrees"},
      {"encrypted", [&](std::vector<uint8_t>& b) { b[local + 6] |= 1; }, "encrypted"},
      {"method 12", [&](std::vector<uint8_t>& b) { put16(b, local + 8, 12); put16(b, central + 10, 12); }, "method"},
      {"damaged deflate data", [&](std::vector<uint8_t>& b) {
         // 30 header bytes, 15 for the name and 100 more put the damage 145 bytes in, beyond a
         // short extra field and inside the compressed data.
         for (size_t i = 0; i < 64; ++i) b[local + 30 + target.size() + 100 + i] = 0xFF;
       }, ""},  // damaged code or a wrong CRC, whichever the damage gives
      {"no local header", [&](std::vector<uint8_t>& b) { b[local] = 'X'; }, "no local file header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps the damage from adding up.
    auto bytes = good;
    c.damage(bytes);
    const fs::path path = dir / "bad.zip";
    testsupport::write_file(path, bytes);
    auto listed = ReadZipDirectory(path);
    // The listing must still succeed: damage to one member is found when that member is read, not
    // when the directory is.
    ASSERT_TRUE(listed);
    const ZipMember* member = nullptr;
    for (const ZipMember& m : *listed)
      if (m.name == target) member = &m;
    ASSERT_TRUE(member);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // header_offset leads to the local header, where the reader expects to start.
    std::fseek(f, member->header_offset, SEEK_SET);
    std::string why;
    EXPECT_FALSE(ZipMemberReader(f, member, &why));
    EXPECT_NE(why.find(c.error), std::string::npos) << why;
    std::fclose(f);
    // Through the search path: null and a log line, the other members intact.
    testsupport::RecordingMessages messages;
    SearchPathList list;
    ASSERT_TRUE(AddSearchPathArchive(list, path));
    EXPECT_FALSE(SearchPathOpen(&list, target.c_str()));
    EXPECT_EQ(messages.logs().size(), 1u);
    auto other = SearchPathOpen(&list, "readme.txt");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->data, by_name(members).at("readme.txt"));
  }
}

TEST(ZipReader, NamesThatClimbOutOfTheArchiveAreNeverOffered) {
  ORV_REQUIRE_TOOL("zip");
  TempDir dir;
  const fs::path archive = make_zip(dir.path(), "a.zip", 9, {{"aa/x.txt", {'x'}}, {"ok.txt", {'o'}}});
  ASSERT_FALSE(archive.empty());
  auto bytes = testsupport::read_file(archive);
  // Rename "aa/x.txt" to "../x.txt" in both headers.
  for (size_t at : {local_of(bytes, "aa/x.txt") + 30, central_of(bytes, "aa/x.txt") + 46}) {
    // Two bytes replace two, so no length or offset in the archive changes. Both positions were
    // looked up before the loop, while the old name could still be found.
    bytes[at] = '.';
    bytes[at + 1] = '.';
  }
  testsupport::write_file(archive, bytes);
  auto listed = ReadZipDirectory(archive);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "ok.txt");

  // Backslashes and drive letters count as well as slashes. a\..\x would end up inside the folder,
  // yet it is refused for its ".." part alone.
  for (const char* name : {"../x", "a/../../x", "/etc/passwd", "\\x", "c:x", "a\\..\\x", ".."})
    EXPECT_FALSE(IsSafeMemberName(name)) << name;
  // Dots are harmless when they are only part of a longer component.
  for (const char* name : {"a", "a/b.txt", "..a/b", "a../b", "a/.b"}) EXPECT_TRUE(IsSafeMemberName(name)) << name;
}

TEST(ZipReader, WhatIsNotAnArchiveIsRefused) {
  TempDir dir;
  std::string why;
  EXPECT_FALSE(ReadZipDirectory(dir / "missing.zip", &why));
  testsupport::write_file(dir / "short.zip", {'P', 'K'});
  EXPECT_FALSE(ReadZipDirectory(dir / "short.zip", &why));
  std::vector<uint8_t> fake(100, 0);
  // An end record takes 22 bytes, so offset 78 places it exactly at the end of the 100. It claims
  // a 46-byte directory at 60, which would end at 106.
  put32(fake, 78, 0x06054b50);  // end record whose directory lies past it
  put16(fake, 78 + 8, 1);
  put16(fake, 78 + 10, 1);
  put32(fake, 78 + 12, 46);
  put32(fake, 78 + 16, 60);
  testsupport::write_file(dir / "fake.zip", fake);
  EXPECT_FALSE(ReadZipDirectory(dir / "fake.zip", &why));
  EXPECT_NE(why.find("past the end"), std::string::npos) << why;
}

TEST(SearchPath, ReadsFilesFromDiskThenFromFolders) {
  TempDir dir;
  const std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 1, 2};
  testsupport::write_file(dir / "on_disk.wav", bytes);
  EXPECT_FALSE(SearchPathOpen(nullptr, nullptr));
  auto file = SearchPathOpen(nullptr, (dir / "on_disk.wav").c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, LoadedFile::kDiskFile);
  EXPECT_EQ(file->data, bytes);
  SearchPathList empty;
  EXPECT_FALSE(SearchPathOpen(&empty, (dir / "missing.wav").c_str()));
  EXPECT_FALSE(OpenSearchPathFile((dir / "missing.wav").c_str()));

  fs::create_directories(dir / "lib" / "sound");
  testsupport::write_file(dir / "lib" / "sound" / "Click.wav", bytes);
  // This file really exists one level above lib, so the refusal below cannot be put down to a
  // missing file.
  testsupport::write_file(dir / "secret.txt", {'s'});
  SearchPathList list;
  EXPECT_FALSE(AddSearchPathFolder(list, dir / "nope"));
  ASSERT_TRUE(AddSearchPathFolder(list, dir / "lib"));
  auto found = SearchPathOpen(&list, "sound/click.wav", kSearchPathIgnoreCase);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->kind, LoadedFile::kDiskFile);
  EXPECT_EQ(found->data, bytes);
  EXPECT_FALSE(SearchPathOpen(&list, "sound/click.wav"));
  // An entry that climbs out of its folder is never opened.
  list[0].entries.push_back({"../secret.txt", 0, 1, {}});
  EXPECT_FALSE(SearchPathOpen(&list, "../secret.txt"));
  // Nodes of an unknown kind are passed over.
  list.insert(list.begin(), SearchPathNode{dir / "lib", 7, {{"sound/Click.wav", 0, 7, {}}}});
  // The odd node comes first and lists the same name, so the search has to go on to the real
  // folder behind it.
  EXPECT_TRUE(SearchPathOpen(&list, "sound/Click.wav"));
}

TEST(SearchPath, ClosingAHandleOfAnUnknownKindSaysSo) {
  auto odd = std::make_unique<LoadedFile>();
  odd->kind = 2;
  testing::internal::CaptureStdout();
  pk_close_file(std::move(odd));
  pk_close_file(nullptr);
  auto fine = std::make_unique<LoadedFile>();
  pk_close_file(std::move(fine));
  // The exact match also shows that closing null and closing a default handle print nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pk_close_file free memory error!\n");
}

}  // namespace
