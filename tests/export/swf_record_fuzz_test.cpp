// The movie player's record reader (portable C, the same code the Windows
// player runs) on the golden record and hostile ones, then on mutations;
// and the movie as the player serves it (unpacked, a stop at the end).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "swf_record.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A movie of 320 x 240 pixels (RECT 0..6400, 0..4800 twips in 14-bit
// fields), 12 fps, two frames: ShowFrame, ShowFrame, End.
Bytes Movie() {
  Bytes m = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x70, 0x00, 0x0C, 0x80, 0x00, 0x00, 0x96, 0x00,
             0x00, 0x0C, 0x02, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00};
  m[4] = static_cast<uint8_t>(m.size());
  return m;
}

Bytes Compressed(const Bytes& fws) {
  uLongf size = compressBound(fws.size());
  Bytes out(8 + size);
  std::memcpy(out.data(), fws.data(), 8);
  out[0] = 'C';
  EXPECT_EQ(compress2(out.data() + 8, &size, fws.data() + 8, fws.size() - 8, 9), Z_OK);
  out.resize(8 + size);
  return out;
}

Bytes Record(uint32_t flags, const std::string& caption, const Bytes& swf) {
  Bytes r;
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  r.push_back(static_cast<uint8_t>(caption.size() + 2));
  for (char c : caption) r.push_back(static_cast<uint8_t>(c));
  r.push_back(0);
  r.push_back(0);
  r.insert(r.end(), swf.begin(), swf.end());
  return r;
}

}  // namespace

TEST(SwfRecordReader, GoldenAndHostileRecords) {
  const Bytes swf = Movie();
  const Bytes golden = Record(0x1E, "Demo", swf);
  Bytes long_fws = swf;
  long_fws[4] += 1;  // claims one byte more than there is
  Bytes bad_sig = swf;
  bad_sig[0] = 'Z';
  Bytes no_zeros = golden;
  no_zeros[9] = 'x';
  Bytes n_past_end = golden;
  n_past_end[4] = 250;
  Bytes n_one = golden;
  n_one[4] = 1;
  Bytes huge_cws = Compressed(swf);
  huge_cws[7] = 0x7F;  // 2 GB unpacked
  struct Case {
    const char* what;
    Bytes record;
    int result;
  } cases[] = {
      {"golden", golden, ORV_RECORD_OK},
      {"empty caption", Record(0, "", swf), ORV_RECORD_OK},
      {"compressed movie", Record(0, "c", Compressed(swf)), ORV_RECORD_OK},
      {"nothing", {}, ORV_RECORD_TOO_SHORT},
      {"six bytes", Bytes(golden.begin(), golden.begin() + 6), ORV_RECORD_TOO_SHORT},
      {"n below 2", n_one, ORV_RECORD_BAD_CAPTION},
      {"n past the end", n_past_end, ORV_RECORD_BAD_CAPTION},
      {"caption not followed by two zeros", no_zeros, ORV_RECORD_BAD_CAPTION},
      {"no movie", Record(0, "x", {}), ORV_RECORD_NOT_SWF},
      {"short movie", Record(0, "x", Bytes(swf.begin(), swf.begin() + 7)), ORV_RECORD_NOT_SWF},
      {"not an SWF", Record(0, "x", bad_sig), ORV_RECORD_NOT_SWF},
      {"length beyond the bytes", Record(0, "x", long_fws), ORV_RECORD_BAD_LENGTH},
      {"compressed beyond the limit", Record(0, "x", huge_cws), ORV_RECORD_BAD_LENGTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orv_record rec;
    EXPECT_EQ(orv_record_read(c.record.empty() ? nullptr : c.record.data(), c.record.size(), &rec), c.result);
    EXPECT_NE(std::string(orv_record_error(c.result)), "");
  }
  orv_record rec;
  ASSERT_EQ(orv_record_read(golden.data(), golden.size(), &rec), ORV_RECORD_OK);
  EXPECT_EQ(rec.flags, 0x1Eu);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.caption), rec.caption_size), "Demo");
  EXPECT_EQ(Bytes(rec.swf, rec.swf + rec.swf_size), swf);
}

TEST(SwfRecordReader, ServedMovieIsUnpackedAndStopsAtTheEndWhenNotLooping) {
  const Bytes swf = Movie();
  for (const Bytes& input : {swf, Compressed(swf)}) {
    orv_movie looping, once;
    ASSERT_EQ(orv_movie_prepare(input.data(), input.size(), 0, &looping), ORV_RECORD_OK);
    EXPECT_EQ(Bytes(looping.data, looping.data + looping.size), swf) << "unpacked, nothing added";
    EXPECT_EQ(looping.width, 320u);
    EXPECT_EQ(looping.height, 240u);
    ASSERT_EQ(orv_movie_prepare(input.data(), input.size(), 1, &once), ORV_RECORD_OK);
    // DoAction { Stop } right before the last ShowFrame, the length updated.
    Bytes expected = swf;
    expected.insert(expected.begin() + 22, {0x02, 0x03, 0x07, 0x00});
    expected[4] = static_cast<uint8_t>(expected.size());
    EXPECT_EQ(Bytes(once.data, once.data + once.size), expected);
    orv_movie_free(&looping);
    orv_movie_free(&once);
  }
  Bytes broken = Compressed(swf);
  broken.resize(12);  // the zlib header and a little of the stream
  orv_movie m;
  EXPECT_EQ(orv_movie_prepare(broken.data(), broken.size(), 1, &m), ORV_RECORD_BAD_MOVIE) << "a cut stream";
}

// Mutations of good records: every answer is a result code, never a read
// outside the record (AddressSanitizer in the sanitizer build).
TEST(SwfRecordReader, MutatedRecordsAreCheckedSafely) {
  const Bytes swf = Movie();
  const Bytes seeds[] = {Record(0x1E, "Demo", swf), Record(0x08, "", Compressed(swf))};
  std::mt19937 rng(146);
  const int n = testsupport::fuzz_iterations(3000);
  int ok = 0;
  for (int i = 0; i < n; ++i) {
    Bytes r = seeds[i % 2];
    for (int k = 1 + i % 3; k > 0; --k) r = testsupport::mutate(r, rng);
    // Exact-size heap copy, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[r.size() + (r.empty() ? 1 : 0)]);
    if (!r.empty()) std::memcpy(exact.get(), r.data(), r.size());
    orv_record rec;
    if (orv_record_read(exact.get(), r.size(), &rec) != ORV_RECORD_OK) continue;
    ++ok;
    ASSERT_LE(rec.swf + rec.swf_size, exact.get() + r.size());
    orv_movie m;
    if (orv_movie_prepare(rec.swf, rec.swf_size, i % 2, &m) == ORV_RECORD_OK) {
      ASSERT_GE(m.size, 13u);
      EXPECT_EQ(std::memcmp(m.data, "FWS", 3), 0);
      orv_movie_free(&m);
    }
  }
  EXPECT_GT(ok, 0);
}
