// The WAV reader: chunk walks, the usual PCM reading and its refusals,
// samples as stored and decoded, against files and decodings of sox.
#include "platform/audio/wave_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "test_support.h"

namespace {

using platform::audio::WaveFormat;
using platform::audio::WaveReader;
using Bytes = std::vector<uint8_t>;
using testsupport::read_file;
using testsupport::run;
using testsupport::TempDir;
using Refusal = WaveReader::Refusal;

// WAV numbers are stored low byte first; put32 builds on this with its low half first.
void put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}
void put(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

// `declared` may differ from the real size of the body, which is how the tests make cut and
// oversized chunks. The pad byte follows the real size, not the declared one.
Bytes chunk(const char* id, const Bytes& body, uint32_t declared) {
  Bytes b;
  put(b, id);
  put32(b, declared);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}
Bytes chunk(const char* id, const Bytes& body) { return chunk(id, body, uint32_t(body.size())); }

// The 16-byte format body, with bytes per second and block size worked out from the rest: 2
// channels of 16 bits at 11025 give 44100 and 4. Tests that need an inconsistent format change it
// afterwards or pass odd values.
Bytes fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * bits / 8);
  put16(b, uint16_t(channels * bits / 8));
  put16(b, bits);
  return b;
}

// A RIFF WAVE form of the chunks; riff_size < 0 declares the true size.
Bytes riff(const std::vector<Bytes>& chunks, int64_t riff_size = -1) {
  Bytes b;
  put(b, "RIFF");
  // A placeholder, filled in below once the length is known.
  put32(b, 0);
  put(b, "WAVE");
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  // The RIFF size leaves out the 8 bytes of "RIFF" and the size field itself.
  const uint32_t size = riff_size < 0 ? uint32_t(b.size() - 8) : uint32_t(riff_size);
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(size >> (8 * i));
  return b;
}

// The values 3, 10, 17 and so on repeat only after 256 bytes, so samples read from a slightly
// wrong offset do not match.
Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

// Joins the ids in the order of the walk, so one string comparison checks both which chunks were
// found and their order.
std::string ids(const std::vector<WaveReader::Chunk>& chunks) {
  std::string s;
  for (const auto& c : chunks) s += std::string(c.id.data(), 4) + ";";
  return s;
}

}  // namespace

TEST(WaveReader, WalksChunksByTheCallersRules) {
  const Bytes samples = counting(40);
  // an odd-sized list before the samples, tags after them
  const Bytes file = riff({chunk("fmt ", fmt(1, 2, 8000, 16)), chunk("LIST", {'I', 'N', 'F', 'O', 'x'}),
                           chunk("data", samples), chunk("junk", Bytes(6, 0), 0x80000006u), chunk("tail", {1, 2})});
  WaveReader r;
  ASSERT_TRUE(r.open(std::span<const uint8_t>(file)));
  ASSERT_TRUE(r.is_riff_wave());
  const auto all = r.chunks({});
  EXPECT_EQ(ids(all), "fmt ;LIST;data;junk;") << "the huge chunk reaches past the end";
  ASSERT_EQ(all.size(), 4u);
  // The offset is that of the body: 12 bytes of RIFF header, 24 of format chunk and the 8-byte
  // header of LIST.
  EXPECT_EQ(all[1].offset, 12u + 24 + 8);
  // The declared size, without the pad byte.
  EXPECT_EQ(all[1].size, 5u);
  // LIST takes 14 bytes here: an 8-byte header, 5 of body and 1 of padding. A walk that forgot the
  // padding would be one byte early.
  EXPECT_EQ(all[2].offset, 12u + 24 + 14 + 8);

  // a declared RIFF size that ends the form early
  Bytes short_riff = file;
  // The sum is 50, so the form ends at byte 58, just after the data header. The data chunk is
  // still listed, as its header lies inside.
  short_riff[4] = 4 + 24 + 14 + 8;  // "WAVE", fmt, LIST and the data header
  short_riff[5] = short_riff[6] = short_riff[7] = 0;
  WaveReader s;
  ASSERT_TRUE(s.open(std::span<const uint8_t>(short_riff)));
  EXPECT_EQ(ids(s.chunks({.within_riff_size = true})), "fmt ;LIST;data;");
  // Without the option the declared RIFF size is ignored and the walk goes on to the end of the
  // bytes.
  EXPECT_EQ(ids(s.chunks({})), "fmt ;LIST;data;junk;");

  // a chunk whose size has its top bit set ends the walk that asks for it
  const Bytes huge = riff({chunk("fmt ", fmt(1, 1, 8000, 8)), chunk("junk", Bytes(4, 0), 0x80000000u),
                           chunk("data", samples)});
  WaveReader h;
  ASSERT_TRUE(h.open(std::span<const uint8_t>(huge)));
  // The huge chunk itself is listed and the walk stops after it.
  EXPECT_EQ(ids(h.chunks({.stop_after_huge_size = true})), "fmt ;junk;");
}

TEST(WaveReader, LocatesPcmAndReadsTheWholeFramesThatAreThere) {
  const Bytes samples = counting(4 * 37 + 3);  // 37 whole stereo 16-bit frames and part of one
  Bytes file = riff({chunk("fmt ", fmt(1, 2, 11025, 16)), chunk("LIST", Bytes(10, 'a')), chunk("data", samples, 4000)});
  // The 151 sample bytes are odd, so chunk() added a pad byte; without it the file ends in the
  // middle of a frame.
  file.resize(file.size() - (samples.size() % 2));  // no pad byte at the end
  TempDir dir;
  testsupport::write_file(dir / "cut.wav", file);
  // The same bytes from memory and from disk must give the same results.
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file" : "memory");
    WaveReader r;
    ASSERT_TRUE(from_file ? r.open(dir / "cut.wav") : r.open(std::span<const uint8_t>(file)));
    ASSERT_EQ(r.locate_pcm(), Refusal::none);
    EXPECT_EQ(r.format().channels, 2);
    EXPECT_EQ(r.format().samples_per_sec, 11025u);
    EXPECT_EQ(r.format().block_align, 4);
    EXPECT_EQ(r.data_offset(), 12u + 24 + 18 + 8);
    // The data chunk declares 4000 bytes but 151 are there: 151 / 4 is 37 whole frames, and the
    // last 3 bytes are not counted.
    ASSERT_EQ(r.frames(), 37u);
    Bytes got;
    EXPECT_EQ(r.read_raw(10, &got), 10u);
    r.seek(30);
    // Only frames 30 to 36 remain, so a request for 100 gives 7.
    EXPECT_EQ(r.read_raw(100, &got), 7u);
    // Reading at the end gives nothing and is not an error, as the next check shows.
    EXPECT_EQ(r.read_raw(1, &got), 0u);
    EXPECT_TRUE(r.error().empty());
    Bytes expected(samples.begin(), samples.begin() + 40);
    // read_raw adds to the end of the buffer: the first 10 frames are bytes 0 to 39, and the 7
    // after the seek are bytes 120 to 147.
    expected.insert(expected.end(), samples.begin() + 120, samples.begin() + 148);
    EXPECT_EQ(got, expected);
  }
}

TEST(WaveReader, LocatePcmRefusals) {
  const Bytes data = chunk("data", counting(16));
  Bytes fmt18 = fmt(1, 1, 8000, 16);
  // Two more bytes make the format body 18 long, the form with an extra-size field, here zero.
  put16(fmt18, 0);
  Bytes rifx = riff({chunk("fmt ", fmt(1, 1, 8000, 16)), data});
  rifx[3] = 'X';
  Bytes bad_rate = fmt(1, 1, 8000, 16);
  // Clears the low byte of bytes per second: 16000 is 0x3E80 and becomes 0x3E00, which no longer
  // equals rate times block size.
  bad_rate[8] = 0;  // bytes per second
  struct Case {
    const char* what;
    Bytes file;
    Refusal refusal;
  } cases[] = {
      {"plain", riff({chunk("fmt ", fmt(1, 1, 8000, 16)), data}), Refusal::none},
      {"18-byte format", riff({chunk("fmt ", fmt18), data}), Refusal::none},
      {"the last format before the data counts", riff({chunk("fmt ", fmt(3, 1, 8000, 32)), chunk("fmt ", fmt(1, 2, 8000, 8)), data}),
       Refusal::none},
      {"RIFX", rifx, Refusal::not_riff_wave},
      {"too short for a header", Bytes{'R', 'I', 'F', 'F'}, Refusal::not_riff_wave},
      {"14-byte format", riff({chunk("fmt ", Bytes(14, 1)), data}), Refusal::format_too_short},
      {"format cut by the end", riff({chunk("fmt ", Bytes(10, 1), 16)}), Refusal::file_too_short},
      {"data first", riff({data, chunk("fmt ", fmt(1, 1, 8000, 16))}), Refusal::data_before_format},
      {"float", riff({chunk("fmt ", fmt(3, 1, 8000, 32)), data}), Refusal::not_pcm},
      {"12 bits", riff({chunk("fmt ", fmt(1, 1, 8000, 12)), data}), Refusal::inconsistent_format},
      {"no channels", riff({chunk("fmt ", fmt(1, 0, 8000, 16)), data}), Refusal::inconsistent_format},
      {"bytes per second", riff({chunk("fmt ", bad_rate), data}), Refusal::inconsistent_format},
      {"no data", riff({chunk("fmt ", fmt(1, 1, 8000, 16))}), Refusal::no_data_chunk},
      {"nothing", riff({chunk("LIST", Bytes(4, 'a'))}), Refusal::no_format_chunk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveReader r;
    // Opening accepts even bytes that are no WAV file; the refusal comes from locate_pcm.
    ASSERT_TRUE(r.open(std::span<const uint8_t>(c.file)));
    EXPECT_EQ(r.locate_pcm(), c.refusal);
  }
  WaveReader missing;
  // A file that cannot be opened fails earlier, in open itself, and leaves a message.
  EXPECT_FALSE(missing.open(std::filesystem::path("/nonexistent/x.wav")));
  EXPECT_FALSE(missing.error().empty());
}

// Samples decoded by libsndfile are the ones sox decodes from the same files.
TEST(WaveReader, DecodedFramesAgreeWithSox) {
  ORV_REQUIRE_TOOL("sox");
  TempDir dir;
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const auto wav = dir / "s.wav";
    ASSERT_EQ(run("sox -r 8000 -c 2 -n -b " + std::to_string(bits) + " -t wavpcm '" + wav.string() +
                  "' synth 1001s sine 300 whitenoise gain -1"),
              0);
    // -D turns off dither, which would add noise and spoil an exact comparison.
    ASSERT_EQ(run("sox '" + wav.string() + "' -D -t f32 '" + (dir / "f.raw").string() + "'"), 0);
    const Bytes raw = read_file(dir / "f.raw");
    std::vector<float> expected(raw.size() / 4);
    std::memcpy(expected.data(), raw.data(), expected.size() * 4);

    WaveReader r;
    ASSERT_TRUE(r.open(wav));
    ASSERT_EQ(r.locate_pcm(), Refusal::none);
    ASSERT_EQ(r.frames(), 1001u);
    // Two channels of 1001 frames; read_frames counts frames, while the buffer counts samples.
    std::vector<float> got(2 * 1001);
    // in two pieces, the second after a seek back
    ASSERT_EQ(r.read_frames(got.data(), 600), 600u);
    r.seek(500);
    // Frame 500 starts at sample 1000. The seek goes back over 100 frames already read, and 1001 -
    // 500 leaves 501 of the 600 asked for.
    ASSERT_EQ(r.read_frames(got.data() + 1000, 600), 501u);
    EXPECT_EQ(r.read_frames(got.data(), 1), 0u);
    // the same values; 32-bit ones may be rounded to float the other way
    ASSERT_EQ(got.size(), expected.size());
    float worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
    // Samples of up to 24 bits fit a float exactly, so no difference is allowed; 32-bit ones have
    // to be rounded.
    EXPECT_LE(worst, bits == 32 ? 1e-7f : 0.0f);

    // Wider samples would have to be rounded to 16 bits, where two decoders may differ.
    if (bits <= 16) {
      // 16-bit samples without dither, as sox converts them
      ASSERT_EQ(run("sox '" + wav.string() + "' -D -t s16 '" + (dir / "s.raw").string() + "'"), 0);
      const Bytes s16 = read_file(dir / "s.raw");
      std::vector<int16_t> shorts(2 * 1001);
      r.seek(0);
      // 2000 frames are asked for and 1001 are there, which is just what the buffer holds.
      ASSERT_EQ(r.read_frames(shorts.data(), 2000), 1001u);
      ASSERT_EQ(s16.size(), shorts.size() * 2);
      EXPECT_EQ(0, std::memcmp(s16.data(), shorts.data(), s16.size()));
    }
  }
}

TEST(WaveReader, SourcesThatFailAndFormatsThatCannotBeDecoded) {
  // A source that loses its samples after the header was read.
  struct Failing : platform::audio::WaveSource {
    Bytes bytes;
    bool fail_samples = false;
    uint64_t size() const override { return bytes.size(); }
    bool read(uint64_t at, void* out, size_t n) override {
      // The samples start at byte 44: 12 of RIFF header, 24 of format chunk and 8 of data header.
      // Headers can therefore still be read after the switch is set.
      if ((fail_samples && at >= 44) || at + n > bytes.size()) return false;
      std::memcpy(out, bytes.data() + at, n);
      return true;
    }
  };
  auto source = std::make_unique<Failing>();
  source->bytes = riff({chunk("fmt ", fmt(1, 1, 8000, 16)), chunk("data", counting(100))});
  // The reader takes ownership of the source, so this pointer is kept to change its behaviour
  // later; it is valid as long as the reader holds the source.
  Failing* raw = source.get();
  WaveReader r;
  ASSERT_TRUE(r.open(std::move(source)));
  ASSERT_EQ(r.locate_pcm(), Refusal::none);
  raw->fail_samples = true;
  // The 9 is a marker: a failed read must leave the caller's buffer as it was, with nothing added.
  Bytes out{9};
  EXPECT_EQ(r.read_raw(10, &out), 0u);
  EXPECT_EQ(out, Bytes{9});
  EXPECT_FALSE(r.error().empty());
  // The position jumps to the end, so a loop that reads until the end stops after a failure.
  EXPECT_EQ(r.position(), r.frames()) << "the rest counts as read";

  // a format a caller accepted but that holds no PCM libsndfile can decode
  const Bytes odd = riff({chunk("fmt ", fmt(1, 1, 8000, 12)), chunk("data", counting(100))});
  WaveReader o;
  ASSERT_TRUE(o.open(std::span<const uint8_t>(odd)));
  WaveFormat f;
  // 20 is where the format body starts: 12 bytes of RIFF header and 8 of chunk header.
  ASSERT_TRUE(o.read_format(20, &f));
  // 12 bits in one channel round down to a block of 1 byte; with 2, the 100 data bytes make 50
  // frames.
  f.block_align = 2;
  // Sets the samples by hand, without locate_pcm, which refuses a 12-bit format as inconsistent.
  o.set_samples(f, 44, 100);
  std::vector<int16_t> shorts(50);
  EXPECT_EQ(o.read_frames(shorts.data(), 50), 0u);
  EXPECT_FALSE(o.error().empty());
  Bytes stored;
  // All 50 frames can still be read, so the failed decode did not use them up, unlike the failed
  // read from the source above.
  EXPECT_EQ(o.read_raw(50, &stored), 50u) << "the stored bytes are still there";
}
