/*
 * Converts between device-independent bitmaps, held as one packed run of bytes (header, masks,
 * colour table, rows), and the Bitmap objects used for drawing, and moves them through .bmp files
 * and archives. File data is first normalised to a 40-byte header with uncompressed rows. Before
 * pixels are read out of a Dib, for conversion or drawing, layout_of checks that the parts it
 * describes fit its bytes. In the other direction dib_from_bitmap builds the packed bytes, and a
 * 14-byte file header goes in front when a Dib is stored. Between these steps a pixel travels as a
 * 0xAARRGGBB word.
 */
#include "imaging/dib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "imaging/pixel_access.h"
#include "platform/archive.h"
#include "platform/le_bytes.h"
#include "platform/safe_file.h"

namespace {

using platform::le16;
using platform::le32;
// Stores the low byte first whatever the host's byte order, which is the order DIB fields have on
// disk.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct RgbQuad {
  uint8_t blue = 0, green = 0, red = 0, reserved = 0;
};

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;

bool valid_depth(uint32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Bits are rounded up to whole 32-bit words: 33 pixels of 1 bit take 2 words, 8 bytes. The 64-bit
// type keeps width x bits from overflowing for widths taken from a file.
uint64_t row_stride(uint64_t width, uint32_t bits) { return ((width * bits + 31) / 32) * 4; }

// The 8-bit value of a channel that a mask picks out of a pixel word.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  // An absent channel reads as 0; without this return the search for the lowest set bit would find
  // none and not end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // m is the largest value the channel can hold once shifted down, 31 for the mask 0x7C00.
  const uint32_t m = mask >> shift;
  const uint32_t v = (pixel >> shift) & m;
  // A channel of eight or more bits keeps its top eight: the 10-bit value 1023 is shifted right by
  // 2 and gives 255.
  if (m >= 255) {
    int width = 0;
    while ((m >> width) & 1) ++width;
    return static_cast<uint8_t>(v >> (width - 8));
  }
  // Narrow channels are scaled with rounding so that full stays full: with m = 31, the value 31
  // gives 255 and 16 gives (4080 + 15) / 31 = 132.
  return static_cast<uint8_t>((v * 255 + m / 2) / m);
}

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// A checked view of a packed DIB's parts.
struct DibLayout {
  BitmapInfoHeader h;
  int width = 0, height = 0;  // height made positive
  bool top_down = false;
  uint32_t bits = 0;
  bool bitfields = false;
  std::array<uint32_t, 3> masks{};  // red, green, blue
  uint32_t colors = 0;
  // table and data point into the Dib's own bytes, so a layout must not be used after that Dib is
  // destroyed or its byte vector is resized.
  const uint8_t* table = nullptr;
  const uint8_t* data = nullptr;
  uint32_t stride = 0;

  // y counts from the top of the picture in either storage order; in a bottom-up DIB of 10 rows,
  // row 0 is the tenth stored.
  const uint8_t* row(int y) const { return data + static_cast<size_t>(top_down ? y : height - 1 - y) * stride; }

  // Returns the colour of a pixel, looking indexed depths up in the table. x and y are not checked
  // here, so callers stay within width and height.
  uint32_t pixel(int x, int y) const {
    const uint8_t* r = row(y);
    uint32_t index = 0;
    switch (bits) {
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right by 5.
      case 1: index = (r[x >> 3] >> (7 - (x & 7))) & 1; break;
      // An even x takes the high half of the byte, an odd x the low half.
      case 4: index = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
      case 8: index = r[x]; break;
      case 16: {
        const uint32_t v = le16(r + 2 * x);
        return argb(0, channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
      }
      case 24: return argb(0, r[3 * x + 2], r[3 * x + 1], r[3 * x]);
      default: {
        // A plain 32-bit pixel is returned whole, top byte included; the other formats return 0
        // there.
        if (!bitfields) return le32(r + 4 * x);
        const uint32_t v = le32(r + 4 * x);
        return argb(0, channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2]));
      }
    }
    // A table may hold fewer entries than the depth can index, so an index past its end reads as
    // black rather than as bytes beyond the table.
    if (index >= colors) return 0;
    const uint8_t* q = table + 4 * index;
    return argb(0, q[2], q[1], q[0]);
  }
};

// Checks that the DIB's header, table and bits lie inside its bytes.
std::optional<DibLayout> layout_of(const Dib& dib) {
  // The header is parsed from 40 bytes, so this length test has to come first.
  if (dib.bytes.size() < BitmapInfoHeader::kSize) return std::nullopt;
  DibLayout l;
  l.h = dib.header();
  const auto& h = l.h;
  if (h.biSize != BitmapInfoHeader::kSize || !valid_depth(h.biBitCount)) return std::nullopt;
  // These limits also make the negation of biHeight below valid, since the most negative 32-bit
  // value has no positive counterpart.
  if (h.biWidth < 1 || h.biWidth > kMaxBitmapSide || h.biHeight == 0 || h.biHeight < -kMaxBitmapSide ||
      h.biHeight > kMaxBitmapSide)
    return std::nullopt;
  l.bits = h.biBitCount;
  l.width = h.biWidth;
  l.top_down = h.biHeight < 0;
  l.height = l.top_down ? -h.biHeight : h.biHeight;
  size_t offset = BitmapInfoHeader::kSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (l.bits != 16 && l.bits != 32) return std::nullopt;
    if (dib.bytes.size() < offset + 12) return std::nullopt;
    l.bitfields = true;
    // The three masks follow the header in the order red, green, blue and push the colour table
    // back by 12 bytes.
    for (int i = 0; i < 3; ++i) l.masks[i] = le32(dib.bytes.data() + offset + 4 * i);
    offset += 12;
  } else if (h.biCompression != BI_RGB) {
    return std::nullopt;
  } else if (l.bits == 16) {
    // 16-bit pixels without masks use five bits a channel, with red highest.
    l.masks = {0x7C00, 0x3E0, 0x1F};
  }
  // True-colour DIBs may carry a table too when biClrUsed is set; counting it here is what lets
  // the bits be found behind it.
  l.colors = dib_num_colors(dib.bytes);
  if (l.colors > 256 || (l.bits <= 8 && l.colors > (1u << l.bits))) return std::nullopt;
  l.table = dib.bytes.data() + offset;
  offset += static_cast<size_t>(l.colors) * 4;
  l.stride = static_cast<uint32_t>(row_stride(static_cast<uint64_t>(l.width), l.bits));
  const uint64_t need = static_cast<uint64_t>(l.stride) * static_cast<uint64_t>(l.height);
  // offset is compared with the size before the subtraction, because an unsigned difference would
  // wrap to a huge number and pass the last test.
  if (need > kMaxBitmapBytes || offset > dib.bytes.size() || dib.bytes.size() - offset < need) return std::nullopt;
  l.data = dib.bytes.data() + offset;
  return l;
}

// The colour table GetDIBits gives a bitmap of 8 bits or fewer when it has
// to convert: black and white, the 16 VGA colours, or the 20 static
// colours of the default palette.
std::vector<RgbQuad> default_table(uint16_t bits) {
  auto q = [](uint8_t r, uint8_t g, uint8_t b) { return RgbQuad{b, g, r, 0}; };
  // Entries not assigned below stay black. At 8 bits that covers indexes 10 to 245, between the
  // two groups of ten.
  std::vector<RgbQuad> t(size_t{1} << bits);
  if (bits == 1) {
    t[1] = q(255, 255, 255);
  } else if (bits == 4) {
    t = {q(0, 0, 0),       q(128, 0, 0),   q(0, 128, 0),   q(128, 128, 0), q(0, 0, 128),   q(128, 0, 128),
         q(0, 128, 128),   q(128, 128, 128), q(192, 192, 192), q(255, 0, 0), q(0, 255, 0),   q(255, 255, 0),
         q(0, 0, 255),     q(255, 0, 255), q(0, 255, 255), q(255, 255, 255)};
  } else {
    const RgbQuad low[10] = {q(0, 0, 0),     q(128, 0, 0),   q(0, 128, 0),     q(128, 128, 0),   q(0, 0, 128),
                             q(128, 0, 128), q(0, 128, 128), q(192, 192, 192), q(192, 220, 192), q(166, 202, 240)};
    const RgbQuad high[10] = {q(255, 251, 240), q(160, 160, 164), q(128, 128, 128), q(255, 0, 0),   q(0, 255, 0),
                              q(255, 255, 0),   q(0, 0, 255),     q(255, 0, 255),   q(0, 255, 255), q(255, 255, 255)};
    std::copy(std::begin(low), std::end(low), t.begin());
    std::copy(std::begin(high), std::end(high), t.begin() + 246);
  }
  return t;
}

// Finds the entry with the smallest squared distance over the three channels, ignoring the top
// byte of rgb. The first of equal entries wins, so black maps to index 0 even where a default
// table has further black entries.
uint8_t nearest_index(const std::vector<RgbQuad>& table, uint32_t rgb) {
  const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  int best = 0;
  // -1 means that no entry has been measured yet, so the first one is taken whatever its distance.
  long best_d = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    const long dr = r - table[i].red, dg = g - table[i].green, db = b - table[i].blue;
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

// Expands run-length bits (BI_RLE8 or BI_RLE4) into plain bottom-up rows;
// pixels the runs never reach stay at index 0. Runs that leave the picture
// are cut; the data may end without an end-of-bitmap mark.
std::vector<uint8_t> expand_rle(const uint8_t* p, size_t n, int width, int height, int bits) {
  // The rows get the padding of an uncompressed DIB, so the result can take the place of the coded
  // bits without another copy step.
  const size_t stride = static_cast<size_t>(row_stride(static_cast<uint64_t>(width), bits));
  std::vector<uint8_t> out(stride * static_cast<size_t>(height), 0);
  int x = 0, y = 0;  // y counts rows from the bottom
  // Writes one index at the current position and moves right. At 4 bits it replaces one half of
  // the byte and keeps the neighbour's half.
  auto put = [&](uint8_t index) {
    if (x < width && y < height) {
      uint8_t* row = out.data() + static_cast<size_t>(y) * stride;
      if (bits == 8)
        row[x] = index;
      else
        row[x >> 1] = static_cast<uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | (index & 15)
                                                   : (row[x >> 1] & 0x0F) | (index & 15) << 4);
    }
    ++x;
  };
  size_t i = 0;
  // The data is read in pairs of bytes, so a single byte left at the end is ignored.
  while (i + 1 < n && y < height) {
    const uint8_t count = p[i], value = p[i + 1];
    i += 2;
    if (count) {
      // At 4 bits a run alternates the two halves of value, starting with the high one: count 5
      // with value 0x12 gives 1, 2, 1, 2, 1. The choice follows k, not x, so a run may start at an
      // odd column.
      for (int k = 0; k < count && x < width; ++k)
        put(bits == 8 ? value : static_cast<uint8_t>((k & 1) ? value & 15 : value >> 4));
      continue;
    }
    // After a count of 0 the second byte is a command: 0 ends the row, 1 ends the picture, 2 moves
    // the position, and a larger number announces that many literal pixels.
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= n) break;
      // The move goes right and up. x is held at width, while a y beyond the picture ends the
      // outer loop.
      x = std::min(x + p[i], width);
      y += p[i + 1];
      i += 2;
    } else {
      // Literal pixels take one byte each at 8 bits and half a byte at 4, so 5 pixels of 4 bits
      // occupy 3 bytes.
      const size_t bytes = bits == 8 ? value : (value + 1u) / 2;
      if (bytes > n - i) break;
      for (int k = 0; k < value && x < width; ++k)
        put(bits == 8 ? p[i + k] : static_cast<uint8_t>((k & 1) ? p[i + k / 2] & 15 : p[i + k / 2] >> 4));
      // Literal data is padded to an even length, so those 3 bytes advance i by 4. The step uses
      // the full length even if the pixels were cut at the right edge, which keeps the next pair
      // aligned.
      i += (bytes + 1) & ~size_t{1};
    }
  }
  return out;
}

}  // namespace

// Reads 40 bytes at fixed offsets without checking a length, so callers must have that many. Width
// and height are converted to signed, since a negative height marks a top-down picture.
BitmapInfoHeader BitmapInfoHeader::parse(const uint8_t* p) {
  BitmapInfoHeader h;
  h.biSize = le32(p);
  h.biWidth = static_cast<int32_t>(le32(p + 4));
  h.biHeight = static_cast<int32_t>(le32(p + 8));
  h.biPlanes = le16(p + 12);
  h.biBitCount = le16(p + 14);
  h.biCompression = le32(p + 16);
  h.biSizeImage = le32(p + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(le32(p + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(le32(p + 28));
  h.biClrUsed = le32(p + 32);
  h.biClrImportant = le32(p + 36);
  return h;
}

// The mirror of parse: p must have room for 40 bytes, and an offset changed in one has to change
// in the other.
void BitmapInfoHeader::store(uint8_t* p) const {
  put32(p, biSize);
  put32(p + 4, static_cast<uint32_t>(biWidth));
  put32(p + 8, static_cast<uint32_t>(biHeight));
  put16(p + 12, biPlanes);
  put16(p + 14, biBitCount);
  put32(p + 16, biCompression);
  put32(p + 20, biSizeImage);
  put32(p + 24, static_cast<uint32_t>(biXPelsPerMeter));
  put32(p + 28, static_cast<uint32_t>(biYPelsPerMeter));
  put32(p + 32, biClrUsed);
  put32(p + 36, biClrImportant);
}

// Gives 0xAARRGGBB for 32 bits and 0x00RRGGBB for 24, with y counted from the top. Neither
// coordinate is checked, and a depth other than 32 is read as 24.
uint32_t bitmap_pixel(const Bitmap& b, int x, int y) {
  const uint8_t* r = b.top_row(y);
  if (b.bits == 32) return le32(r + 4 * x);
  return argb(0, r[3 * x + 2], r[3 * x + 1], r[3 * x]);
}

// Takes the same word that bitmap_pixel returns; a 24-bit bitmap drops its top byte.
void bitmap_set_pixel(Bitmap& b, int x, int y, uint32_t value) {
  uint8_t* r = b.top_row(y);
  if (b.bits == 32) {
    put32(r + 4 * x, value);
    return;
  }
  r[3 * x] = static_cast<uint8_t>(value);
  r[3 * x + 1] = static_cast<uint8_t>(value >> 8);
  r[3 * x + 2] = static_cast<uint8_t>(value >> 16);
}

// Counts table entries from the header alone. A header too short to tell gives 0, the same answer
// as a true-colour depth with no table.
uint32_t dib_num_colors(std::span<const uint8_t> header) {
  if (header.size() < 4) return 0;
  uint32_t bits = 0;
  if (le32(header.data()) == kCoreHeaderSize) {
    if (header.size() < kCoreHeaderSize) return 0;
    // The 12-byte header has 16-bit sizes, which puts its bit count at offset 10, and it has no
    // field for colours used.
    bits = le16(header.data() + 10);
  } else {
    if (header.size() < BitmapInfoHeader::kSize) return 0;
    const uint32_t used = le32(header.data() + 32);
    // A count given in the header wins at every depth and is returned unchecked, so code that goes
    // on to read a table must limit it first.
    if (used) return used;
    bits = le16(header.data() + 14);
  }
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint32_t dib_color_table_size(std::span<const uint8_t> header) {
  if (header.size() < 4) return 0;
  // Entries behind the 12-byte header are 3 bytes, against 4 elsewhere: an 8-bit table takes 768
  // bytes there and 1024 behind a 40-byte header.
  if (le32(header.data()) == kCoreHeaderSize) return dib_num_colors(header) * 3;
  uint32_t size = dib_num_colors(header) * 4;
  // Bit-field masks sit between a 40-byte header and the bits as well.
  if (header.size() >= BitmapInfoHeader::kSize && le32(header.data()) == BitmapInfoHeader::kSize &&
      le32(header.data() + 16) == BI_BITFIELDS)
    size += 12;
  return size;
}

int dib_info(const Dib* dib, BitmapInfoHeader* out) {
  if (!dib || !out || dib->bytes.size() < BitmapInfoHeader::kSize) return 0;
  *out = dib->header();
  // Fills in a size the header left at 0: 100 x 10 pixels at 24 bits give 300 x 10 = 3000. The
  // height is widened before abs so that the most negative value does not overflow, and a negative
  // width counts as 0.
  if (out->biSizeImage == 0) {
    const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(out->biHeight)));
    out->biSizeImage = static_cast<uint32_t>(
        row_stride(static_cast<uint64_t>(std::max<int32_t>(out->biWidth, 0)), out->biBitCount) * rows);
  }
  // Replaces 0 by the count the depth implies, for example 256 at 8 bits; it stays 0 for true
  // colour.
  if (out->biClrUsed == 0) out->biClrUsed = dib_num_colors(dib->bytes);
  return 1;
}

std::optional<LogPalette> dib_create_palette(std::span<const uint8_t> header) {
  // Only a 40-byte header is accepted, since the offsets and the 4-byte entries below depend on
  // that layout.
  if (header.size() < BitmapInfoHeader::kSize || le32(header.data()) != BitmapInfoHeader::kSize) return std::nullopt;
  const BitmapInfoHeader h = BitmapInfoHeader::parse(header.data());
  const uint32_t n = dib_num_colors(header);
  LogPalette pal;
  if (n) {
    size_t offset = BitmapInfoHeader::kSize + (h.biCompression == BI_BITFIELDS ? 12 : 0);
    // The count may come straight from the header, so it is limited before the table is read.
    if (n > 256 || header.size() < offset + static_cast<size_t>(n) * 4) return std::nullopt;
    // The table stores blue, green, red; the palette entries take red first, hence the reversed
    // indexes.
    for (uint32_t i = 0; i < n; ++i, offset += 4)
      pal.entries.push_back({header[offset + 2], header[offset + 1], header[offset], 0});
    return pal;
  }
  // Without a table of its own, a 24-bit DIB gets a fixed palette. Index 9 is red 32, green 32,
  // blue 0, and index 255 is 224, 224, 192, so pure white is not in it. 16 and 32 bits without a
  // table give no palette.
  if (h.biBitCount == 24) {
    // A colour cube: red fastest in steps of 32, then green, then blue in steps of 64.
    for (int i = 0; i < 256; ++i)
      pal.entries.push_back({static_cast<uint8_t>((i & 7) * 32), static_cast<uint8_t>(((i >> 3) & 7) * 32),
                             static_cast<uint8_t>(((i >> 6) & 3) * 64), 0});
    return pal;
  }
  return std::nullopt;
}

std::optional<LogPalette> dib_palette(const Dib* dib) {
  if (!dib) return std::nullopt;
  return dib_create_palette(dib->bytes);
}

namespace {
// Stores a colour-table index or a 0xAARRGGBB value into a DIB row.
void put_dib_pixel(uint8_t* r, int x, uint32_t bits, uint32_t value) {
  switch (bits) {
    case 1: {
      // Pixel 0 is the highest bit of its byte. Only this bit changes, so pixels of a row can be
      // written in any order.
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      r[x >> 3] = static_cast<uint8_t>((value & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
      break;
    }
    case 4:
      r[x >> 1] = (x & 1) ? static_cast<uint8_t>((r[x >> 1] & 0xF0) | (value & 15))
                          : static_cast<uint8_t>((r[x >> 1] & 0x0F) | (value & 15) << 4);
      break;
    case 8: r[x] = static_cast<uint8_t>(value); break;
    case 16: {
      const uint32_t red = (value >> 16) & 255, green = (value >> 8) & 255, blue = value & 255;
      // Each channel keeps its top five bits: 0xFF8000 becomes 31, 16, 0 and is stored as 0x7E00.
      put16(r + 2 * x, static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)));
      break;
    }
    case 24:
      r[3 * x] = static_cast<uint8_t>(value);
      r[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      r[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      break;
    default: put32(r + 4 * x, value); break;
  }
}
}  // namespace

// Builds a packed DIB from a 24- or 32-bit bitmap at the depth asked for, where 0 means the
// bitmap's own. Uncompressed output is the only kind offered; an argument that fails the checks
// gives nullopt before anything is allocated.
std::optional<Dib> dib_from_bitmap(const Bitmap* bitmap, uint32_t compression, uint16_t bit_count,
                                   const LogPalette* palette) {
  if (!bitmap || compression != BI_RGB) return std::nullopt;
  if (bitmap->bits != 24 && bitmap->bits != 32) return std::nullopt;
  if (bit_count == 0) bit_count = static_cast<uint16_t>(bitmap->bits);
  if (!valid_depth(bit_count) || bitmap->width < 1 || bitmap->height < 1 ||
      bitmap->stride < bitmap->width * (bitmap->bits / 8) ||
      bitmap->pixels.size() < static_cast<size_t>(bitmap->stride) * static_cast<size_t>(bitmap->height))
    return std::nullopt;
  const uint64_t stride = row_stride(static_cast<uint64_t>(bitmap->width), bit_count);
  const uint64_t image = stride * static_cast<uint64_t>(bitmap->height);
  // The size is computed in 64 bits and limited here, before it is narrowed to 32 bits for the
  // header and used to size the buffer.
  if (image > kMaxBitmapBytes) return std::nullopt;
  std::vector<RgbQuad> table;
  if (bit_count <= 8) {
    if (palette) {
      // The table has the full size for the depth whatever the palette holds: missing entries stay
      // black and surplus ones are ignored.
      table.resize(size_t{1} << bit_count);
      for (size_t i = 0; i < table.size() && i < palette->entries.size(); ++i) {
        const auto& e = palette->entries[i];
        table[i] = {e.blue, e.green, e.red, 0};
      }
    } else {
      table = default_table(bit_count);
    }
  }
  BitmapInfoHeader h;
  h.biWidth = bitmap->width;
  h.biHeight = bitmap->height;
  h.biBitCount = bit_count;
  h.biSizeImage = static_cast<uint32_t>(image);
  Dib dib;
  dib.bytes.assign(BitmapInfoHeader::kSize + table.size() * 4 + image, 0);
  h.store(dib.bytes.data());
  uint8_t* p = dib.bytes.data() + BitmapInfoHeader::kSize;
  for (const auto& c : table) {
    *p++ = c.blue;
    *p++ = c.green;
    *p++ = c.red;
    *p++ = c.reserved;
  }
  // Both are bottom-up, so row i of the bitmap's block is row i of the DIB.
  for (int i = 0; i < bitmap->height; ++i) {
    const uint8_t* src = bitmap->pixels.data() + static_cast<size_t>(i) * bitmap->stride;
    uint8_t* dst = p + static_cast<size_t>(i) * stride;
    // At equal depth the pixel bytes are copied as they are, alpha included. Only the pixels are
    // copied, so padding keeps the zeros from the assign above.
    if (bit_count == bitmap->bits) {
      std::memcpy(dst, src, static_cast<size_t>(bitmap->width) * (bit_count / 8));
      continue;
    }
    for (int x = 0; x < bitmap->width; ++x) {
      uint32_t v = bitmap->bits == 32 ? le32(src + 4 * x) : argb(0, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
      // The table is searched for each pixel, up to 256 entries at 8 bits, which makes this the
      // slow path for large pictures.
      if (bit_count <= 8) v = nearest_index(table, v);
      put_dib_pixel(dst, x, bit_count, v);
    }
  }
  return dib;
}

BitmapHandle dib_to_bitmap(const Dib* dib, const LogPalette* /*palette: displays are true colour*/) {
  if (!dib) return nullptr;
  const auto l = layout_of(*dib);
  if (!l) return nullptr;
  // Masks that only spell out the usual channel order count as no masks, so such a 32-bit DIB can
  // be copied by rows.
  const bool keep = !l->bitfields || (l->bits == 16 && l->masks == std::array<uint32_t, 3>{0x7C00, 0x3E0, 0x1F}) ||
                    (l->bits == 32 && l->masks == std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF});
  const bool as_is = keep && (l->bits == 24 || l->bits == 32);
  // Depths other than plain 24 and 32 are widened to 32 bits, with a top byte of 0.
  BitmapHandle b = make_bitmap(l->width, l->height, as_is ? static_cast<int>(l->bits) : 32);
  if (!b) return nullptr;
  if (as_is) {
    // Both sides address rows from the top, so a top-down DIB is turned into the bitmap's
    // bottom-up order here.
    for (int y = 0; y < l->height; ++y)
      std::memcpy(b->top_row(y), l->row(y), static_cast<size_t>(l->width) * (l->bits / 8));
  } else {
    for (int y = 0; y < l->height; ++y)
      for (int x = 0; x < l->width; ++x) bitmap_set_pixel(*b, x, y, l->pixel(x, y));
  }
  return b;
}

// Copies part of a DIB onto the bitmap or, with a null dib, fills the rectangle as rop directs.
// rop is not consulted when there is a source; the copy replaces the pixels.
void dib_draw(Bitmap* target, int x, int y, int width, int height, const Dib* dib, int x_src, int y_src,
              uint32_t rop) {
  if (!target || (target->bits != 24 && target->bits != 32) ||
      target->pixels.size() < static_cast<size_t>(target->stride) * static_cast<size_t>(target->height))
    return;
  std::optional<DibLayout> l;
  if (dib) {
    l = layout_of(*dib);
    // A DIB that fails its checks draws nothing; going on with an empty layout would treat the
    // call as a fill.
    if (!l) return;
  }
  if (!l) x_src = y_src = 0;  // a fill has no source to cut to
  // Cut the rectangle to both pictures, moving each origin with the other.
  imaging_detail::clip_copy_axis(x, x_src, width);
  imaging_detail::clip_copy_axis(y, y_src, height);
  if (l) {
    width = std::min(width, l->width - x_src);
    height = std::min(height, l->height - y_src);
  }
  // The target's limit is applied after the origins have moved, as the room left depends on the
  // final x and y.
  width = std::min(width, target->width - x);
  height = std::min(height, target->height - y);
  if (width <= 0 || height <= 0) return;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      if (l) {
        uint32_t v = l->pixel(x_src + i, y_src + j);
        // Only a plain 32-bit source carries its top byte over to the target.
        if (l->bits != 32 || l->bitfields) v &= 0xFFFFFF;
        bitmap_set_pixel(*target, x + i, y + j, v);
        continue;
      }
      switch (rop) {
        case BLACKNESS: bitmap_set_pixel(*target, x + i, y + j, 0); break;
        case WHITENESS:
        case PATCOPY: bitmap_set_pixel(*target, x + i, y + j, 0xFFFFFF); break;
        case DSTINVERT:
        // Inverting would also flip the unused top byte of a 32-bit target, so the mask sets it to
        // 0.
        case PATINVERT: bitmap_set_pixel(*target, x + i, y + j, ~bitmap_pixel(*target, x + i, y + j) & 0xFFFFFF); break;
        // An operation not listed here leaves the loops at the first pixel, with the target
        // unchanged.
        default: return;
      }
    }
}

// Turns the bytes of a .bmp, with or without its 14-byte file header, into a packed DIB in one
// form: 40-byte header, masks if still needed, 4-byte table entries, uncompressed bits. pos moves
// over the input as each part is taken; a part that does not fit ends in nullopt.
std::optional<Dib> dib_from_file_bytes(std::span<const uint8_t> file) {
  const uint8_t* f = file.data();
  const size_t n = file.size();
  size_t off = 0;
  uint64_t bits_offset = 0;
  if (n >= kFileHeaderSize && le16(f) == kBitmapFileType) {
    bits_offset = le32(f + 10);
    off = kFileHeaderSize;
  }
  if (n < off + 4) return std::nullopt;
  const uint32_t header_size = le32(f + off);
  BitmapInfoHeader h;
  std::vector<uint8_t> masks;
  std::vector<uint8_t> table;
  size_t pos = off + header_size;
  if (header_size == kCoreHeaderSize) {
    if (n < off + kCoreHeaderSize) return std::nullopt;
    h.biWidth = le16(f + off + 4);
    h.biHeight = le16(f + off + 6);
    h.biPlanes = le16(f + off + 8);
    h.biBitCount = le16(f + off + 10);
    if (!valid_depth(h.biBitCount) || h.biBitCount == 16 || h.biBitCount == 32) return std::nullopt;
    const uint32_t colors = h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
    if (n < pos + colors * 3) return std::nullopt;
    // Each 3-byte entry gains a zero fourth byte, so the table matches the 40-byte header it is
    // stored behind.
    for (uint32_t i = 0; i < colors; ++i, pos += 3) table.insert(table.end(), {f[pos], f[pos + 1], f[pos + 2], 0});
  } else if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
             header_size == 124) {
    if (n < off + header_size) return std::nullopt;
    h = BitmapInfoHeader::parse(f + off);
    // Fields beyond the first 40 bytes of a longer header are dropped, so the size must say 40
    // from here on.
    h.biSize = BitmapInfoHeader::kSize;
    if (!valid_depth(h.biBitCount)) return std::nullopt;
    if (h.biCompression == BI_BITFIELDS) {
      if (h.biBitCount != 16 && h.biBitCount != 32) return std::nullopt;
      // The masks end the longer headers; after a 40-byte one they follow it.
      size_t at = off + 40;
      if (header_size == 40) {
        if (n < pos + 12) return std::nullopt;
        pos += 12;
      }
      masks.assign(f + at, f + at + 12);
      const uint32_t r = le32(masks.data()), g = le32(masks.data() + 4), b = le32(masks.data() + 8);
      if ((h.biBitCount == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) ||
          (h.biBitCount == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F)) {
        h.biCompression = BI_RGB;  // the plain layout, said the long way
        masks.clear();
      }
    } else if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
      // Expanded below; run-length pictures are always stored bottom-up.
      if (h.biBitCount != (h.biCompression == BI_RLE8 ? 8 : 4) || h.biHeight < 0) return std::nullopt;
    } else if (h.biCompression != BI_RGB) {
      return std::nullopt;  // embedded JPEG or PNG bits are not read
    }
    uint32_t colors = h.biClrUsed;
    // This limit comes before the shift and the multiplication by 4, and holds for tables attached
    // to true-colour pictures as well.
    if (colors > 256 || (h.biBitCount <= 8 && colors > (1u << h.biBitCount))) return std::nullopt;
    if (!colors && h.biBitCount <= 8) colors = 1u << h.biBitCount;
    if (n < pos || n - pos < static_cast<size_t>(colors) * 4) return std::nullopt;
    table.assign(f + pos, f + pos + colors * 4);
    pos += colors * 4;
    // A 0 stays 0, because dib_num_colors works out the same full table from the depth when the
    // result is read back.
    h.biClrUsed = h.biClrUsed ? colors : 0;
  } else {
    return std::nullopt;
  }
  if (h.biWidth < 1 || h.biWidth > kMaxBitmapSide || h.biHeight == 0 || h.biHeight > kMaxBitmapSide ||
      h.biHeight < -kMaxBitmapSide)
    return std::nullopt;
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  const uint64_t need = row_stride(static_cast<uint64_t>(h.biWidth), h.biBitCount) * rows;
  if (need > kMaxBitmapBytes) return std::nullopt;
  // The bits start where the file header says, when it says somewhere sensible.
  if (bits_offset >= pos && bits_offset <= n) pos = static_cast<size_t>(bits_offset);
  if (pos > n) return std::nullopt;
  // Declared out here because f may be pointed into it below, and it must live until the final
  // insert has copied the bits.
  std::vector<uint8_t> expanded;
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    size_t coded = n - pos;
    // The header's size can shorten the coded data, to leave out bytes after it, but cannot extend
    // it past the file's end.
    if (h.biSizeImage && h.biSizeImage < coded) coded = h.biSizeImage;
    expanded = expand_rle(f + pos, coded, h.biWidth, static_cast<int>(rows), h.biBitCount);
    h.biCompression = BI_RGB;
    // From here the expanded rows stand in for the file's bits. Their length equals need, since
    // both come from row_stride and the same height.
    f = expanded.data();
    pos = 0;
  } else if (n - pos < need) {
    return std::nullopt;
  }
  // The stored size becomes that of the uncompressed rows, whatever the file said.
  h.biSizeImage = static_cast<uint32_t>(need);
  h.biPlanes = 1;
  h.biClrImportant = 0;
  Dib dib;
  dib.bytes.resize(BitmapInfoHeader::kSize);
  h.store(dib.bytes.data());
  dib.bytes.insert(dib.bytes.end(), masks.begin(), masks.end());
  dib.bytes.insert(dib.bytes.end(), table.begin(), table.end());
  dib.bytes.insert(dib.bytes.end(), f + pos, f + pos + need);
  return dib;
}

std::optional<Dib> dib_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // The allowance of 1 MiB above the pixel limit leaves room for headers and tables. The test runs
  // before the buffer is allocated, and a failed tellg, which gives -1, ends here too.
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxBitmapBytes + (1u << 20)) return std::nullopt;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return dib_from_file_bytes(bytes);
}

namespace {
// Builds the 14 bytes that precede a DIB on disk: type, total size at offset 2, start of the bits
// at offset 10, zeros between. An 8-bit picture with a full table has its bits at 14 + 40 + 1024 =
// 1078. The Dib must hold a header.
std::array<uint8_t, kFileHeaderSize> file_header(const Dib& dib) {
  std::array<uint8_t, kFileHeaderSize> fh{};
  put16(fh.data(), kBitmapFileType);
  put32(fh.data() + 2, static_cast<uint32_t>(dib.bytes.size() + kFileHeaderSize));
  put32(fh.data() + 10, static_cast<uint32_t>(kFileHeaderSize + le32(dib.bytes.data()) +
                                              dib_color_table_size(dib.bytes)));
  return fh;
}
}  // namespace

int dib_write_bmp_file(const std::filesystem::path& path, const Dib* dib) {
  if (!dib || dib->bytes.size() < BitmapInfoHeader::kSize) return 0;
  platform::SafeFileWriter out;
  if (!out.open(path)) return 0;
  const auto fh = file_header(*dib);
  // commit is reached only after both parts are written in full; a short write returns 0 without
  // it.
  if (std::fwrite(fh.data(), 1, fh.size(), out.file()) != fh.size() ||
      std::fwrite(dib->bytes.data(), 1, dib->bytes.size(), out.file()) != dib->bytes.size())
    return 0;
  return out.commit() ? 1 : 0;
}

// Writes the bitmap to the archive as a .bmp image or replaces it with one read from there.
// Returns 1 on success. A rejected record returns 0 and leaves the handle as it was.
int bitmap_serialize(BitmapHandle& bitmap, platform::Archive& ar) {
  if (ar.is_storing()) {
    // Nothing is written for a null bitmap, while loading always expects a record, so the caller
    // has to use the returned 0 to keep the two in step.
    if (!bitmap) return 0;
    const auto dib = dib_from_bitmap(bitmap.get(), BI_RGB, 0, nullptr);
    if (!dib) return 0;
    ar.write_bytes(file_header(*dib).data(), kFileHeaderSize);
    ar.write_bytes(dib->bytes);
    return 1;
  }
  // The record is a .bmp file image; its file header is read and not
  // checked, except that its size lets a bad record be stepped over whole.
  uint8_t fh[kFileHeaderSize];
  ar.read_bytes(fh, sizeof fh);
  const uint32_t record_size = le32(fh + 2);
  Dib dib;
  dib.bytes.resize(BitmapInfoHeader::kSize);
  ar.read_bytes(dib.bytes.data(), BitmapInfoHeader::kSize);
  BitmapInfoHeader h = dib.header();
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  const uint64_t need = row_stride(static_cast<uint64_t>(std::max<int32_t>(h.biWidth, 0)), h.biBitCount) * rows;
  const uint32_t colors = dib_num_colors(dib.bytes);
  // The header is judged before its sizes are used for reading. Records written above are
  // uncompressed with a 40-byte header, so anything else is refused, as is an image size smaller
  // than the rows need.
  const bool sound = h.biSize == BitmapInfoHeader::kSize && valid_depth(h.biBitCount) && h.biCompression == BI_RGB &&
                     h.biWidth >= 1 && h.biWidth <= kMaxBitmapSide && h.biHeight != 0 &&
                     rows <= static_cast<uint64_t>(kMaxBitmapSide) && colors <= 256 &&
                     (h.biBitCount > 8 || colors <= (1u << h.biBitCount)) && need <= kMaxBitmapBytes &&
                     (h.biSizeImage == 0 || h.biSizeImage >= need) && h.biSizeImage <= kMaxBitmapBytes;
  if (!sound) {
    constexpr uint32_t consumed = kFileHeaderSize + BitmapInfoHeader::kSize;
    // 54 bytes have been read by now. A record size below that cannot be right, and the
    // subtraction would wrap, so the load is abandoned with an exception.
    if (record_size < consumed)
      throw platform::ArchiveException(platform::ArchiveException::bad_data, "bitmap record cannot be skipped");
    // Stepping over the rest leaves the archive at the next item: a record size of 3054 skips 3000
    // bytes.
    ar.skip(record_size - consumed);
    return 0;
  }
  // The stated size may exceed the rows; the surplus is read too, so that the archive ends up
  // behind the record, and layout_of accepts the extra bytes.
  const uint64_t image = h.biSizeImage ? h.biSizeImage : need;
  const auto rest = ar.read_block(static_cast<uint64_t>(colors) * 4 + image);
  dib.bytes.insert(dib.bytes.end(), rest.begin(), rest.end());
  // The handle is replaced even if the conversion fails; it is then null and the result is 0.
  bitmap = dib_to_bitmap(&dib, nullptr);
  return bitmap ? 1 : 0;
}
