#include <gtest/gtest.h>

#include <random>

#include "platform/archive.h"
#include "test_support.h"

using platform::Archive;
using platform::ArchiveException;
using Bytes = std::vector<uint8_t>;

namespace {
Bytes write_string(const std::string& s) {
  Archive ar = Archive::writer();
  ar.write_string(s);
  return ar.take_written();
}
}  // namespace

TEST(ArchiveString, MutatedPrefixesNeverCrash) {
  std::mt19937 rng(7);
  const Bytes seeds[] = {write_string("hello"), write_string(std::string(300, 'y')),
                         {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00}};
  const int n = testsupport::fuzz_iterations(20000);
  for (int i = 0; i < n; ++i) {
    const Bytes b = testsupport::mutate(seeds[i % 3], rng);
    Archive ar = Archive::reader(b);
    try {
      while (ar.remaining()) ar.read_string();
    } catch (const ArchiveException&) {
    }
  }
}
