// Screen Video tags and the encoder; frames decoded by ffmpeg's flashsv
// decoder after re-wrapping the VideoFrame payloads as FLV.
#include <gtest/gtest.h>

#include <random>

#include "swf/screen_video_encoder.h"
#include "swf/swf_video.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// The expected bytes contain character ids, so the numbering starts afresh around each test.
class SwfVideo : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

TEST_F(SwfVideo, TagsGiveTheFormatsBytes) {
  // The header word 0x0F0A is code 60 with length 10.
  SwfDefineVideoStream stream(300, 800, 600);
  // id 1, 300 frames, 800 x 600, deblocking 2 + smoothing, codec 3
  EXPECT_EQ(ToHex(swftest::TagBytes(stream)), "0A 0F 01 00 2C 01 20 03 58 02 05 03");

  // The block size is stored as size / 16 - 1 in the upper four bits, so 64 gives 3, and 33 20
  // reads as 3 and 0x320 = 800.
  SwfVideoFrame first(1, 0, 64, 64, 800, 600);
  first.AddBlock(0, nullptr);
  // frame 0 is a key frame; UB4 3, UB12 800, UB4 3, UB12 600; an empty block
  EXPECT_EQ(ToHex(swftest::TagBytes(first)), "4B 0F 01 00 00 00 13 33 20 32 58 00 00");
  SwfVideoFrame inter(1, 7, 64, 64, 800, 600);
  // The upper half of the type byte is 1 for a key frame and 2 for an inter frame; the lower half
  // is codec 3. Frame 7 starts as an inter frame, and SetKeyFrame turns 23 into 13.
  EXPECT_EQ(ToHex(swftest::TagBytes(inter)), "49 0F 01 00 07 00 23 33 20 32 58");
  inter.SetKeyFrame(true);
  EXPECT_EQ(swftest::TagBytes(inter)[6], 0x13);

  std::vector<uint8_t> a(100, 1), b(50, 2);
  SwfVideoFrame three(1, 1, 32, 32, 100, 70);
  three.AddBlock(100, a.data());
  three.AddBlock(0, nullptr);
  three.AddBlock(50, b.data());
  const auto bytes = swftest::TagBytes(three);
  // A body of 165 bytes is past the short form's limit of 62, so the header takes 6 bytes: two of
  // code and marker, four of length.
  ASSERT_EQ(bytes.size(), 6u + 165) << "4 + 5 + 6 + 150 bytes of body";
  // Byte 15 follows 6 of header, 4 of stream id and frame number and 5 of type and dimensions. 00
  // 64 is the first block's size of 100, and 01 its first data byte.
  EXPECT_EQ(ToHex({bytes.begin() + 15, bytes.begin() + 18}), "00 64 01") << "sizes are big-endian bit fields";

  // 24 is not a multiple of 16, and 4096 is one more than the 12-bit size field can hold.
  EXPECT_THROW(SwfVideoFrame(1, 0, 24, 32, 100, 70), SwfError);
  EXPECT_THROW(SwfVideoFrame(1, 0, 32, 32, 4096, 70), SwfError);
}

// A 24-bit picture in the encoder's layout (bytes blue, green, red).
Owned<ImageSurface> Picture(int w, int h) {
  using namespace surface_masks;
  return Owned<ImageSurface>(surface_create(w, h, 24, kDibRed, kDibGreen, kDibBlue));
}

// payloads, key and sent grow together, one entry per video frame, so one index fits all three.
// ratios is filled from the placement tags instead, and its length has to be checked separately.
struct Encoded {
  std::vector<std::vector<uint8_t>> payloads;  // frame type byte + packet, per video frame
  std::vector<bool> key;
  std::vector<size_t> sent;                    // blocks with data
  std::vector<int> ratios;
};

// Runs the encoder over the pictures and collects what it put into frames.
Encoded Encode(const std::vector<Owned<ImageSurface>>& pictures, int bw, int bh) {
  ScreenVideoEncoder enc;
  enc.SetDepth(3);
  enc.Init(pictures[0]->width, pictures[0]->height, bw, bh);
  SwfTimeline timeline;
  Encoded out;
  for (size_t i = 0; i < pictures.size(); ++i) {
    SwfFrame& frame = timeline.GetFrame(static_cast<int32_t>(i));
    // The stream must be in the movie before its first frame, and is placed only once.
    if (i == 0) enc.AddToFrame(frame, &timeline);
    // The picture is copied in before EncodeFrame, which works out the blocks to send from it.
    enc.BlitBlock(frame, pictures[i].get(), 0, 0);
    enc.EncodeFrame(frame);
    for (const auto& tag : frame.tags()) {
      if (tag->GetTagCode() == kSwfVideoFrame) {
        auto* vf = static_cast<SwfVideoFrame*>(tag.get());
        auto bytes = swftest::TagBytes(*vf);
        // A length field of 0x3F marks the long header, with four more bytes of length behind the
        // first two.
        const size_t head = (bytes[0] & 0x3F) == 0x3F ? 6 : 2;
        // The 4 skips the stream id and frame number, which belong to SWF; what is left is the
        // body of an FLV video tag.
        out.payloads.emplace_back(bytes.begin() + head + 4, bytes.end());
        out.key.push_back(vf->key_frame());
        size_t sent = 0;
        const auto& p = out.payloads.back();
        // Blocks start after the type byte and four bytes of dimensions. Each is a big-endian
        // 16-bit size and that many bytes, so an unchanged block moves the position by just 2. The
        // condition keeps both size bytes inside the packet.
        for (size_t at = 5; at + 2 <= p.size();) {
          const size_t n = p[at] << 8 | p[at + 1];
          sent += n > 0;
          at += 2 + n;
        }
        out.sent.push_back(sent);
      }
      if (tag->GetTagCode() == kSwfPlaceObject2) {
        const auto bytes = swftest::TagBytes(*tag);
        // Flag 0x10 says a ratio is present. With the short header it lies at byte 5, after the
        // flags and a 16-bit depth, provided that no character id or matrix comes between, as in a
        // placement that only changes the ratio.
        if (bytes[2] & 0x10) out.ratios.push_back(bytes[5] | bytes[6] << 8);  // move with ratio
      }
    }
  }
  enc.Finish();
  return out;
}

void WriteFlv(const std::filesystem::path& path, const std::vector<std::vector<uint8_t>>& payloads) {
  // The nine-byte FLV header: signature, version 1, flags with only the video bit, and the
  // header's own size. The last four zeros are the size of the tag before the first, which does
  // not exist.
  std::vector<uint8_t> f = {'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
  uint32_t time = 0;
  for (const auto& p : payloads) {
    const uint32_t n = static_cast<uint32_t>(p.size());
    // Type 9 is video. The size and the low 24 bits of the time follow, then the time's top byte
    // on its own, and a stream id of zero.
    const uint8_t head[11] = {9, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), uint8_t(time >> 16), uint8_t(time >> 8),
                              uint8_t(time), uint8_t(time >> 24), 0, 0, 0};
    f.insert(f.end(), head, head + 11);
    f.insert(f.end(), p.begin(), p.end());
    // Each tag is followed by its full size, the 11 header bytes included, in big-endian order.
    const uint32_t prev = 11 + n;
    const uint8_t back[4] = {uint8_t(prev >> 24), uint8_t(prev >> 16), uint8_t(prev >> 8), uint8_t(prev)};
    f.insert(f.end(), back, back + 4);
    // Times are in milliseconds, so the frames are a tenth of a second apart.
    time += 100;
  }
  testsupport::write_file(path, f);
}

TEST_F(SwfVideo, EncoderSendsChangedBlocksAndKeyFramesByItsRules) {
  const int W = 100, H = 70;  // 4 columns (32, 32, 32, 4) and 3 rows
  std::vector<Owned<ImageSurface>> pics;
  auto fill = [&](ImageSurface* s, uint8_t v) { std::memset(s->pixels(), v, s->pixel_bytes()); };
  pics.push_back(Picture(W, H));
  fill(pics[0].get(), 10);
  for (int i = 1; i <= 602; ++i) {
    pics.push_back(Owned<ImageSurface>(surface_copy(pics[i - 1].get())));
    if (i == 2) fill(pics[i].get(), 99);            // everything changed
    // The cast wraps at 256, but neighbouring pictures still differ in this byte, so exactly one
    // block changes each time.
    if (i >= 3) pics[i]->row(69)[0] = static_cast<uint8_t>(i);  // bottom-left block only
  }
  const Encoded e = Encode(pics, 32, 32);
  ASSERT_EQ(e.payloads.size(), 603u);
  EXPECT_TRUE(e.key[0]);
  // 4 columns times 3 rows: the first frame has to send every block.
  EXPECT_EQ(e.sent[0], 12u);
  EXPECT_FALSE(e.key[1]) << "nothing changed";
  EXPECT_EQ(e.sent[1], 0u);
  EXPECT_TRUE(e.key[2]) << "every block changed";
  EXPECT_EQ(e.sent[2], 12u);
  EXPECT_FALSE(e.key[3]);
  EXPECT_EQ(e.sent[3], 1u);
  // Exactly 600 frames after a key frame is not yet enough to force the next one; the second run
  // below shows that 601 is.
  EXPECT_FALSE(e.key[602]) << "600 frames after the key frame at 2";
  ASSERT_EQ(e.sent.size(), 603u);
  // The bottom-left block comes first: its size field is the first one.
  EXPECT_NE(e.payloads[3][5] << 8 | e.payloads[3][6], 0);
  EXPECT_EQ(e.payloads[3][0], 0x23);
  // 10 64 is block size code 1, for 32, with width 100; 10 46 is the same with height 70.
  EXPECT_EQ(ToHex({e.payloads[3].begin() + 1, e.payloads[3].begin() + 5}), "10 64 10 46");
  // Ratios name the video frame just written.
  ASSERT_EQ(e.ratios.size(), 603u);
  for (int i = 0; i < 603; ++i) ASSERT_EQ(e.ratios[i], i);

  // Key frames forced after 600 frames: frame 601 from the key at 0.
  std::vector<Owned<ImageSurface>> quiet;
  for (int i = 0; i <= 601; ++i) {
    // 48 x 40 makes 2 x 2 blocks. One of them changes in every picture, so a key frame can come
    // neither from a full change nor from anything but the frame count.
    quiet.push_back(Picture(48, 40));
    fill(quiet.back().get(), 1);
    quiet.back()->row(0)[0] = static_cast<uint8_t>(i);  // the top row, one block
  }
  const Encoded q = Encode(quiet, 32, 32);
  EXPECT_FALSE(q.key[600]);
  EXPECT_TRUE(q.key[601]);
  // The forced key frame carries all four blocks although only one changed.
  EXPECT_EQ(q.sent[601], 4u);
}

TEST_F(SwfVideo, FramesDecodeWithFfmpegFlashsvToThePictures) {
  ORV_REQUIRE_TOOL("ffmpeg");
  const int W = 100, H = 70;
  // The fixed seed gives the same pictures in every run, so a failing frame can be reproduced.
  std::mt19937 rng(5);
  std::vector<Owned<ImageSurface>> pics;
  pics.push_back(Picture(W, H));
  for (size_t i = 0; i < pics[0]->pixel_bytes(); ++i) pics[0]->pixels()[i] = static_cast<uint8_t>(rng());
  for (int f = 1; f < 60; ++f) {
    pics.push_back(Owned<ImageSurface>(surface_copy(pics.back().get())));
    // Zero to three changes, so some frames may repeat the picture before them.
    const int n = static_cast<int>(rng() % 4);
    for (int k = 0; k < n; ++k) {  // a few small changes, some in the partial blocks
      const int x = static_cast<int>(rng() % W), y = static_cast<int>(rng() % H);
      const int w = 1 + static_cast<int>(rng() % 20), h = 1 + static_cast<int>(rng() % 20);
      // The rectangle is cut off at the picture's edges, where the narrow blocks are.
      for (int yy = y; yy < std::min(H, y + h); ++yy)
        for (int xx = x; xx < std::min(W, x + w); ++xx)
          for (int c = 0; c < 3; ++c) pics.back()->row(yy)[xx * 3 + c] = static_cast<uint8_t>(rng());
    }
  }
  const Encoded e = Encode(pics, 32, 32);
  const auto flv = dir / "v.flv";
  WriteFlv(flv, e.payloads);
  const auto raw = dir / "v.raw";
  std::string log;
  // bgr24 is the byte order of the pictures, and raw video has no headers or row padding, so the
  // output can be compared byte by byte.
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + flv.string() + "' -f rawvideo -pix_fmt bgr24 '" + raw.string() +
                                 "' 2>&1",
                             &log),
            0)
      << log;
  const auto got = testsupport::read_file(raw);
  // 100 * 70 * 3 is 21000 bytes a frame, or 1260000 for 60 frames; a dropped or repeated frame
  // shows here.
  ASSERT_EQ(got.size(), size_t(W) * H * 3 * pics.size());
  for (size_t f = 0; f < pics.size(); ++f) {
    bool same = true;
    for (int y = 0; y < H && same; ++y)
      same = std::equal(pics[f]->row(y), pics[f]->row(y) + W * 3, got.begin() + (f * H + y) * W * 3);
    // EXPECT lets the loop go on, so every wrong frame is named. Inter frames build on earlier
    // ones, so one error can carry over to those after it.
    EXPECT_TRUE(same) << "frame " << f;
  }
}

TEST_F(SwfVideo, VideoMovieParsesWithSwfParser) {
  ORV_REQUIRE_SWF_PARSER();
  std::vector<Owned<ImageSurface>> pics;
  for (int i = 0; i < 3; ++i) {
    pics.push_back(Picture(64, 48));
    std::memset(pics.back()->pixels(), 40 * i, pics.back()->pixel_bytes());
  }
  ScreenVideoEncoder enc;
  enc.Init(64, 48, 32, 32);
  SwfTimeline timeline;
  timeline.frame_rate = 10;
  // Screen Video needs SWF 7 or later.
  timeline.version = 7;
  for (int i = 0; i < 3; ++i) {
    SwfFrame& frame = timeline.GetFrame(i);
    // Here the encoder is added like any other object, where Encode calls AddToFrame itself.
    if (i == 0) frame.AddObject(enc);
    enc.BlitBlock(frame, pics[i].get(), 0, 0);
    enc.EncodeFrame(frame);
  }
  enc.Finish();
  const auto file = dir / "video.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const QJsonObject movie = swftest::ParseSwf(file);
  const auto streams = swftest::TagsOfType(movie, "DefineVideoStream");
  ASSERT_EQ(streams.size(), 1u);
  // The stream was placed before any picture was encoded, so this shows that the count takes in
  // the frames that came later.
  EXPECT_EQ(streams[0]["frameCount"].toInt(), 3);
  EXPECT_EQ(streams[0]["width"].toInt(), 64);
  EXPECT_EQ(swftest::TagsOfType(movie, "VideoFrame").size(), 3u);
}

}  // namespace
