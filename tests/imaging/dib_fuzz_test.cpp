/*
 * Feeds mutated BMP files, bare DIBs and archived bitmap records to the DIB code. The seeds come
 * from the library's own writers. A DIB goes on through exercise(), which converts, draws and
 * reads its palette; a bitmap read from a record is written out again. No pixel values are
 * checked: a run passes if nothing crashes, and from the record reader an ArchiveException is an
 * accepted outcome.
 */
#include <gtest/gtest.h>

#include <random>

#include "imaging/dib.h"
#include "platform/archive.h"
#include "test_support.h"

using Bytes = std::vector<uint8_t>;

namespace {

BitmapHandle sample(int bits) {
  BitmapHandle b = make_bitmap(7, 5, bits);
  for (size_t i = 0; i < b->pixels.size(); ++i) b->pixels[i] = static_cast<uint8_t>(i * 31 + bits);
  return b;
}

// Uses whatever a reader accepted the way the program would.
void exercise(const Dib& dib) {
  auto bmp = dib_to_bitmap(&dib, nullptr);
  auto target = make_bitmap(9, 9, 24);
  // Starts left of and above the 9 x 9 target and ends beyond it (-2 + 12 = 10), so clipping is
  // needed on each side.
  dib_draw(target.get(), -2, -1, 12, 12, &dib, 0, 0, SRCCOPY);
  dib_palette(&dib);
  if (bmp) dib_from_bitmap(bmp.get(), BI_RGB, 0, nullptr);
}

}  // namespace

TEST(DibFileFuzz, MutatedBmpFilesNeverCrash) {
  std::vector<Bytes> seeds;
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    BitmapHandle b = sample(bits == 24 ? 24 : 32);
    auto dib = dib_from_bitmap(b.get(), BI_RGB, bits, nullptr);
    testsupport::TempDir dir;
    dib_write_bmp_file(dir / "seed.bmp", &*dib);
    seeds.push_back(testsupport::read_file(dir / "seed.bmp"));       // with file header
    seeds.push_back(Bytes(dib->bytes.begin(), dib->bytes.end()));  // bare DIB
  }
  std::mt19937 rng(11);
  const int n = testsupport::fuzz_iterations(20000);
  for (int i = 0; i < n; ++i) {
    const Bytes b = testsupport::mutate(seeds[i % seeds.size()], rng);
    if (auto dib = dib_from_file_bytes(b)) exercise(*dib);
    // The same bytes taken as a DIB in memory, unchecked by the file reader.
    Dib raw{b};
    exercise(raw);
  }
}

TEST(DibRecordFuzz, MutatedBitmapRecordsNeverCrash) {
  std::vector<Bytes> seeds;
  for (int bits : {24, 32}) {
    BitmapHandle b = sample(bits);
    platform::Archive ar = platform::Archive::writer();
    bitmap_serialize(b, ar);
    // Two records back to back match the two reads below, so damage to the first can also shift
    // where the second is read.
    bitmap_serialize(b, ar);
    ar.write_u32(7);
    seeds.push_back(ar.written());
  }
  std::mt19937 rng(12);
  const int n = testsupport::fuzz_iterations(20000);
  for (int i = 0; i < n; ++i) {
    const Bytes b = testsupport::mutate(seeds[i % seeds.size()], rng);
    platform::Archive ar = platform::Archive::reader(b);
    try {
      for (int k = 0; k < 2; ++k) {
        BitmapHandle bmp;
        if (bitmap_serialize(bmp, ar)) {
          platform::Archive w = platform::Archive::writer();
          bitmap_serialize(bmp, w);
        }
      }
    } catch (const platform::ArchiveException&) {
    }
  }
}
