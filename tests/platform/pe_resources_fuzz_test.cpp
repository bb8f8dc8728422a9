// Damaged Windows program files given to the resource writer: each one is
// refused or updated, never read outside (AddressSanitizer in the sanitizer
// build). The 32-bit build of our movie player is the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/le_bytes.h"
#include "platform/pe/pe_resources.h"
#include "test_support.h"

namespace fs = std::filesystem;
using platform::pe::Resource;
using platform::pe::ResourceKey;

namespace {

// The offset of data directory `i` (PE32 or PE32+).
size_t Directory(const std::vector<uint8_t>& image, int i) {
  const size_t optional = platform::le32(&image[0x3C]) + 24;
  return optional + (platform::le16(&image[optional]) == 0x20B ? 112 : 96) + 8 * i;
}

// The file offset of an RVA, from the section table.
size_t FileOffset(const std::vector<uint8_t>& image, uint32_t rva) {
  const size_t coff = platform::le32(&image[0x3C]) + 4;
  const size_t table = coff + 20 + platform::le16(&image[coff + 16]);
  for (size_t i = 0; i < platform::le16(&image[coff + 2]); ++i) {
    const uint8_t* s = &image[table + 40 * i];
    const uint32_t va = platform::le32(s + 12), raw = platform::le32(s + 16);
    if (rva >= va && rva < va + raw) return platform::le32(s + 20) + (rva - va);
  }
  return 0;
}

}  // namespace

// Damaged images: reading and updating say no or succeed, never crash or
// read outside the image.
TEST(PeResources, DamagedImagesAreHandled) {
  if (!fs::exists(ORV_EXE_PLAYER32)) GTEST_SKIP() << "no player built (MinGW-w64 not installed)";
  const std::vector<uint8_t> player = testsupport::read_file(ORV_EXE_PLAYER32);
  const size_t tree = FileOffset(player, platform::le32(&player[Directory(player, 2)]));
  ASSERT_NE(tree, 0u);
  std::mt19937 rng(46);
  Resource swf;
  swf.type = ResourceKey::Name(u"SWF");
  swf.name = ResourceKey::Id(110);
  swf.language = 1033;
  swf.data.assign(10, 1);
  const int n = testsupport::fuzz_iterations(120);
  int updated = 0, refused = 0;
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t> image = player;
    // Changed bytes in the headers or the resource tree, where the reader looks.
    for (int k = 0; k < 4; ++k) {
      const size_t at = rng() % 2 ? rng() % 0x400 : std::min(image.size() - 1, tree + rng() % 0x100);
      image[at] = static_cast<uint8_t>(rng());
    }
    if (i % 5 == 0) image = testsupport::mutate(image, rng);
    std::vector<Resource> out;
    std::string why;
    (void)platform::pe::read_resources(image, &out, &why);
    if (platform::pe::update_resource(&image, swf, &why)) {
      ++updated;
      EXPECT_TRUE(platform::pe::read_resources(image, &out, &why)) << why;
    } else {
      ++refused;
    }
  }
  EXPECT_GT(updated, 0);
  EXPECT_GT(refused, 0);
}
