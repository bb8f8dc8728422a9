// The resource writer of Windows program files, on our movie player in its
// x86-64 (PE32+) and 32-bit (PE32) builds: what it keeps, adds and replaces,
// the checksum, the images it refuses, and damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/le_bytes.h"
#include "platform/pe/pe_resources.h"
#include "test_support.h"

namespace fs = std::filesystem;
using platform::pe::Resource;
using platform::pe::ResourceKey;

namespace {

// The x86-64 build goes in before the 32-bit one, so images.back() is the 32-bit build whenever
// that exists. An empty path or a missing file is left out, and an empty result makes the tests
// skip.
std::vector<fs::path> Images() {
  std::vector<fs::path> found;
  for (const char* p : {ORV_EXE_PLAYER, ORV_EXE_PLAYER32})
    if (*p && fs::exists(p)) found.emplace_back(p);
  return found;
}

// The data is `size` copies of `fill`, so two resources with the same key can be told apart by
// content. A size of 0 gives a resource with no data.
Resource Make(ResourceKey type, ResourceKey name, uint16_t lang, size_t size, uint8_t fill) {
  Resource r;
  r.type = std::move(type);
  r.name = std::move(name);
  r.language = lang;
  r.data.assign(size, fill);
  return r;
}

// A failed read is only recorded, not fatal here: the caller goes on with whatever was read, so
// the tests assert the number of resources before they index into the result.
std::vector<Resource> Read(const std::vector<uint8_t>& image) {
  std::vector<Resource> out;
  std::string why;
  EXPECT_TRUE(platform::pe::read_resources(image, &out, &why)) << why;
  return out;
}

// Language and data count as well as type and name: two languages of one resource are different,
// and so is a resource whose data was replaced.
bool Same(const Resource& a, const Resource& b) {
  return a.type == b.type && a.name == b.name && a.language == b.language && a.data == b.data;
}

void ExpectChecksum(const std::vector<uint8_t>& image) {
  // The two start unequal, so a call that reported success without filling them in would still
  // fail the comparison.
  uint32_t stored = 0, computed = 1;
  ASSERT_TRUE(platform::pe::stored_checksum(image, &stored, &computed));
  EXPECT_EQ(stored, computed);
}

// The offset of data directory `i` (PE32 or PE32+).
size_t Directory(const std::vector<uint8_t>& image, int i) {
  // The field at 0x3C holds the offset of the PE signature; 4 bytes of signature and 20 of COFF
  // header come before the optional header.
  const size_t optional = platform::le32(&image[0x3C]) + 24;
  // The magic 0x20B marks PE32+, whose wider fields move the directories from 96 to 112. An entry
  // is 8 bytes, so directory 4 of a PE32+ image is at optional + 112 + 32.
  return optional + (platform::le16(&image[optional]) == 0x20B ? 112 : 96) + 8 * i;
}

}  // namespace

TEST(PeResources, AddsReplacesAndKeepsEveryOtherResource) {
  const auto images = Images();
  if (images.empty()) GTEST_SKIP() << "no player built (MinGW-w64 not installed)";
  for (const fs::path& path : images) {
    SCOPED_TRACE(path.filename().string());
    std::vector<uint8_t> image = testsupport::read_file(path);
    // Taken before any update, as the reference for what must survive all the updates below.
    const std::vector<Resource> original = Read(image);
    ASSERT_GE(original.size(), 2u) << "the player has a manifest and a version";

    // The size is odd, so alignment padding that was counted as data would show up in the
    // comparison.
    const Resource swf = Make(ResourceKey::Name(u"SWF"), ResourceKey::Id(110), 1033, 1001, 0xAB);
    std::string why;
    ASSERT_TRUE(platform::pe::update_resource(&image, swf, &why)) << why;
    ExpectChecksum(image);
    std::vector<Resource> now = Read(image);
    ASSERT_EQ(now.size(), original.size() + 1);
    EXPECT_TRUE(Same(now.front(), swf)) << "a named type comes before the numbered ones";
    // Looked up by content and not by index, since the new resource moves the others along.
    for (const Resource& r : original)
      EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const Resource& n) { return Same(n, r); }));
    const size_t first_size = image.size();

    // Again with other data: replaced, in the same last section.
    const Resource other = Make(ResourceKey::Name(u"SWF"), ResourceKey::Id(110), 1033, 999, 0xCD);
    // 999 bytes replace 1001 under the same type, name and language, so the count stays at one
    // more than the original and the file need not grow.
    ASSERT_TRUE(platform::pe::update_resource(&image, other, &why)) << why;
    ExpectChecksum(image);
    now = Read(image);
    ASSERT_EQ(now.size(), original.size() + 1);
    EXPECT_TRUE(Same(now.front(), other));
    EXPECT_EQ(image.size(), first_size) << "rewritten in place, not added again";

    // Another language and another named type sort into their places.
    ASSERT_TRUE(platform::pe::update_resource(&image, Make(ResourceKey::Name(u"SWF"), ResourceKey::Id(110), 1031, 3, 1), &why));
    // This resource has a name in place of a number and no data at all; it must be stored and read
    // back as empty, not dropped.
    ASSERT_TRUE(platform::pe::update_resource(&image, Make(ResourceKey::Name(u"ABC"), ResourceKey::Name(u"X"), 0, 0, 0), &why));
    now = Read(image);
    // Three more than the original: SWF in languages 1033 and 1031, and ABC. ABC sorts before SWF,
    // and within SWF 1031 comes before 1033.
    ASSERT_EQ(now.size(), original.size() + 3);
    EXPECT_EQ(now[0].type.name, u"ABC");
    EXPECT_EQ(now[1].language, 1031);
    EXPECT_EQ(now[2].language, 1033);
    EXPECT_TRUE(now[0].data.empty());
    ExpectChecksum(image);
  }
}

TEST(PeResources, RefusesSignedImagesTrailingBytesAndOtherFilesUnchanged) {
  const auto images = Images();
  if (images.empty()) GTEST_SKIP() << "no player built";
  const std::vector<uint8_t> player = testsupport::read_file(images.back());
  std::vector<uint8_t> signed_image = player;
  // Directory 4 is the certificate table and the 4 bytes at +4 are its size, so one non-zero byte
  // there is enough to make the image count as signed.
  signed_image[Directory(signed_image, 4) + 4] = 0x10;  // a certificate table
  std::vector<uint8_t> trailing = player;
  trailing.insert(trailing.end(), {1, 2, 3, 4});
  // Half the file keeps its headers, whose section table now describes data that is no longer
  // there.
  std::vector<uint8_t> truncated(player.begin(), player.begin() + static_cast<std::ptrdiff_t>(player.size() / 2));
  std::vector<uint8_t> not_pe(4096, 'x');
  std::vector<uint8_t> no_pe_signature = player;
  // Only the first letter of the signature changes; the header before it still leads to the right
  // place.
  no_pe_signature[platform::le32(&player[0x3C])] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* reason;
  } cases[] = {
      {"signed", signed_image, "signed"},        {"bytes after the last section", trailing, "after its last section"},
      {"truncated", truncated, "past the end"}, {"not a program", not_pe, "not a Windows program"},
      {"no PE signature", no_pe_signature, "not a Windows program"},
  };
  const Resource swf = Make(ResourceKey::Name(u"SWF"), ResourceKey::Id(110), 1033, 10, 1);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy from before the call, because update_resource works on the image in place and a
    // refusal must leave every byte as it was.
    const std::vector<uint8_t> before = c.image;
    std::string why;
    EXPECT_FALSE(platform::pe::update_resource(&c.image, swf, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(c.image, before);
  }
}

// A tree whose entries all lead to one shared directory, whose entries all
// lead to one empty directory: refused at once, not walked entries-squared
// times.
TEST(PeResources, RefusesTreesOfSharedDirectories) {
  const auto images = Images();
  if (images.empty()) GTEST_SKIP() << "no player built";
  std::vector<uint8_t> image = testsupport::read_file(images.back());
  std::string why;
  // A large resource makes a new last section with room for the tree below.
  constexpr uint32_t kEntries = 4000;
  // The tree built below takes 64,048 bytes and this resource has 80,000, so the writes stay
  // inside the section.
  ASSERT_TRUE(platform::pe::update_resource(
      &image, Make(ResourceKey::Name(u"SWF"), ResourceKey::Id(110), 1033, 20 * kEntries, 1), &why))
      << why;
  const size_t coff = platform::le32(&image[0x3C]) + 4;
  // Section headers are 40 bytes each and follow the optional header, whose size is at coff + 16.
  // The count at coff + 2, less one, picks the last.
  const size_t last = coff + 20 + platform::le16(&image[coff + 16]) + 40 * (platform::le16(&image[coff + 2]) - 1u);
  // The field at +20 of a section header is the file offset of its data, where the resource tree
  // starts.
  const size_t tree = platform::le32(&image[last + 20]);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // A directory is a 16-byte header and 8 bytes per entry. With 4000 entries the root is at 0, the
  // shared directory at 32,016 and the empty one at 64,032, all relative to the tree.
  const uint32_t shared = 16 + 8 * kEntries, empty = shared + 16 + 8 * kEntries;
  // Clearing the whole range also makes the empty directory: a header with both entry counts zero.
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(tree),
            image.begin() + static_cast<std::ptrdiff_t>(tree + empty + 16), 0);
  for (const uint32_t dir : {0u, shared}) {
    // Bytes 14 and 15 hold the number of numbered entries, low byte first: 4000 is 0x0FA0, stored
    // as A0 0F. The count of named entries before it stays zero.
    image[tree + dir + 14] = static_cast<uint8_t>(kEntries);
    image[tree + dir + 15] = static_cast<uint8_t>(kEntries >> 8);
    for (uint32_t i = 0; i < kEntries; ++i) {
      // The ids run from 1 upwards, distinct and in order, so the sharing is what is unusual about
      // the entries.
      put32(tree + dir + 16 + 8 * i, i + 1);
      // The top bit says that the offset leads to another directory and not to data. Followed
      // naively, 4000 root entries times 4000 shared ones would be 16 million visits.
      put32(tree + dir + 20 + 8 * i, 0x80000000u | (dir == 0 ? shared : empty));
    }
  }
  std::vector<Resource> out;
  EXPECT_FALSE(platform::pe::read_resources(image, &out, &why));
  EXPECT_NE(why.find("malformed resource tree"), std::string::npos) << why;
}
