/*
 * Pins down the lossless frame record: its byte layout, its compressors and the input the decoder
 * refuses. Tests usually fill a surface, encode it, and decode, crop or convert the record to
 * compare pixels; others write the header by hand to reach one refusal at a time. A record is a
 * 28-byte header, the compressed data and four closing bytes, hence the 32 that recurs in the
 * length sums. The encoder hands back the length beside the record, and both travel together into
 * later calls. Refusals surface as message boxes, so a RecordingMessages is set up before they are
 * checked.
 */
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging_test_util.h"
#include "test_support.h"

using namespace imaging_test;

namespace {

// One pixel format for the round trip. palette counts entries; r, g and b must reappear in the
// header as given, whatever the depth.
struct Layout {
  const char* name;
  int bits;
  int palette;
  uint32_t r, g, b;
};

// In the 24-bit file form red has the lowest mask and so the first byte of a pixel; in the DIB
// form it has the third.
const Layout kLayouts[] = {
    {"8 with palette", 8, 256, 0, 0, 0},
    {"8 with alpha palette", 8, 256, 1, 2, 3},
    {"8 with short palette", 8, 16, 0, 0, 0},
    {"16 5-6-5", 16, 0, 0xF800, 0x07E0, 0x001F},
    {"16 5-5-5", 16, 0, 0x7C00, 0x03E0, 0x001F},
    {"24 file form", 24, 0, 0xFF, 0xFF00, 0xFF0000},
    {"24 DIB form", 24, 0, 0xFF0000, 0xFF00, 0xFF},
    {"32 SWF form", 32, 0, 0xFF00, 0xFF0000, 0xFF000000},
    {"32 screen", 32, 0, 0xFF0000, 0xFF00, 0xFF},
};

// Takes the surface as one run of block_size() bytes from the object's own address, so comparing
// two of them covers the header fields as well as the pixels.
std::vector<uint8_t> block_bytes(const ImageSurface* s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s);
  return {p, p + s->block_size()};
}

}  // namespace

TEST(FrameCodec, RoundTripIsByteExactForEveryLayoutMethodAndWidth) {
  std::mt19937 rng(1);
  for (const Layout& l : kLayouts)
    for (int method : {kMethodLzo, kMethodZlib9})
      for (int width : {1, 3, 17}) {
        // There are 9 x 2 x 3 = 54 combinations, and the trace names the failing one. Odd widths
        // leave padding at row ends: one 24-bit pixel fills 3 bytes of a 4-byte row. The padding
        // has to survive the round trip too.
        SCOPED_TRACE(std::string(l.name) + " method " + std::to_string(method) + " width " + std::to_string(width));
        Owned<ImageSurface> s(surface_alloc(width, 5, l.bits, l.palette, l.r, l.g, l.b));
        ASSERT_TRUE(s);
        fill_random(s.get(), rng);
        uint32_t length = 0;
        Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, method));
        ASSERT_TRUE(rec);
        const auto* bytes = reinterpret_cast<const uint8_t*>(rec.get());
        // The header at its fixed offsets, the unused fields zero.
        EXPECT_EQ(bytes[0], method);
        EXPECT_EQ(bytes[1], l.bits);
        EXPECT_EQ(get_u16(bytes + 2), 0);
        // The raw size counts the palette, three bytes an entry, and then pitch x height: 16
        // entries and five rows of pitch 4 make 48 + 20 = 68.
        EXPECT_EQ(get_u32(bytes + 4), s->raw_size());
        EXPECT_EQ(get_u16(bytes + 8), l.palette);
        EXPECT_EQ(get_u16(bytes + 10), width);
        EXPECT_EQ(get_u16(bytes + 12), 5);
        EXPECT_EQ(get_u16(bytes + 14), s->pitch);
        EXPECT_EQ(get_u32(bytes + 16), l.r);
        EXPECT_EQ(get_u32(bytes + 20), l.g);
        EXPECT_EQ(get_u32(bytes + 24), l.b);
        EXPECT_EQ(get_u32(bytes + length - 4), 0u);
        // The compressed data is exactly length - 32 bytes: the other
        // library expands it to the raw bytes.
        const size_t n = length - 32;
        // With 16 spare bytes a slightly overlong stream still expands, and shows as a wrong size
        // instead of a full buffer.
        std::vector<uint8_t> raw(s->raw_size() + 16);
        if (method == kMethodLzo) {
          // out carries the buffer's capacity in and the expanded size back. This LZO call also
          // reports an error when input is left over, which checks n itself; zlib's uncompress
          // does not.
          lzo_uint out = raw.size();
          ASSERT_EQ(lzo1x_decompress_safe(bytes + 28, n, raw.data(), &out, nullptr), LZO_E_OK);
          ASSERT_EQ(out, s->raw_size());
        } else {
          uLongf out = raw.size();
          ASSERT_EQ(uncompress(raw.data(), &out, bytes + 28, n), Z_OK);
          ASSERT_EQ(out, s->raw_size());
        }
        EXPECT_EQ(0, std::memcmp(raw.data(), s->data(), s->raw_size()));

        Owned<ImageSurface> back(lossless_decode(rec.get(), length));
        ASSERT_TRUE(back);
        EXPECT_EQ(block_bytes(back.get()), block_bytes(s.get()));
      }
}

// One pixel takes 3 bytes, padded to a pitch of 4, so the raw data are 4 bytes. Compressing the
// same 4 bytes here at level 9 must give the record's length less its 32 fixed bytes.
TEST(FrameCodec, OneByOneAt24BitsWithZlib9) {
  Owned<ImageSurface> s(surface_create(1, 1, 24, 0xFF, 0xFF00, 0xFF0000));
  s->row(0)[0] = 10, s->row(0)[1] = 20, s->row(0)[2] = 30;
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, 9));
  ASSERT_TRUE(rec);
  uLongf n = compressBound(4);
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, s->data(), 4, 9);
  EXPECT_EQ(length, n + 32);
  Owned<ImageSurface> back(lossless_decode(rec.get(), length));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->row(0)[0], 10);
  EXPECT_EQ(back->row(0)[2], 30);
}

TEST(FrameCodec, MethodByteChoosesTheDecompressor) {
  // Method 0 is zlib (stored at level 0); a zlib record relabelled 10 is not LZO.
  Owned<ImageSurface> s(surface_create(8, 8, 32, 0xFF00, 0xFF0000, 0xFF000000));
  std::mt19937 rng(2);
  fill_random(s.get(), rng);
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, 0));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->method, 0);
  Owned<ImageSurface> back(lossless_decode(rec.get(), length));
  ASSERT_TRUE(back);
  EXPECT_EQ(block_bytes(back.get()), block_bytes(s.get()));

  testsupport::RecordingMessages messages;
  // Only the header byte changes and the data stay a zlib stream, so the decoder must go by this
  // byte and fail in LZO, with a single message.
  rec->method = kMethodLzo;
  EXPECT_FALSE(Owned<ImageSurface>(lossless_decode(rec.get(), length)));
  EXPECT_EQ(messages.boxes(), std::vector<std::string>{"lossless_decode uncompress[0] ERROR!"});
}

// A record whose header is written by hand around a zlib stream of our choice.
static std::vector<uint8_t> hand_record(int bits, int palette, int width, int height, int pitch, uint32_t raw_size,
                                        const std::vector<uint8_t>& payload, int method = 9) {
  // Header values are written unchecked and cut to their field widths, so they may contradict the
  // payload. Bytes 2 and 3, and the masks of 8-bit records, stay zero.
  std::vector<uint8_t> out(28);
  out[0] = uint8_t(method);
  out[1] = uint8_t(bits);
  put_u32(&out[4], raw_size);
  put_u16(&out[8], uint16_t(palette));
  put_u16(&out[10], uint16_t(width));
  put_u16(&out[12], uint16_t(height));
  put_u16(&out[14], uint16_t(pitch));
  if (bits != 8) put_u32(&out[16], 0xFF0000), put_u32(&out[20], 0xFF00), put_u32(&out[24], 0xFF);
  if (method == kMethodLzo) {
    // LZO's worst case for data it cannot shrink is size + size / 16 + 64 + 3: 48 bytes may need
    // 118. n comes back as the size used, and only that much is appended.
    std::vector<uint8_t> c(payload.size() + payload.size() / 16 + 67);
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint n = c.size();
    lzo1x_1_compress(payload.data(), payload.size(), c.data(), &n, work.data());
    out.insert(out.end(), c.begin(), c.begin() + long(n));
  } else {
    uLongf n = compressBound(uLong(payload.size()));
    std::vector<uint8_t> c(n);
    compress2(c.data(), &n, payload.data(), uLong(payload.size()), 9);
    out.insert(out.end(), c.begin(), c.begin() + long(n));
  }
  out.insert(out.end(), 4, 0);
  return out;
}

TEST(FrameCodec, BadRecordsGiveNullAndTheirMessage) {
  const std::vector<uint8_t> pixels48(48, 7);  // 4 x 4 x 24 bits, pitch 12
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    size_t length;  // 0: the record's size
    const char* message;
  };
  std::vector<Case> cases;
  // The sound record behind the length cases, 12 x 4 = 48 raw bytes. It is decoded whole at the
  // end, which shows that those refusals come from the length alone.
  auto good = hand_record(24, 0, 4, 4, 12, 48, pixels48);
  // 40 bytes where 48 are promised: the data expand without error but fall short, which is what
  // message [1] reports.
  cases.push_back({"short data expand to fewer bytes", hand_record(24, 0, 4, 4, 12, 48, std::vector<uint8_t>(40, 7)), 0,
                   "lossless_decode uncompress[1] ERROR!"});
  cases.push_back({"short LZO data", hand_record(24, 0, 4, 4, 12, 48, std::vector<uint8_t>(40, 7), kMethodLzo), 0,
                   "lossless_decode uncompress[1] ERROR!"});
  // 60 bytes do not fit the 48 promised, so the expansion itself fails, hence [0]. Header faults
  // give that message too.
  cases.push_back({"data expand beyond the raw size", hand_record(24, 0, 4, 4, 12, 48, std::vector<uint8_t>(60, 7)),
                   0, "lossless_decode uncompress[0] ERROR!"});
  cases.push_back({"bits 12", hand_record(12, 0, 4, 4, 12, 48, pixels48), 0, "lossless_decode uncompress[0] ERROR!"});
  // A 4-pixel row needs 12 bytes. The raw size agrees with the wrong pitch (11 x 4 = 44), leaving
  // the pitch as the one fault.
  cases.push_back({"pitch below the row", hand_record(24, 0, 4, 4, 11, 44, std::vector<uint8_t>(44, 7)), 0,
                   "lossless_decode uncompress[0] ERROR!"});
  cases.push_back({"raw size not pitch x height", hand_record(24, 0, 4, 4, 12, 60, std::vector<uint8_t>(60, 7)), 0,
                   "lossless_decode uncompress[0] ERROR!"});
  cases.push_back({"width 0", hand_record(24, 0, 0, 4, 12, 48, pixels48), 0, "lossless_decode uncompress[0] ERROR!"});
  // 300 x 3 + 4 x 4 = 916, so the sizes agree and only the entry count is out of range.
  cases.push_back({"palette of 300 entries", hand_record(8, 300, 4, 4, 4, 916, std::vector<uint8_t>(916, 1)), 0,
                   "lossless_decode uncompress[0] ERROR!"});
  // 16383 x 4 = 65532, and 65532 x 65535 = 4294639620 still fits in 32 bits, so the header agrees
  // with itself and nothing wraps.
  cases.push_back({"4 GiB raw size", hand_record(32, 0, 16383, 65535, 65532, 65532u * 65535u, pixels48), 0,
                   "lossless_decode uncompress[0] ERROR!"});
  cases.push_back({"64 MiB from 48 bytes of data", hand_record(32, 0, 4096, 4096, 16384, 16384u * 4096u, pixels48),
                   0, "lossless_decode uncompress[0] ERROR!"});
  cases.push_back({"length below 32", good, 31, "lossless_decode uncompress[0] ERROR!"});
  cases.push_back({"truncated data", good, good.size() - 8, "lossless_decode uncompress[0] ERROR!"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::RecordingMessages messages;
    const size_t length = c.length ? c.length : c.record.size();
    EXPECT_EQ(lossless_decode(c.record.data(), length), nullptr);
    EXPECT_EQ(messages.boxes(), std::vector<std::string>{c.message});
  }
  testsupport::RecordingMessages messages;
  EXPECT_EQ(lossless_decode(nullptr, 100), nullptr);
  Owned<ImageSurface> ok(lossless_decode(good.data(), good.size()));
  EXPECT_TRUE(ok);
}

TEST(FrameCodec, ExpansionBoundsHoldForTheMostCompressibleData) {
  // The decoder refuses raw sizes beyond what the data could expand to; the
  // best case of each compressor (a frame of one colour) must stay inside.
  for (int method : {kMethodLzo, kMethodZlib9}) {
    // 4000 x 4000 x 4 = 64,000,000 raw bytes. At this size the streams' fixed overhead hardly
    // counts, so the ratio comes close to the best each method reaches.
    Owned<ImageSurface> s(surface_create(4000, 4000, 32, 0xFF00, 0xFF0000, 0xFF000000));
    uint32_t length = 0;
    Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, method));
    ASSERT_TRUE(rec);
    Owned<ImageSurface> back(lossless_decode(rec.get(), length));
    EXPECT_TRUE(back) << method;
  }
}

TEST(FrameCodec, SwfReadiness) {
  struct Case {
    int method, bits, palette;
    uint32_t r, g, b;
    size_t length;
    int target;
    bool ready;
  };
  const Case cases[] = {
      {9, 8, 256, 0, 0, 0, 200, 1, true},
      {9, 8, 256, 0, 0, 0, 100, 1, false},  // records under 128 bytes never are
      {9, 8, 256, 0, 0, 0, 128, 3, true},
      {9, 8, 16, 0, 0, 0, 200, 1, false},
      {10, 8, 256, 0, 0, 0, 200, 1, false},
      {9, 32, 0, 0xFF00, 0xFF0000, 0xFF000000, 200, 1, true},
      {9, 32, 0, 0xFF00, 0xFF0000, 0xFF000000, 200, 3, false},
      {9, 32, 0, 0xFF, 0xFF00, 0xFF0000, 200, 1, false},
      {9, 24, 0, 0xFF0000, 0xFF00, 0xFF, 200, 1, false},
  };
  for (const Case& c : cases) {
    // The bytes after the header stay zero, yet some of these records count as ready: the answer
    // rests on header fields and length, not on valid compressed data. 128 bytes is still long
    // enough, and the 32-bit form suits target 1 but not 3.
    std::vector<uint8_t> rec(c.length);
    rec[0] = uint8_t(c.method), rec[1] = uint8_t(c.bits);
    put_u16(&rec[8], uint16_t(c.palette));
    put_u32(&rec[16], c.r), put_u32(&rec[20], c.g), put_u32(&rec[24], c.b);
    EXPECT_EQ(lossless_is_swf_ready(rec.data(), rec.size(), c.target), c.ready)
        << c.method << " " << c.bits << " " << c.length << " " << c.target;
  }
}

TEST(FrameCodec, CropCutsTheRectangleAndKeepsTheLayout) {
  Owned<ImageSurface> s(surface_alloc(7, 5, 8, 4, 0, 0, 0));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) s->row(y)[x] = uint8_t(10 * y + x);
  // Octal escapes: \10 is 8 and \14 is 12, so the twelve palette bytes count from 1 to 12.
  std::memcpy(s->palette(), "\1\2\3\4\5\6\7\10\11\12\13\14", 12);
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, 9));
  // The rectangle is given by its edges, right and bottom excluded: columns 2 to 4 of rows 1 to 3.
  // The first pixel is 10 * 1 + 2 = 12, the last 10 * 3 + 4 = 34, and the pitch is that of the
  // narrower row.
  Owned<ImageSurface> c(lossless_crop(rec.get(), length, 2, 1, 5, 4));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->width, 3);
  EXPECT_EQ(c->height, 3);
  EXPECT_EQ(c->pitch, 4);
  EXPECT_EQ(c->palette_entries, 4);
  EXPECT_EQ(c->palette()[11], 12);
  EXPECT_EQ(c->row(0)[0], 12);
  EXPECT_EQ(c->row(2)[2], 34);
  testsupport::RecordingMessages messages;
  EXPECT_EQ(lossless_crop(rec.get(), length, 2, 1, 2, 4), nullptr);  // x1 = x0
  EXPECT_EQ(lossless_crop(rec.get(), length, 2, 3, 5, 3), nullptr);
  EXPECT_EQ(lossless_crop(rec.get(), 0, 2, 1, 5, 4), nullptr);
  EXPECT_EQ(lossless_crop(nullptr, length, 2, 1, 5, 4), nullptr);
  EXPECT_EQ(lossless_crop(rec.get(), length, 2, 1, 8, 4), nullptr);  // outside the image
}

TEST(FrameCodec, ToDibDrawsBottomUpBlueGreenRed) {
  Owned<ImageSurface> s(surface_create(2, 2, 24, 0xFF, 0xFF00, 0xFF0000));  // file form
  // Red has the lowest mask, so these bytes are red, green, blue. The DIB holds blue first, which
  // turns 200, 100, 50 into 50, 100, 200.
  s->row(0)[0] = 200, s->row(0)[1] = 100, s->row(0)[2] = 50;
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, 9));
  auto dib = lossless_to_dib(rec.get(), length);
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->bits, 24);
  const uint8_t* top = dib->pixels.data() + dib->stride;  // second row in memory is the top one
  EXPECT_EQ(top[0], 50);
  EXPECT_EQ(top[1], 100);
  EXPECT_EQ(top[2], 200);
  testsupport::RecordingMessages messages;
  EXPECT_FALSE(lossless_to_dib(rec.get(), 10));
}

TEST(FrameCodec, FromDibBitsTurnsRowsTopDownWithTheGivenMasks) {
  // 3 x 2 24-bit DIB, stride 12, bottom row first.
  std::vector<uint8_t> bits(24, 0);
  bits[0] = 1;    // bottom-left
  bits[12] = 2;   // top-left
  // Three 24-bit pixels take 9 bytes, rounded up to the stride of 12, so byte 12 begins the second
  // stored row, which is the top one.
  DibBits dib{nullptr, bits.data(), 12, 3, 2};
  const ScreenMasks m = make_screen_masks(0xFF0000, 0xFF00, 0xFF, 24);
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_from_dib_bits(dib, &length, kMethodLzo, 24, m));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->method, kMethodLzo);
  EXPECT_EQ(rec->red_mask, 0xFF0000u);
  Owned<ImageSurface> s(lossless_decode(rec.get(), length));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->row(0)[0], 2);
  EXPECT_EQ(s->row(1)[0], 1);

  // A 32-bit DIB into a 24-bit surface: the longer rows are cut, never overrun.
  std::vector<uint8_t> wide(3 * 16 * 2, 9);
  DibBits dib32{nullptr, wide.data(), 48, 3, 2};
  Owned<EncodedFrame> r2(lossless_from_dib_bits(dib32, &length, 9, 24, m));
  EXPECT_TRUE(r2);
}

TEST(FrameCodec, FromScreenPixelsKeepsPitchAndPalette) {
  std::vector<uint8_t> px(2 * 20, 0);
  px[0] = 5;
  px[20] = 6;
  std::vector<uint8_t> pal(1024);
  // Screen palette entries have four bytes, the surface's have three: entry 7 moves from bytes
  // 28-31 to bytes 21-23 and loses its 99.
  for (int i = 0; i < 256; ++i) pal[4 * i] = uint8_t(i), pal[4 * i + 1] = 1, pal[4 * i + 2] = 2, pal[4 * i + 3] = 99;
  ScreenPixels sp{px.data(), 3, 2, 20, 8, 0, 0, 0};
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_from_dd_surface(sp, &length, pal.data(), kMethodLzo));
  ASSERT_TRUE(rec);
  Owned<ImageSurface> s(lossless_decode(rec.get(), length));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pitch, 20);
  EXPECT_EQ(s->palette_entries, 256);
  EXPECT_EQ(s->palette()[3 * 7], 7);
  EXPECT_EQ(s->palette()[3 * 7 + 2], 2);
  EXPECT_EQ(s->row(1)[0], 6);

  std::vector<uint8_t> px32(4 * 4 * 2, 0x11);
  ScreenPixels sp32{px32.data(), 4, 2, 16, 32, 0xFF0000, 0xFF00, 0xFF};
  Owned<EncodedFrame> r32(lossless_from_dd_surface(sp32, &length, nullptr, kMethodLzo));
  ASSERT_TRUE(r32);
  EXPECT_EQ(r32->red_mask, 0xFF0000u);
  ScreenPixels bad{px32.data(), 4, 2, 8, 32, 0xFF0000, 0xFF00, 0xFF};  // pitch shorter than a row
  EXPECT_FALSE(Owned<EncodedFrame>(lossless_from_dd_surface(bad, &length, nullptr, kMethodLzo)));
}

TEST(FrameCodec, CaptureErrorNamesGoToTheLog) {
  testsupport::RecordingMessages messages;
  report_ddraw_error("jpeg_encode_surface [0]", 0x887601C2);
  report_ddraw_error("ctx", 0x12345678);
  EXPECT_EQ(messages.logs(), (std::vector<std::string>{"jpeg_encode_surface [0] :DDERR_SURFACELOST", "ctx :"}));
  EXPECT_EQ(ddraw_error_name(0x8876023F), "DDERR_NOBLTHW");
  EXPECT_EQ(ddraw_error_name(0x80070057), "DDERR_INVALIDPARAMS");
}

TEST(FrameCodec, PythonsZlibAndLzoReadOurRecords) {
  // Independent readers: Python's zlib module and python3-lzo parse the
  // header at its offsets and expand the data to the raw bytes.
  if (testsupport::run("/usr/bin/python3 -c 'import lzo, zlib' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-lzo not installed";
  testsupport::TempDir dir;
  std::mt19937 rng(9);
  for (int method : {kMethodLzo, kMethodZlib9}) {
    Owned<ImageSurface> s(surface_alloc(33, 9, 16, 0, 0xF800, 0x7E0, 0x1F));
    fill_random(s.get(), rng);
    uint32_t length = 0;
    Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, method));
    const auto* p = reinterpret_cast<const uint8_t*>(rec.get());
    testsupport::write_file(dir / "rec.bin", std::vector<uint8_t>(p, p + length));
    // The format string covers the first 16 header bytes, so the masks at 16 to 27 are not looked
    // at. False tells lzo that the data carry no length header of their own, so raw is passed in.
    // raw equals pitch*h because this 16-bit surface has no palette. A failed assert ends the
    // script with a non-zero status.
    const std::string script =
        "import struct,sys,zlib,lzo\n"
        "b=open(sys.argv[1],'rb').read()\n"
        "m,bits,_,raw,pal,w,h,pitch=struct.unpack_from('<BBHIHHHH',b,0)\n"
        "data=b[28:len(b)-4]\n"
        "out=lzo.decompress(data,False,raw) if m==10 else zlib.decompress(data)\n"
        "assert len(out)==raw==pitch*h, (len(out),raw)\n"
        "open(sys.argv[2],'wb').write(out)\n";
    testsupport::write_file(dir / "read.py", std::vector<uint8_t>(script.begin(), script.end()));
    ASSERT_EQ(testsupport::run("/usr/bin/python3 " + (dir / "read.py").string() + " " + (dir / "rec.bin").string() +
                               " " + (dir / "raw.bin").string()),
              0);
    EXPECT_EQ(testsupport::read_file(dir / "raw.bin"), std::vector<uint8_t>(s->data(), s->data() + s->raw_size()));
  }
}
