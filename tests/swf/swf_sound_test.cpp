// Sound tags, MPEG frame walking, the stream block table, and MP3 encoding
// and decoding through LAME checked with sox, ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>

#include "swf/mp3_codec.h"
#include "swf/swf_sound.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// One Layer III frame: header bytes for version v (3, 2 or 0), bit-rate
// index b, rate index s, padding p and channel mode m; zero payload.
std::vector<uint8_t> Frame(int v, int b, int s, int p = 0, int m = 0) {
  // The second byte holds the last three sync bits, the version, layer III (01) and the bit that
  // says no checksum follows. Version 3 gives E0 | 18 | 02 | 01 = FB, and bit-rate index 9 with
  // rate index 0 gives 90 as the third byte.
  const uint8_t h[4] = {0xFF, static_cast<uint8_t>(0xE0 | v << 3 | 1 << 1 | 1), static_cast<uint8_t>(b << 4 | s << 2 | p << 1),
                        static_cast<uint8_t>(m << 6)};
  Mp3FrameHeader parsed;
  EXPECT_TRUE(ParseMp3FrameHeader(h, &parsed));
  // The length comes from the parser under test, so a frame always has the size the walk expects.
  // The tests below check that length against numbers worked out by hand.
  std::vector<uint8_t> f(parsed.length, 0);
  std::copy(h, h + 4, f.begin());
  return f;
}

std::vector<uint8_t> Frames(int count, int v, int b, int s) {
  std::vector<uint8_t> out;
  // The frames have no padding, so with version 3 and index 9 at 44.1 kHz frame i starts at byte
  // 417 * i.
  for (int i = 0; i < count; ++i) {
    const auto f = Frame(v, b, s);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// Besides resetting the character ids, the fixture gives each test an empty directory of its own;
// the checks that no file is left behind rely on that.
class SwfSound : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

TEST_F(SwfSound, FrameHeadersGiveLengthsAndSamples) {
  Mp3FrameHeader h;
  // 128 kbit/s at 44.1 kHz: 144 * 128000 / 44100 = 417 (+1 with padding).
  ASSERT_TRUE(ParseMp3FrameHeader(Frame(3, 9, 0).data(), &h));
  EXPECT_EQ(h.length, 417u);
  EXPECT_EQ(h.samples, 1152u);
  ASSERT_TRUE(ParseMp3FrameHeader(Frame(3, 9, 0, 1).data(), &h));
  EXPECT_EQ(h.length, 418u);
  // MPEG-2.5 at 11.025 kHz, 16 kbit/s: 72 * 16000 / 11025 = 104, 576 samples.
  ASSERT_TRUE(ParseMp3FrameHeader(Frame(0, 2, 0, 0, 3).data(), &h));
  EXPECT_EQ(h.sample_rate, 11025);
  EXPECT_EQ(h.length, 104u);
  EXPECT_EQ(h.samples, 576u);
  EXPECT_EQ(h.channel_mode, 3);

  const struct {
    const char* name;
    uint8_t bytes[4];
  } bad[] = {
      {"no sync", {0xFF, 0x7B, 0x90, 0x00}},
      {"bit-rate index 0", {0xFF, 0xFB, 0x00, 0x00}},
      {"bit-rate index 15", {0xFF, 0xFB, 0xF0, 0x00}},
      {"rate index 3", {0xFF, 0xFB, 0x9C, 0x00}},
      {"reserved version", {0xFF, 0xEB, 0x90, 0x00}},
      {"layer II", {0xFF, 0xFD, 0x90, 0x00}},
  };
  // Each header differs from the valid FF FB 90 00 in one field only, so a refusal can be put down
  // to that field.
  for (const auto& c : bad) EXPECT_FALSE(ParseMp3FrameHeader(c.bytes, &h)) << c.name;
}

TEST_F(SwfSound, FrameWalkSurvivesHostileData) {
  const auto good = Frames(5, 3, 9, 0);
  // The tag's size field uses 7 bits of each byte and doesn't count the 10-byte tag header, so the
  // audio starts at byte 42.
  auto id3 = Hex("49 44 33 03 00 00 00 00 00 20");  // ID3v2 of 32 bytes
  // Filling the tag with FF plants sync patterns in it. The walk has to skip the tag by its stated
  // size rather than search through it.
  id3.resize(10 + 32, 0xFF);
  std::vector<uint8_t> withId3 = id3;
  withId3.insert(withId3.end(), good.begin(), good.end());
  std::vector<uint8_t> garbage = good;
  // The garbage goes in after the second frame, at byte 834. Its FF FF looks like a sync but gives
  // no usable header, so the walk must go on searching until it meets the third frame.
  garbage.insert(garbage.begin() + 417 * 2, {0x12, 0xFF, 0xFF, 0x00, 0x34});
  // The last frame's header is whole but its data is 10 bytes short, so the frame mustn't be
  // counted.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
  std::vector<uint8_t> v1tag = good;
  const std::string tag = "TAG" + std::string(125, 'x');
  v1tag.insert(v1tag.end(), tag.begin(), tag.end());
  std::vector<uint8_t> badRates(40, 0);
  for (size_t i = 0; i + 4 <= badRates.size(); i += 4) {
    badRates[i] = 0xFF;
    badRates[i + 1] = 0xFB;
    // The headers alternate between 0C, with bit-rate index 0 and rate index 3, and F0, with
    // bit-rate index 15. All have a valid sync and no usable length, so the walk must move on
    // without one.
    badRates[i + 2] = static_cast<uint8_t>(i % 8 ? 0xF0 : 0x0C);
  }
  const struct {
    const char* name;
    const std::vector<uint8_t>& data;
    size_t frames;
  } cases[] = {{"plain", good, 5},        {"ID3v2 first", withId3, 5}, {"garbage between frames", garbage, 5},
               {"truncated last", truncated, 4}, {"ID3v1 at the end", v1tag, 5}, {"unusable headers", badRates, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScanMp3Frames(c.data.data(), c.data.size()).size(), c.frames) << c.name;
    // The two functions take their arguments in opposite order: data then size for the scan, size
    // then data for the count.
    EXPECT_EQ(CountMp3Samples(c.data.size(), c.data.data()), static_cast<int>(c.frames * 1152)) << c.name;
  }
}

TEST_F(SwfSound, StreamBlocksCarryTheSeekFromBlockToBlock) {
  // 44.1 kHz: 4410 samples a frame; blocks of 3 then 4 frames, seeks 0, 954, 756.
  const auto mp3 = Frames(40, 3, 9, 0);
  SwfStreamSound sound(3, 1, 1, 0, static_cast<uint32_t>(mp3.size()), mp3.data());
  EXPECT_EQ(sound.samples_per_frame(), 4410u);
  ASSERT_GE(sound.block_count(), 3u);
  const struct {
    uint16_t samples;
    int16_t seek;
  } want[] = {{3456, 0}, {4608, 954}, {4608, 756}};
  // A block takes the whole MP3 frames that fit before its SWF frame ends. Four would make 4608
  // samples, past 4410, so the first block takes three, 3456, and the second starts 4410 - 3456 =
  // 954 samples in. After seven frames 8064 samples are out, and 8820 - 8064 gives 756.
  for (size_t i = 0; i < 3; ++i) {
    const auto& b = sound.blocks()[i];
    EXPECT_EQ(b.sample_count, want[i].samples) << i;
    EXPECT_EQ(static_cast<int16_t>(b.data[2] | b.data[3] << 8), want[i].seek) << i;
    EXPECT_EQ(b.data[0] | b.data[1] << 8, want[i].samples);
    // Each block opens with 4 bytes, the sample count and the seek, followed by its MP3 frames of
    // 417 bytes.
    EXPECT_EQ(b.size, 4 + want[i].samples / 1152 * 417u);
    // Times are in milliseconds, 100 for each SWF frame at 10 frames a second.
    EXPECT_EQ(b.time, 100 * i);
  }
  size_t frames = 0;
  // 40 frames are 46080 samples, more than ten SWF frames of 4410. The first ten blocks can hold
  // only 38 MP3 frames, so the last two need a block that isn't full.
  for (const auto& b : sound.blocks()) frames += b.sample_count / 1152;
  EXPECT_EQ(frames, 40u) << "the last frames are written too";

  const auto mpeg2 = Frames(10, 2, 9, 0);
  EXPECT_EQ(SwfStreamSound(2, 1, 0, 0, static_cast<uint32_t>(mpeg2.size()), mpeg2.data()).samples_per_frame(), 2205u);
}

TEST_F(SwfSound, ShortStreamStillGetsItsHeadAndBlock) {
  const auto mp3 = Frames(2, 3, 9, 0);  // 2304 samples, less than one SWF frame
  SwfStreamSound sound(3, 1, 0, 0, static_cast<uint32_t>(mp3.size()), mp3.data());
  ASSERT_EQ(sound.block_count(), 1u);
  SwfTimeline timeline;
  SwfFrame& frame = timeline.GetFrame(0);
  // The block has to be chosen before AddObject, which writes the current one.
  sound.SetCurrentBlock(0);
  frame.AddObject(sound);
  ASSERT_EQ(frame.tags().size(), 2u);
  // playback 6; MP3 (2), 44 kHz (3), 16-bit, mono: 0010 11 1 0; 4410; latency 0
  EXPECT_EQ(ToHex(swftest::TagBytes(*frame.tags()[0])), "86 04 06 2E 3A 11 00 00");
  const auto block = swftest::TagBytes(*frame.tags()[1]);
  EXPECT_EQ(block.size(), 6u + 4 + 834);  // long header, 2 frames of 417
  // Code 19 with the long-length mark gives FF 04. The length 0x346 is 838, 4 bytes of block head
  // and 834 of MP3, followed by 2304 samples (00 09) and a seek of 0.
  EXPECT_EQ(ToHex({block.begin(), block.begin() + 10}), "FF 04 46 03 00 00 00 09 00 00");

  SwfStreamSound empty(3, 1, 0, 0, 3, reinterpret_cast<const uint8_t*>("abc"));
  SwfFrame& f1 = timeline.GetFrame(1);
  f1.AddObject(empty);
  // Data without a single MP3 frame makes no block, and then not even the stream head is written.
  EXPECT_TRUE(f1.tags().empty());
}

TEST_F(SwfSound, EventSoundIsDefinedOnceAndStartedOnEachAdd) {
  const auto mp3 = Frames(3, 3, 9, 0);
  SwfEventSound sound(3, 1, 1, 3456, static_cast<uint32_t>(mp3.size()), mp3.data());
  SwfTimeline timeline;
  SwfFrame& f0 = timeline.GetFrame(0);
  SwfFrame& f5 = timeline.GetFrame(5);
  f0.AddObject(sound);
  f5.AddObject(sound);
  // The first add writes the definition and a start tag. The later add finds the sound defined and
  // writes only the start, so the MP3 data is in the movie once.
  ASSERT_EQ(f0.tags().size(), 2u);
  ASSERT_EQ(f5.tags().size(), 1u);
  const auto define = swftest::TagBytes(*f0.tags()[0]);
  // long header (length 2 + 1 + 4 + 2 + 1251), id 1, 0010 11 1 1, 3456 samples, seek 0
  EXPECT_EQ(ToHex({define.begin(), define.begin() + 17}), "BF 03 EC 04 00 00 01 00 2F 80 0D 00 00 00 00 FF FB");
  EXPECT_EQ(ToHex(swftest::TagBytes(*f0.tags()[1])), "C3 03 01 00 10");  // StartSound, sync-no-multiple
  EXPECT_EQ(ToHex(swftest::TagBytes(*f5.tags()[0])), "C3 03 01 00 10");
}

// A sine made by sox, encoded by us, read back by ffprobe.
struct Probe {
  int rate = 0, channels = 0;
  double duration = 0;
};

Probe ProbeAudio(const std::filesystem::path& file) {
  std::string out;
  // The output is one key=value pair a line, so each value is found by its key, whatever the
  // order.
  testsupport::run("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels:format=duration "
                   "-of default=nw=1 '" + file.string() + "'",
                   &out);
  Probe p;
  std::sscanf(out.c_str() + out.find("sample_rate="), "sample_rate=%d", &p.rate);
  std::sscanf(out.c_str() + out.find("channels="), "channels=%d", &p.channels);
  std::sscanf(out.c_str() + out.find("duration="), "duration=%lf", &p.duration);
  return p;
}

TEST_F(SwfSound, EncodesSoxSinesWithBothOptionSets) {
  ORV_REQUIRE_TOOL("sox");
  ORV_REQUIRE_TOOL("ffprobe");
  const struct {
    int rate, channels, quality;
    int mp3_rate, mp3_channels;
    uint8_t rate_code, stereo;
    uint32_t frame_samples;
  } cases[] = {
      {44100, 2, kMp3QualityHigh, 44100, 2, 3, 1, 1152},
      {44100, 2, kMp3QualityLow, 11025, 1, 1, 0, 576},
      {22050, 1, kMp3QualityHigh, 22050, 1, 2, 0, 576},
      {48000, 1, kMp3QualityHigh, 44100, 1, 3, 0, 1152},  // resampled to a rate a movie can declare
      {8000, 1, kMp3QualityLow, 11025, 1, 1, 0, 576},
  };
  // High quality keeps the source's rate and channels where a movie can declare the rate. Low
  // quality gives 11025 Hz mono for each source here, even the 8000 Hz one, which is raised to it.
  for (const auto& c : cases) {
    const auto wav = dir / "s.wav";
    const auto mp3 = dir / "s.mp3";
    ASSERT_EQ(testsupport::run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                               " -b 16 '" + wav.string() + "' synth 2 sine 440 vol 0.5"),
              0);
    SwfSoundFields fields;
    ASSERT_TRUE(EncodeWavToMp3(fields, wav, mp3, c.quality)) << c.rate;
    const Probe p = ProbeAudio(mp3);
    EXPECT_EQ(p.rate, c.mp3_rate) << c.rate;
    EXPECT_EQ(p.channels, c.mp3_channels) << c.rate;
    // ffprobe counts the encoder's delay and padding: up to three frames.
    EXPECT_NEAR(p.duration, 2.0, 0.05 + 3.0 * c.frame_samples / c.mp3_rate) << c.rate;
    EXPECT_EQ(fields.rate_code, c.rate_code);
    EXPECT_EQ(fields.stereo, c.stereo);
    EXPECT_EQ(fields.is_16bit, 1);
    // The sample count is taken in whole MP3 frames, not from the length of the WAV.
    EXPECT_EQ(fields.sample_count % c.frame_samples, 0u);
    // Encoder delay and padding (and the Xing frame of ABR) lie within a
    // few frames of the source.
    EXPECT_NEAR(fields.sample_count, 2.0 * c.mp3_rate, 4.0 * c.frame_samples) << c.rate;
  }
}

// The layouts of PCM WAV files other programs write: every one the editor
// plays becomes the movie's sound. The samples are a 440 Hz sine; the MP3
// is decoded again by ffmpeg, which must hear the same tone for as long.
TEST_F(SwfSound, EveryPcmLayoutIsEncoded) {
  ORV_REQUIRE_TOOL("ffmpeg");
  ORV_REQUIRE_TOOL("sox");
  // WAV numbers are stored lowest byte first, whatever the machine's own order.
  auto put16 = [](std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  auto chunk = [&](std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body) {
    b.insert(b.end(), id, id + 4);
    put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // Chunks start at even offsets. The padding byte isn't counted in the chunk's size, so a
    // reader has to step over it by itself.
    if (body.size() % 2) b.push_back(0);
  };
  // One second of the sine at 22050 Hz in `bits` bits, `channels` channels.
  auto samples = [&](int bits, int channels) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 22050; ++i) {
      const double v = 0.5 * std::sin(2 * M_PI * 440 * i / 22050.0);
      for (int c = 0; c < channels; ++c) {
        if (bits == 8) {
          // 8-bit WAV samples are unsigned with silence at 128; the wider ones are signed.
          b.push_back(uint8_t(128 + std::lround(v * 127)));
        } else {
          // The value is made once at 24 bits, and the 16-bit form keeps its upper 16, so both
          // widths carry the same tone.
          const int32_t x = int32_t(std::lround(v * 8388607));  // 24 bits
          if (bits == 24) b.insert(b.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16)});
          if (bits == 16) put16(b, uint32_t(x >> 8));
        }
      }
    }
    return b;
  };
  auto format = [&](int bits, int channels, bool extra_size) {
    std::vector<uint8_t> f;
    put16(f, 1);
    put16(f, uint16_t(channels));
    put32(f, 22050);
    // Bytes a second, then below it bytes for one sample of all channels: 16-bit stereo gives
    // 22050 * 2 * 16 / 8 = 88200 and 4.
    put32(f, uint32_t(22050 * channels * bits / 8));
    put16(f, uint16_t(channels * bits / 8));
    put16(f, uint16_t(bits));
    // An extension size of 0 makes the format chunk 18 bytes instead of 16, so the data chunk no
    // longer starts at a fixed place.
    if (extra_size) put16(f, 0);
    return f;
  };
  auto wav = [&](const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
    for (const auto& [id, data] : chunks) chunk(body, id, data);
    std::vector<uint8_t> file{'R', 'I', 'F', 'F'};
    // The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size
    // itself.
    put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
  };
  // The inner entry has an odd size, 5 for the text and its zero, so a padding byte follows it and
  // the chunk has 18 bytes.
  const std::vector<uint8_t> info{'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 'L', 'a', 'v', 'f', 0, 0};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"the 44-byte layout", wav({{"fmt ", format(16, 1, false)}, {"data", samples(16, 1)}})},
      {"an 18-byte format and a LIST chunk, as ffmpeg writes",
       wav({{"fmt ", format(16, 2, true)}, {"LIST", info}, {"data", samples(16, 2)}})},
      {"a chunk before the format", wav({{"JUNK", std::vector<uint8_t>(28)}, {"fmt ", format(16, 1, false)},
                                          {"fact", {0x22, 0x56, 0, 0}}, {"data", samples(16, 1)}})},
      {"24-bit samples", wav({{"fmt ", format(24, 1, false)}, {"data", samples(24, 1)}})},
      {"8-bit stereo", wav({{"fmt ", format(8, 2, false)}, {"data", samples(8, 2)}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto in = dir / "in.wav";
    const auto mp3 = dir / "in.mp3";
    testsupport::write_file(in, c.bytes);
    SwfSoundFields fields;
    ASSERT_TRUE(EncodeWavToMp3(fields, in, mp3, kMp3QualityHigh));
    // Code 2 stands for 22050 Hz: the rate of the WAV is kept.
    EXPECT_EQ(fields.rate_code, 2);
    const auto out = dir / "out.wav";
    // Mixing down to one channel lets the same length and frequency checks serve mono and stereo
    // cases.
    ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + mp3.string() + "' -ac 1 '" + out.string() + "'"), 0);
    std::string stat;
    // sox prints its statistics to the error stream, so that is joined to the captured output.
    testsupport::run("sox '" + out.string() + "' -n stat 2>&1", &stat);
    double length = 0;
    int freq = 0;
    ASSERT_NE(stat.find("Length (seconds):"), std::string::npos) << stat;
    std::sscanf(stat.c_str() + stat.find("Length (seconds):"), "Length (seconds): %lf", &length);
    std::sscanf(stat.c_str() + stat.find("Rough   frequency:"), "Rough   frequency: %d", &freq);
    // The encoder's delay and padding lengthen the sound a little, and sox only estimates the
    // frequency, so both checks leave room.
    EXPECT_NEAR(length, 1.0, 0.12);
    EXPECT_NEAR(freq, 440, 20);
  }
  // The file ffmpeg itself writes.
  const auto made = dir / "ffmpeg.wav";
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 '" +
                             made.string() + "'"),
            0);
  SwfSoundFields fields;
  // Low quality is used here, so this file also goes through the change to 11025 Hz.
  EXPECT_TRUE(EncodeWavToMp3(fields, made, dir / "ffmpeg.mp3", kMp3QualityLow));
  EXPECT_GT(fields.sample_count, 0u);
}

// A cancel asked for during the encoding stops it at its next piece and
// leaves no file.
TEST_F(SwfSound, EncodingStopsWhenCancelled) {
  std::vector<int16_t> silence(44100 * 2 * 10);
  // The second field counts samples of one channel: 441000 for ten seconds, while the buffer holds
  // twice as many values for stereo.
  const PcmSound pcm{reinterpret_cast<const uint8_t*>(silence.data()), 44100 * 10, 2, 44100, 16};
  int asked = 0;
  // The callback says no three times and yes the fourth, so the encoder is already at work when it
  // is stopped.
  EXPECT_FALSE(EncodePcmToMp3(pcm, dir / "c.mp3", kMp3QualityHigh, [&] { return ++asked > 3; }));
  EXPECT_EQ(asked, 4) << "asked once a piece until the answer was yes";
  // The directory must be wholly empty, which rules out a partial MP3 as well as a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_TRUE(EncodePcmToMp3(pcm, dir / "d.mp3", kMp3QualityHigh, [] { return false; }));
}

TEST_F(SwfSound, MissingOrBadInputsKeepToTheirRules) {
  const auto old = Frames(4, 2, 9, 1);  // an MP3 left from before: 22.05 kHz, 4 x 576
  const auto mp3 = dir / "a.mp3";
  testsupport::write_file(mp3, old);
  SwfSoundFields fields;
  // There is no WAV, so the call fails, yet it still fills the fields from the MP3 already there
  // and leaves that file alone.
  EXPECT_FALSE(EncodeWavToMp3(fields, dir / "a.wav", mp3, kMp3QualityHigh));
  EXPECT_EQ(fields.rate_code, 2);
  EXPECT_EQ(fields.sample_count, 4u * 576);

  // Quality 2: nothing encoded, the old MP3 left alone.
  const auto wav = dir / "a.wav";
  testsupport::write_file(wav, Hex("52 49 46 46"));  // not a WAV
  // The call succeeds although the WAV holds only the four letters RIFF, which shows that this
  // quality doesn't depend on its content.
  EXPECT_TRUE(EncodeWavToMp3(fields, wav, mp3, 2));
  EXPECT_EQ(testsupport::read_file(mp3), old);

  // A WAV that cannot be read: failure, and the stale MP3 goes.
  EXPECT_FALSE(EncodeWavToMp3(fields, wav, mp3, kMp3QualityHigh));
  // An old MP3 left in place here could be mistaken for the sound of the new WAV. This differs
  // from the missing WAV above, where the old MP3 is kept.
  EXPECT_FALSE(std::filesystem::exists(mp3));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  // The one file left is the unreadable WAV.
  EXPECT_EQ(files, 1u) << "no temporary file left";

  // LAME refuses the settings: failure, no output.
  const int16_t pcm[4] = {};
  // One sample of three channels needs three values, so the four-element buffer is large enough;
  // it is the channel count that gets refused.
  PcmSound three{reinterpret_cast<const uint8_t*>(pcm), 1, 3, 44100, 16};
  EXPECT_FALSE(EncodePcmToMp3(three, dir / "b.mp3", kMp3QualityHigh));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.mp3"));
}

TEST_F(SwfSound, DecodesMp3ToWav) {
  ORV_REQUIRE_TOOL("sox");
  ORV_REQUIRE_TOOL("ffprobe");
  const auto wav = dir / "in.wav";
  const auto mp3 = dir / "in.mp3";
  const auto out = dir / "out.wav";
  ASSERT_EQ(testsupport::run("sox -n -r 22050 -c 2 -b 16 '" + wav.string() + "' synth 1.5 sine 300"), 0);
  SwfSoundFields fields;
  ASSERT_TRUE(EncodeWavToMp3(fields, wav, mp3, kMp3QualityHigh));
  // The result is a number, 1 for success and 0 for failure.
  ASSERT_EQ(DecodeMp3ToWav(mp3, out), 1);
  const Probe p = ProbeAudio(out);
  EXPECT_EQ(p.rate, 22050);
  EXPECT_EQ(p.channels, 2);
  EXPECT_NEAR(p.duration, 1.5, 0.15);
  std::string stat;
  testsupport::run("sox '" + out.string() + "' -n remix 2 stat 2>&1", &stat);  // the right channel
  EXPECT_NE(stat.find("Rough   frequency:"), std::string::npos);
  int freq = 0;
  std::sscanf(stat.c_str() + stat.find("Rough   frequency:"), "Rough   frequency: %d", &freq);
  EXPECT_NEAR(freq, 300, 15);

  // 5A repeated contains no FF byte, so no frame can be found, and the failed decoding mustn't
  // leave a WAV.
  testsupport::write_file(dir / "bad.mp3", std::vector<uint8_t>(5000, 0x5A));
  EXPECT_EQ(DecodeMp3ToWav(dir / "bad.mp3", dir / "bad.wav"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.wav"));
  EXPECT_EQ(DecodeMp3ToWav(dir / "none.mp3", dir / "none.wav"), 0);
}

TEST_F(SwfSound, StreamedSoundPlaysForItsLengthInFfmpeg) {
  ORV_REQUIRE_TOOL("sox");
  ORV_REQUIRE_TOOL("ffmpeg");
  const auto wav = dir / "t.wav";
  const auto mp3 = dir / "t.mp3";
  ASSERT_EQ(testsupport::run("sox -n -r 44100 -c 1 -b 16 '" + wav.string() + "' synth 2 sine 1000"), 0);
  SwfSoundFields fields;
  ASSERT_TRUE(EncodeWavToMp3(fields, wav, mp3, kMp3QualityHigh));
  const auto data = testsupport::read_file(mp3);
  // Rate and channels come from what the encoder reported, so the stream head agrees with the MP3
  // data it describes.
  SwfStreamSound sound(fields.rate_code, 1, fields.stereo, 0, static_cast<uint32_t>(data.size()), data.data());
  SwfTimeline timeline;
  // This has to match the sound's blocks, which each cover a tenth of a second; at another rate
  // the sound would drift from the frames.
  timeline.frame_rate = 10;
  timeline.version = 7;
  for (size_t i = 0; i < sound.block_count(); ++i) {
    // Block i belongs in frame i, and it must be selected before each add, or the same block would
    // be written again.
    sound.SetCurrentBlock(i);
    timeline.GetFrame(static_cast<int32_t>(i)).AddObject(sound);
  }
  const auto swf = dir / "t.swf";
  ASSERT_TRUE(timeline.SaveToFile(swf));
  const auto out = dir / "t-out.wav";
  std::string log;
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() + "' -vn '" + out.string() + "' 2>&1", &log), 0)
      << log;
  const Probe p = ProbeAudio(out);
  EXPECT_EQ(p.rate, 44100);
  // The tolerance is one SWF frame, 0.1 seconds.
  EXPECT_NEAR(p.duration, 2.0, 0.1) << "within a frame of the sound's length";
  if (!swftest::SwfParserDir().empty()) {
    const QJsonObject movie = swftest::ParseSwf(swf);
    // The sound was added once for each block, but the head is written only with the first.
    EXPECT_EQ(swftest::TagsOfType(movie, "SoundStreamHead").size(), 1u);
    EXPECT_EQ(swftest::TagsOfType(movie, "SoundStreamBlock").size(), sound.block_count());
  }
}

}  // namespace
