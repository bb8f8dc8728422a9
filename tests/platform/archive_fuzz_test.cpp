/*
 * Feeds damaged bytes to the archive reader, with fixed random seeds so that a failing run can be
 * repeated. The first test only asks that reading strings ends in success or in an
 * ArchiveException. The second writes the same bytes to a file and runs one random sequence of
 * reads on a memory reader and a file reader, which must agree on value, failure cause and
 * position after each step.
 */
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
    // The loop ends only because a successful read consumes at least its length prefix; a read
    // that took nothing would hang here.
    try {
      while (ar.remaining()) ar.read_string();
    } catch (const ArchiveException&) {
    }
  }
}

// What real loads read through: the file reader, with its buffer refilled
// and bypassed, gives what the memory reader gives for every cut and
// mutation, read by random mixes of integers, blocks (empty ones too),
// skips and strings.
TEST(ArchiveFileReader, MutatedFilesReadAsTheirBytesDo) {
  testsupport::TempDir dir;
  std::mt19937 rng(11);
  Archive w = Archive::writer();
  for (int i = 0; i < 40; ++i) {
    w.write_u32(static_cast<uint32_t>(i * 37));
    w.write_string("entry" + std::to_string(i));
    w.write_count(static_cast<uint64_t>(i) * 1000);
    w.write_bytes(Bytes(static_cast<size_t>(i) * 11, static_cast<uint8_t>(i)));
  }
  const Bytes seed = w.take_written();
  const int n = testsupport::fuzz_iterations(150);
  for (int i = 0; i < n; ++i) {
    // The first two rounds are fixed, an empty file and the undamaged seed, and mutations start
    // with the third.
    const Bytes b = i == 0 ? Bytes{} : i == 1 ? seed : testsupport::mutate(seed, rng);
    testsupport::write_file(dir / "f.bin", b);
    Archive mem = Archive::reader(b);
    Archive file = Archive::file_reader(dir / "f.bin");
    const uint32_t plan = static_cast<uint32_t>(rng());
    for (int step = 0; step < 200; ++step) {
      // Shifting by at most 28 leaves at least four bits of the plan, enough to reach all six
      // operations. With plan 100, step 3 gives 100 >> 3 = 12, and 12 % 6 = 0 reads one byte.
      const uint32_t op = (plan >> (step % 29)) % 6;
      const size_t len = op == 4 ? rng() % 64 : 0;
      std::string from_mem, from_file;
      auto run = [&](Archive& ar, std::string& out) {
        try {
          switch (op) {
            case 0: out = std::to_string(ar.read_u8()); break;
            case 1: out = std::to_string(ar.read_u32()); break;
            case 2: out = std::to_string(ar.read_u64()); break;
            case 3: out = ar.read_string(); break;
            case 4: {
              const Bytes block = ar.read_block(len);
              out.assign(block.begin(), block.end());
              break;
            }
            default: ar.skip(rng() % 2 ? 0 : 3); out = "skip";
          }
        } catch (const ArchiveException& e) {
          // The cause becomes part of the result, so both readers must fail for the same reason.
          out = std::string("exception ") + std::to_string(e.cause());
        }
      };
      // The skip case draws its length from rng inside run, so the generator is reseeded with one
      // value before each reader. Without that the two would skip different distances and their
      // positions would part.
      const auto state = rng();
      rng.seed(state);
      run(mem, from_mem);
      rng.seed(state);
      run(file, from_file);
      ASSERT_EQ(from_file, from_mem) << "iteration " << i << " step " << step;
      ASSERT_EQ(file.position(), mem.position());
      if (from_mem.rfind("exception", 0) == 0) break;
    }
  }
}
