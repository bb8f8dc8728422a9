/*
 * Tests CWave and its sample buffer: the derived format fields, the exact bytes of the files, what
 * the reader refuses, and who owns the samples. Most tests make a wave from repeatable
 * pseudo-random samples, write it to an in-memory archive and compare the bytes or read them back.
 * So that writer and reader cannot merely agree on a shared mistake, the header is also built by
 * hand here, and sox and ffprobe are used as outside judges. Temporary folders hold the files that
 * go to disk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "platform/archive.h"
#include "platform/audio/wave.h"
#include "sound_fixture.h"
#include "test_support.h"

using Bytes = std::vector<uint8_t>;
using testsupport::read_file;
using testsupport::run;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Low byte first, as RIFF numbers are stored: 0x1234 becomes 34 12 in hex, on a host of either
// byte order.
void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
// Appends the characters without the terminating zero, as chunk names have none.
void put(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

// A WAV header built field by field from the format's definition.
Bytes header(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytes_per_sec, uint16_t align,
             uint16_t bits, uint32_t data_bytes) {
  Bytes b;
  put(b, "RIFF");
  // The RIFF size leaves out its own 8 bytes, the mark and the size field: 44 - 8 = 36, plus the
  // samples.
  put32(b, data_bytes + 36);
  put(b, "WAVEfmt ");
  put32(b, 16);
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, bytes_per_sec);
  put16(b, align);
  put16(b, bits);
  put(b, "data");
  put32(b, data_bytes);
  return b;
}

// The format is set first because block_align, which sizes the samples, is derived from it. 16-bit
// stereo gives 4 bytes a frame, so 10 frames take 40 bytes.
CWave make_wave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
  CWave w;
  w.SetFormat(channels, rate, bits);
  const Bytes samples = counting_samples(frames, w.block_align());
  w.SetSamples(samples.data(), frames);
  return w;
}

Bytes written(const CWave& w) {
  platform::Archive ar = platform::Archive::writer();
  w.Write(ar);
  return ar.take_written();
}

// A refused file leaves through the exception of Read, so callers can test for it directly.
CWave read_bytes(const Bytes& b) {
  platform::Archive ar = platform::Archive::reader(b);
  CWave w;
  w.Read(ar, "test.wav");
  return w;
}


}  // namespace

TEST(WaveFormat, SetFormatDerivesAlignAndRate) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint16_t align;
    uint32_t bytes_per_sec;
  } cases[] = {{1, 22050, 16, 2, 44100}, {2, 8000, 8, 2, 16000}, {2, 44100, 16, 4, 176400}, {1, 11025, 8, 1, 11025}};
  // Align is channels x bits / 8, and the byte rate is align x rate: 16-bit stereo at 44100 gives
  // 4 and 176400.
  for (const Case& c : cases) {
    CWave w;
    w.SetFormat(c.channels, c.rate, c.bits);
    EXPECT_EQ(w.block_align(), c.align);
    EXPECT_EQ(w.avg_bytes_per_sec(), c.bytes_per_sec);
    EXPECT_EQ(w.format_tag(), 1);
    EXPECT_EQ(w.frames(), 0u);
    const platform::audio::WaveFormat f = w.GetFormat();
    EXPECT_EQ(f.block_align, c.align);
    EXPECT_EQ(f.samples_per_sec, c.rate);
    EXPECT_EQ(f.extra_size, 0);
  }
}

TEST(WaveFile, OneSecondMono16At22050IsTheCanonicalFile) {
  const CWave w = make_wave(1, 22050, 16, 22050);
  const Bytes b = written(w);
  // 22050 frames of 2 bytes are 44100, and the header adds 44.
  ASSERT_EQ(b.size(), 44144u);
  const Bytes expected = header(1, 1, 22050, 44100, 2, 16, 44100);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 44), expected);
  EXPECT_EQ(0, std::memcmp(b.data() + 44, w.data(), 44100));
}

// Our files as two independent readers see them.
TEST(WaveFile, SoxAndFfprobeAgreeWithWhatWeWrite) {
  ORV_REQUIRE_TOOL("sox");
  ORV_REQUIRE_TOOL("ffprobe");
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t frames;
  } cases[] = {{1, 22050, 16, 22050}, {2, 8000, 8, 16001}, {2, 44100, 16, 1001}, {1, 11025, 8, 999}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit " + std::to_string(c.rate));
    const CWave w = make_wave(c.channels, c.rate, c.bits, c.frames);
    const auto path = dir / "ours.wav";
    ASSERT_EQ(w.Save(path), 1);
    EXPECT_EQ(sox_info("-r", path), std::to_string(c.rate));
    EXPECT_EQ(sox_info("-c", path), std::to_string(c.channels));
    EXPECT_EQ(sox_info("-b", path), std::to_string(c.bits));
    // sox counts samples per channel, which is the same as frames, so stereo needs no factor of
    // two.
    EXPECT_EQ(sox_info("-s", path), std::to_string(c.frames));
    std::string out;
    ASSERT_EQ(run("ffprobe -v error -select_streams a:0 -show_entries "
                  "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts -of default=nw=1 '" +
                      path.string() + "'",
                  &out),
              0);
    // WAV stores 8-bit samples unsigned and 16-bit samples signed, low byte first; the codec name
    // shows that ffprobe sees it so.
    const std::string codec = c.bits == 8 ? "pcm_u8" : "pcm_s16le";
    EXPECT_NE(out.find("codec_name=" + codec), std::string::npos) << out;
    EXPECT_NE(out.find("sample_rate=" + std::to_string(c.rate)), std::string::npos) << out;
    EXPECT_NE(out.find("channels=" + std::to_string(c.channels)), std::string::npos) << out;
    EXPECT_NE(out.find("bits_per_sample=" + std::to_string(c.bits)), std::string::npos) << out;
    // The stream's time unit is one sample period here, so its duration in those units is the
    // frame count.
    EXPECT_NE(out.find("duration_ts=" + std::to_string(c.frames)), std::string::npos) << out;
    // and sox decodes the very samples we hold
    ASSERT_EQ(run("sox '" + path.string() + "' -t raw '" + (dir / "ours.raw").string() + "'"), 0);
    EXPECT_EQ(read_file(dir / "ours.raw"), Bytes(w.data(), w.data() + w.data_bytes()));
  }
}

// Files sox makes read back to the samples sox itself decodes from them.
TEST(WaveFile, FilesMadeBySoxReadBack) {
  ORV_REQUIRE_TOOL("sox");
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t frames;
  } cases[] = {{1, 8000, 8, 1001}, {2, 8000, 8, 7}, {1, 22050, 16, 4097}, {2, 11025, 16, 333}, {1, 44100, 8, 1}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit " + std::to_string(c.frames));
    const auto wav = dir / "sox.wav";
    const auto raw = dir / "sox.raw";
    // The "s" after the length makes sox count samples instead of seconds, which allows odd
    // lengths and even a single frame.
    ASSERT_EQ(run("sox -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -n -b " +
                  std::to_string(c.bits) + " '" + wav.string() + "' synth " + std::to_string(c.frames) +
                  "s whitenoise"),
              0);
    ASSERT_EQ(run("sox '" + wav.string() + "' -t raw '" + raw.string() + "'"), 0);
    const Bytes samples = read_file(raw);
    // Checks the reference before it is used: 333 frames of 16-bit stereo must be 1332 bytes.
    ASSERT_EQ(samples.size(), static_cast<size_t>(c.frames) * c.channels * c.bits / 8);

    CWave w;
    w.Read(wav);
    EXPECT_EQ(w.channels(), c.channels);
    EXPECT_EQ(w.samples_per_sec(), c.rate);
    EXPECT_EQ(w.bits_per_sample(), c.bits);
    ASSERT_EQ(w.frames(), c.frames);
    EXPECT_EQ(Bytes(w.data(), w.data() + w.data_bytes()), samples);

    // chunks after the samples (a pad byte, tags) change nothing
    Bytes tagged = read_file(wav);
    // RIFF chunks begin at even offsets, so an odd file gets a pad byte before the next chunk.
    if (tagged.size() % 2) tagged.push_back(0);
    put(tagged, "LIST");
    // 16 covers INFO, ICMT, the inner size and the four bytes of "abc" with its zero. The RIFF
    // size at the front is not raised, so it still gives the length without the tags.
    put32(tagged, 16);
    put(tagged, "INFOICMT");
    put32(tagged, 4);
    put(tagged, "abc");
    tagged.push_back(0);
    const CWave t = read_bytes(tagged);
    EXPECT_EQ(Bytes(t.data(), t.data() + t.data_bytes()), samples);
  }
}

// Only the canonical layout is read: a longer format chunk or a chunk ahead
// of the samples is refused, as are headers whose values cannot be right.
TEST(WaveFile, RefusesWhatItCannotRead) {
  const Bytes good = written(make_wave(1, 22050, 16, 10));
  ASSERT_NO_THROW(read_bytes(good));
  // Copies the good file and overwrites bytes from offset at onwards, leaving the length alone.
  // The offsets used below are 20 for the format tag, 22 channels, 24 rate, 28 bytes per second,
  // 32 block align, 34 bits and 36 the data mark. at() throws if a patch runs past the end.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    for (uint8_t v : bytes) b.at(at++) = v;
    return b;
  };
  Bytes fmt18 = good;
  // Offset 16 is the low byte of the format chunk's size. The two zero bytes put in at 36 are the
  // extra-size field that an 18-byte chunk ends with, so the chunk is well formed and only its
  // length is unusual.
  fmt18[16] = 18;
  fmt18.insert(fmt18.begin() + 36, {0, 0});
  Bytes list_first = good;
  const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  // Offset 36 is where the format chunk ends, so a complete 12-byte chunk now stands between it
  // and the samples.
  list_first.insert(list_first.begin() + 36, std::begin(list), std::end(list));
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in the header", Bytes(good.begin(), good.begin() + 43)},
      {"RIFX", with(3, {'X'})},
      {"no WAVE", with(8, {'A', 'V', 'I', ' '})},
      {"18-byte format chunk", fmt18},
      {"LIST before data", list_first},
      {"float samples", with(20, {3, 0})},
      {"no channels", with(22, {0, 0})},
      {"rate 0", with(24, {0, 0, 0, 0})},
      {"bytes per second wrong", with(28, {0, 0, 0, 0})},
      {"block align 0", with(32, {0, 0})},
      {"block align not channels x bits", with(32, {3, 0})},
      {"12 bits", with(34, {12, 0})},
      {"bits 0", with(34, {0, 0})},
      {"no data mark", with(36, {'d', 'a', 't', 'b'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target already holds a wave unlike the one in the files, 2 channels and 3 frames, so a
    // reader that stored fields before it had checked them all would be noticed.
    CWave w = make_wave(2, 8000, 8, 3);
    platform::Archive ar = platform::Archive::reader(c.bytes);
    try {
      w.Read(ar, "hostile.wav");
      ADD_FAILURE() << "accepted";
    } catch (const WaveFileException& e) {
      EXPECT_EQ(e.file(), "hostile.wav");
    }
    // the wave is left as it was
    EXPECT_EQ(w.channels(), 2);
    EXPECT_EQ(w.frames(), 3u);
  }
}

TEST(WaveFile, DataSizeBeyondTheFileGivesTheWholeFramesThatAreThere) {
  const CWave w = make_wave(2, 8000, 16, 100);
  Bytes b = written(w);
  // The header still promises 400 bytes, but only 4 x 37 + 3 = 151 follow it. 151 / 4 gives 37,
  // and the last 3 bytes are dropped.
  b.resize(44 + 4 * 37 + 3);  // 37 whole frames and part of one
  const CWave r = read_bytes(b);
  ASSERT_EQ(r.frames(), 37u);
  EXPECT_EQ(0, std::memcmp(r.data(), w.data(), 4 * 37));
  // a streamed file's "unknown" size reads the same way
  b[40] = b[41] = b[42] = b[43] = 0xFF;
  // The size field now reads 0xFFFFFFFF, so the bytes really present must again set the limit.
  EXPECT_EQ(read_bytes(b).frames(), 37u);
}

TEST(WaveFile, DataSizeThatIsNotWholeFramesReadsTheWholeOnes) {
  const CWave w = make_wave(1, 8000, 16, 4);
  Bytes b = written(w);
  // Offset 40 is the low byte of the data size, which was 8. 7 / 2 gives 3 frames, although the
  // fourth is complete in the file.
  b[40] = 7;  // 3 frames and a half
  EXPECT_EQ(read_bytes(b).frames(), 3u);
}

TEST(WaveFile, RoundTripIsByteForByte) {
  // The wave without frames is included because its file is a bare header, which must also read
  // back.
  for (const CWave& w : {make_wave(1, 22050, 16, 0), make_wave(2, 8000, 8, 5), make_wave(2, 48000, 16, 4801)}) {
    const Bytes b = written(w);
    EXPECT_EQ(written(read_bytes(b)), b);
  }
}

TEST(WaveFile, SerializeGoesThroughTheArchive) {
  const CWave w = make_wave(2, 11025, 16, 77);
  platform::Archive out = platform::Archive::writer();
  // The numbers before and after the wave show that Serialize takes exactly its own bytes: reading
  // one too many or too few would spoil the second number.
  out.write_u32(0xA1B2C3D4);
  // Serialize serves both directions and may change its object, so the const wave is written
  // through a temporary copy.
  CWave(w).Serialize(out);
  out.write_u32(0x01020304);
  const Bytes b = out.take_written();
  platform::Archive in = platform::Archive::reader(b);
  EXPECT_EQ(in.read_u32(), 0xA1B2C3D4u);
  CWave r;
  r.Serialize(in);
  EXPECT_EQ(in.read_u32(), 0x01020304u);
  EXPECT_EQ(written(r), written(w));
}

TEST(WaveFile, SaveReportsAFileItCannotCreate) {
  TempDir dir;
  const CWave w = make_wave(1, 8000, 8, 10);
  EXPECT_EQ(w.Save(dir / "missing-folder/x.wav"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
  // a failed save leaves an existing file alone
  write_file(dir / "keep.wav", {1, 2, 3});
  // Without write permission on the folder no file can be created, renamed or removed in it.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Whether this save succeeds depends on who runs the test, since root is not held back by
  // permission bits. The outcome is only noted, and the contents are checked just when the save
  // failed.
  const bool writable = w.Save(dir / "keep.wav") == 1;
  // Given back before any check, so that the temporary folder can be emptied whatever the result.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  if (!writable) {
    EXPECT_EQ(read_file(dir / "keep.wav"), Bytes({1, 2, 3}));
  }
}

TEST(WaveSamples, CopiesAndAssignmentsAreDeep) {
  CWave a = make_wave(2, 8000, 16, 9);
  CWave b(a);
  CWave c;
  c = a;
  // An assignment that released its own block before copying from the other side would lose the
  // samples here.
  a = a;  // self-assignment keeps the samples
  ASSERT_EQ(a.frames(), 9u);
  // Equal bytes alone would also hold for a shared block, so the addresses are compared as well.
  EXPECT_NE(b.data(), a.data());
  EXPECT_EQ(written(b), written(a));
  EXPECT_EQ(written(c), written(a));
  CWave empty;
  // Assigning an empty wave must drop the old block, not just set the count to zero.
  c = empty;
  EXPECT_EQ(c.frames(), 0u);
  EXPECT_EQ(c.data(), nullptr);
}

// Setting samples after a format change copies all of them, into a block of
// the new frame size (a kept block of another size would lose or overrun).
TEST(WaveSamples, CopyAfterAFormatChangeTakesEveryFrame) {
  // Starts with a 4-byte block, while the second format needs 10 x 4 = 40 bytes.
  CWave w = make_wave(1, 8000, 8, 4);
  w.SetFormat(2, 8000, 16);
  const Bytes samples = counting_samples(10, 4);
  w.SetSamples(samples.data(), 10);
  ASSERT_EQ(w.frames(), 10u);
  EXPECT_EQ(Bytes(w.data(), w.data() + w.data_bytes()), samples);

  WaveSampleBuffer buffer;
  const Bytes small = counting_samples(3, 1), large = counting_samples(3, 4);
  // Both calls pass 3 frames and only the frame size changes, from 3 bytes in all to 12. A buffer
  // that compared frame counts to decide whether to keep its block would be caught here.
  buffer.SetData(small.data(), 3, 1);
  buffer.SetData(large.data(), 3, 4);
  ASSERT_EQ(buffer.bytes(), 12u);
  EXPECT_EQ(Bytes(buffer.data(), buffer.data() + 12), large);
}

// The address is noted before the move, since the unique_ptr is empty afterwards. The block's 8
// bytes have to match the format already set: 4 frames of 2 bytes.
TEST(WaveSamples, AdoptedBlockIsTakenWithoutCopy) {
  CWave w;
  w.SetFormat(1, 8000, 16);
  auto block = std::make_unique<uint8_t[]>(8);
  uint8_t* raw = block.get();
  w.SetSamples(std::move(block), 4);
  EXPECT_EQ(w.data(), raw);
  EXPECT_EQ(w.frames(), 4u);
}
