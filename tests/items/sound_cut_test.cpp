// Sound file cutting and the object store's split and time-range deletion,
// with WAV files made and measured by sox.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "items/object_store.h"
#include "items/shape_objects.h"
#include "items/sound_file_cut.h"
#include "items/sound_object.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::run;

namespace {

// A WAV made by sox: `spec` are sox's output options and effects.
void make_wav(const fs::path& file, const std::string& format, const std::string& synth) {
  ASSERT_EQ(run("sox -n " + format + " '" + file.string() + "' " + synth + " 2>/dev/null"), 0);
}

std::string sox_info(const fs::path& file, const char* what) {
  std::string out;
  run(std::string("sox --i ") + what + " '" + file.string() + "' 2>/dev/null", &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}
long samples_of(const fs::path& f) { return std::stol("0" + sox_info(f, "-s")); }

// Peak of one channel (1-based) as sox measures it.
double channel_peak(const fs::path& file, int channel) {
  std::string out;
  run("sox '" + file.string() + "' -n remix " + std::to_string(channel) + " stat 2>&1", &out);
  const auto at = out.find("Maximum amplitude:");
  return at == std::string::npos ? -1 : std::stod(out.substr(at + 18));
}

sound_object* add_sound(object_store& store, const std::string& name, uint32_t start, uint32_t end) {
  auto* s = new sound_object(start, end);
  s->wav_name = name;
  store.append_object(ObjectPtr(s));
  return s;
}

}  // namespace

TEST(SoundFileCut, SplitWritesHeadAndTailBesideTheFile) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  make_wav(dir / "a.wav", "-r 44100 -c 1 -b 16", "synth 4 sine 440");
  std::string path = (dir / "a.wav").string();
  // A sound starting at 1000 ms split at 3500 ms: 2.5 s into the file.
  EXPECT_EQ(split_wav_file(path, 1000, 3500), "av.wav");
  EXPECT_EQ(path, "ao.wav");
  EXPECT_EQ(samples_of(dir / "ao.wav"), 110250);
  EXPECT_EQ(samples_of(dir / "av.wav"), 4 * 44100 - 110250);
  EXPECT_EQ(sox_info(dir / "av.wav", "-r"), "44100");
  EXPECT_EQ(sox_info(dir / "av.wav", "-b"), "16");
  EXPECT_EQ(samples_of(dir / "a.wav"), 4 * 44100) << "the original stays as it was";

  // Refusals leave everything alone.
  std::string again = (dir / "a.wav").string();
  EXPECT_EQ(split_wav_file(again, 1000, 6000), "") << "beyond the sound's end";
  EXPECT_EQ(split_wav_file(again, 1000, 1000), "") << "not after the start";
  std::string missing = (dir / "none.wav").string();
  EXPECT_EQ(split_wav_file(missing, 0, 500), "");
  EXPECT_EQ(again, (dir / "a.wav").string());

  // Earlier outputs are never overwritten: a second split gets new names.
  testsupport::write_file(dir / "b.wav", testsupport::read_file(dir / "a.wav"));
  std::string other = (dir / "a.wav").string();
  EXPECT_EQ(split_wav_file(other, 0, 1000), "av1.wav");
  EXPECT_EQ(other, "ao1.wav");
  EXPECT_EQ(samples_of(dir / "ao.wav"), 110250);
}

TEST(SoundFileCut, CutKeepsFormatAndChannels) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  // 11025 Hz stereo 16-bit: 100 ms is 4410 bytes, not a whole frame count
  // of 4-byte frames; left carries a tone, right is silent.
  make_wav(dir / "s.wav", "-r 11025 -c 2 -b 16", "synth 3 sine 300 sine 300 remix 1 0");
  std::string name;
  EXPECT_EQ(cut_wav_range((dir / "s.wav").string(), 300, 1000, &name), 2000);
  EXPECT_EQ(name, "sv.wav");
  EXPECT_EQ(sox_info(dir / "sv.wav", "-c"), "2");
  EXPECT_EQ(sox_info(dir / "sv.wav", "-r"), "11025");
  EXPECT_NEAR(samples_of(dir / "sv.wav"), 2 * 11025, 2);
  EXPECT_LT(channel_peak(dir / "sv.wav", 2), 0.01) << "left and right must not swap";
  EXPECT_GT(channel_peak(dir / "sv.wav", 1), 0.5);

  // Removing nothing gives a copy of the same length; a start beyond the
  // data writes nothing.
  EXPECT_EQ(cut_wav_range((dir / "s.wav").string(), 0, 0, &name), 3000);
  EXPECT_EQ(samples_of(dir / name), 3 * 11025);
  EXPECT_EQ(cut_wav_range((dir / "s.wav").string(), 5000, 100, &name), -1);
  EXPECT_EQ(cut_wav_range((dir / "none.wav").string(), 0, 100, &name), -1);
}

TEST(SoundFileCut, DurationsAndBadFiles) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  make_wav(dir / "two.wav", "-r 22050 -c 1 -b 16", "synth 2 sine 440");
  make_wav(dir / "short.wav", "-r 8000 -c 2 -b 8", "synth 2.9 sine 440");
  testsupport::write_file(dir / "junk.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  // A header with zero channels and rate parses to nothing.
  std::vector<uint8_t> zero = testsupport::read_file(dir / "two.wav");
  zero[22] = zero[23] = 0;
  zero[24] = zero[25] = zero[26] = zero[27] = 0;
  testsupport::write_file(dir / "zero.wav", zero);
  // A data chunk that claims more than the file holds counts what is there.
  std::vector<uint8_t> claims = testsupport::read_file(dir / "two.wav");
  claims.resize(claims.size() - 22050);
  testsupport::write_file(dir / "cut_short.wav", claims);
  struct Case {
    const char* file;
    int64_t ms;
  } cases[] = {{"two.wav", 2000}, {"short.wav", 2900}, {"junk.wav", 1000},
               {"zero.wav", 1000}, {"missing.wav", 1000}, {"cut_short.wav", 1500}};
  for (const auto& c : cases) EXPECT_EQ(wav_duration_ms((dir / c.file).string()), c.ms) << c.file;
}

// The parser's complaints are the engine's own log texts; the callers that
// know the file name log it in lines of their own.
TEST(SoundFileCut, ParserLogsItsOwnTexts) {
  auto chunk = [](std::vector<uint8_t>& b, const char* id, std::vector<uint8_t> body) {
    b.insert(b.end(), id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
  };
  auto wave = [&](uint16_t tag, bool with_fmt, bool with_data) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // tag, 1 channel, 8000 Hz, 16000 bytes/s, block 2, 16 bits
    if (with_fmt) chunk(b, "fmt ", {uint8_t(tag), uint8_t(tag >> 8), 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    if (with_data) chunk(b, "data", {0, 0, 0, 0});
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* logged;
  } cases[] = {
      {"not RIFF", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', ' '}, "Missing RIFF/WAVE chunks\n"},
      {"no format", wave(1, false, true), "Missing fmt chunk\n"},
      {"not PCM", wave(3, true, true), "Microsoft PCM format only\n"},
      {"no data", wave(1, true, false), "Missing data chunk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::RecordingMessages messages;
    snd_get_wav_info("some.wav", c.image.data(), c.image.size());
    EXPECT_EQ(messages.logs(), std::vector<std::string>{c.logged});
  }
  testsupport::RecordingMessages messages;
  const std::vector<uint8_t> good = wave(1, true, true);
  EXPECT_EQ(snd_get_wav_info("some.wav", good.data(), good.size()).samples, 2);
  EXPECT_TRUE(messages.logs().empty());
}

TEST(ObjectStore, SplitKeepsEveryMomentOnExactlyOneSide) {
  // (start, end) of a rectangle, split at 5000: the expected pieces on the
  // earlier and later side (0,0 = none).
  struct Case {
    uint32_t start, end;
    uint32_t early_start, early_end, late_start, late_end;
  } cases[] = {
      {3000, 8000, 3000, 5000, 5000, 8000},  // across: cut in two
      {3000, 5000, 3000, 5000, 0, 0},        // ends at the split: earlier only
      {1000, 2000, 1000, 2000, 0, 0},
      {5000, 6000, 0, 0, 5000, 6000},
      {7000, 9000, 0, 0, 7000, 9000},
  };
  for (bool take_earlier : {true, false}) {
    for (const auto& c : cases) {
      object_store source, part;
      source.append_object(ObjectPtr(new rect_object(c.start, c.end)));
      part.split("/nonexistent", source, 5000, take_earlier);
      object_store& early = take_earlier ? part : source;
      object_store& late = take_earlier ? source : part;
      auto span_of = [](object_store& s) {
        return s.objects().empty() ? std::pair<uint32_t, uint32_t>{0, 0}
                                   : std::pair{s.objects().front()->start_ms, s.objects().front()->end_ms};
      };
      const std::string what = std::to_string(c.start) + "-" + std::to_string(c.end) +
                               (take_earlier ? " taking the earlier side" : " taking the later side");
      EXPECT_EQ(span_of(early), std::pair(c.early_start, c.early_end)) << what;
      EXPECT_EQ(span_of(late), std::pair(c.late_start, c.late_end)) << what;
      EXPECT_LE(early.objects().size() + late.objects().size(), 2u);
    }
  }
}

TEST(ObjectStore, SplitCutsSoundFilesAndQueuesTheReplacedOnes) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  make_wav(dir / "n.wav", "-r 22050 -c 1 -b 16", "synth 3 sine 440");
  object_store source, later;
  add_sound(source, "n.wav", 1000, 4000);
  auto* click = add_sound(source, "defclick.wav", 2000, 2000);
  click->generated = 1;
  later.split(dir.path().string(), source, 2500, false);
  ASSERT_EQ(source.objects().size(), 1u) << "the generated click is made again from the track";
  ASSERT_EQ(later.objects().size(), 1u);
  auto* early = static_cast<sound_object*>(source.objects().front().get());
  auto* late = static_cast<sound_object*>(later.objects().front().get());
  EXPECT_EQ(early->wav_name, "no.wav");
  EXPECT_EQ(early->start_ms, 1000u);
  EXPECT_EQ(late->wav_name, "nv.wav");
  EXPECT_EQ(late->start_ms, 2500u);
  EXPECT_EQ(samples_of(dir / "no.wav"), 22050 * 3 / 2);
  EXPECT_EQ(samples_of(dir / "nv.wav"), 22050 * 3 / 2);
  EXPECT_EQ(source.files_to_delete_on_save(),
            (std::list<std::string>{(dir / "n.wav").string(), (dir / "nv.wav").string()}));
  EXPECT_EQ(source.files_to_delete_on_discard().size(), 2u);
  // A sound that ends before the split time goes whole to its side.
  object_store source2, earlier2;
  add_sound(source2, "n.wav", 0, 1000);
  earlier2.split(dir.path().string(), source2, 3500, true);
  EXPECT_TRUE(source2.objects().empty());
  ASSERT_EQ(earlier2.objects().size(), 1u);
  EXPECT_EQ(static_cast<sound_object*>(earlier2.objects().front().get())->wav_name, "n.wav");
}

TEST(ObjectStore, DeleteTimeRangeTable) {
  // The range 2000-4000 of a movie starting at 0.
  struct Case {
    uint32_t start, end;
    bool kept;
    uint32_t new_start, new_end;
  } cases[] = {
      {1000, 3000, true, 1000, 2000}, {3000, 6000, true, 2000, 4000}, {2500, 3500, false, 0, 0},
      {4000, 5000, true, 2000, 3000}, {1000, 4000, true, 1000, 2000},  // an end at the range's end moves too
      {500, 1500, true, 500, 1500},   {2000, 4000, false, 0, 0},
  };
  for (const auto& c : cases) {
    object_store store;
    store.append_object(ObjectPtr(new rect_object(c.start, c.end)));
    store.delete_time_range("/nonexistent", 2000, 4000, 0);
    ASSERT_EQ(store.objects().size(), c.kept ? 1u : 0u) << c.start << "-" << c.end;
    if (!c.kept) continue;
    EXPECT_EQ(store.objects().front()->start_ms, c.new_start) << c.start << "-" << c.end;
    EXPECT_EQ(store.objects().front()->end_ms, c.new_end) << c.start << "-" << c.end;
  }
}

TEST(ObjectStore, DeleteTimeRangeCutsSoundsThatOverlapIt) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  make_wav(dir / "a.wav", "-r 22050 -c 1 -b 16", "synth 3 sine 440");
  make_wav(dir / "b.wav", "-r 22050 -c 1 -b 16", "synth 3 sine 440");
  make_wav(dir / "c.wav", "-r 22050 -c 1 -b 16", "synth 1 sine 440");
  object_store store;
  auto* across = add_sound(store, "a.wav", 11000, 11100);  // stored end is stale
  auto* inside = add_sound(store, "b.wav", 12500, 13000);  // starts inside the span
  auto* shared = add_sound(store, "a.wav", 20000, 21000);  // a pasted copy of the first
  auto* within = add_sound(store, "c.wav", 12000, 12500);  // wholly inside: removed
  (void)within;
  // Movie start 10000, range 2000-3000 = absolute 12000-13000.
  store.delete_time_range(dir.path().string(), 2000, 3000, 10000);
  ASSERT_EQ(store.objects().size(), 3u);
  EXPECT_EQ(across->wav_name, "av.wav");
  EXPECT_EQ(samples_of(dir / "av.wav"), 2 * 22050);
  EXPECT_EQ(across->start_ms, 11000u);
  EXPECT_EQ(across->end_ms, 13000u);
  EXPECT_EQ(inside->wav_name, "bv.wav");
  EXPECT_EQ(samples_of(dir / "bv.wav"), 22050 * 5 / 2);
  EXPECT_EQ(inside->start_ms, 12000u) << "the rest of the sound plays where the span was";
  EXPECT_EQ(shared->start_ms, 19000u);
  EXPECT_EQ(shared->wav_name, "a.wav");
  // Saving deletes the replaced b.wav but keeps a.wav, which the copy plays.
  store.commit_saved_files();
  EXPECT_TRUE(fs::exists(dir / "a.wav"));
  EXPECT_FALSE(fs::exists(dir / "b.wav"));
  EXPECT_TRUE(fs::exists(dir / "bv.wav"));
}

TEST(ObjectStore, SoundNamesThatLeaveTheFolderAreNeverCut) {
  testsupport::TempDir dir;
  object_store store;
  add_sound(store, "../x.wav", 11000, 14000);
  store.delete_time_range(dir.path().string(), 2000, 3000, 10000);
  ASSERT_EQ(store.objects().size(), 1u);
  EXPECT_EQ(static_cast<sound_object*>(store.objects().front().get())->wav_name, "../x.wav");
  EXPECT_TRUE(store.files_to_delete_on_save().empty());
}

// Decoding takes no more room than the image's bytes: a format whose frame
// (channels times sample width) outgrows the 16-bit block size of a WAV
// format, or whose samples are wider than 32 bits, decodes nothing. Sized
// from the wrapped block size, 3 bytes times 43691 channels (a block of 1)
// would ask for tens of gigabytes for these 640 KB.
TEST(SoundFileCut, DecodingRefusesFramesTheFormatCannotHold) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  make_wav(dir / "s.wav", "-r 8000 -c 1 -b 16", "synth 40 sine 440");
  const std::vector<uint8_t> image = testsupport::read_file(dir / "s.wav");
  snd_wav_info_t info = snd_get_wav_info("s", image.data(), image.size());
  ASSERT_GT(info.samples, 0);
  std::vector<int16_t> samples;
  ASSERT_TRUE(snd_decode_wav_samples(info, image.data(), image.size(), &samples));
  EXPECT_EQ(samples.size(), size_t(info.samples));
  struct Case {
    int width, channels;
  } cases[] = {{3, 43691}, {4, 16385}, {2, 40000}, {8, 1}};
  for (const auto& c : cases) {
    snd_wav_info_t wide = info;
    wide.width = c.width;
    wide.channels = c.channels;
    bool decoded = true;
    EXPECT_NO_THROW(decoded = snd_decode_wav_samples(wide, image.data(), image.size(), &samples));
    EXPECT_FALSE(decoded) << c.width << " " << c.channels;
    EXPECT_TRUE(samples.empty());
  }
}
