/*
 * Packs values into the bytes of an SWF file and serialises the small records that tags are made
 * of. Nearly everything ends in WriteBits, which fills a pending byte and moves it to the buffer
 * once full. External blocks are merely noted with their position, and the functions that walk the
 * stream splice them in. The bit-packed records end with a flush, so what follows starts on a
 * whole byte. A global counter supplies the character ids.
 */
#include "swf/swf_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>

SwfStream::SwfStream() { buffer_.reserve(1024); }

// Each round takes as many of the top remaining bits as the pending byte has room for. With 3 bits
// free, the 10-bit value 677 gives its top three bits (5) to that byte; the other seven (37) open
// a new byte and leave one bit free.
void SwfStream::WriteBits(uint32_t value, unsigned n) {
  if (n > 32) throw SwfError("bit field wider than 32 bits");
  uint64_t v = value;
  while (n > 0) {
    unsigned take = std::min(n, free_bits_);
    uint32_t bits = static_cast<uint32_t>((v >> (n - take)) & ((1u << take) - 1));
    current_ |= static_cast<uint8_t>(bits << (free_bits_ - take));
    free_bits_ -= take;
    n -= take;
    if (free_bits_ == 0) {
      buffer_.push_back(current_);
      current_ = 0;
      free_bits_ = 8;
    }
  }
}

void SwfStream::Flush() {
  // An aligned stream has 8 free bits, so without the test this would add a whole zero byte.
  if (free_bits_ != 8) WriteBits(0, free_bits_);
}

void SwfStream::WriteUI16(uint32_t value) {
  WriteUI8(value);
  WriteUI8(value >> 8);
}

void SwfStream::WriteUI32(uint32_t value) {
  WriteUI16(value);
  WriteUI16(value >> 16);
}

void SwfStream::WriteBytes(const uint8_t* data, size_t size) {
  if (IsAligned()) {
    buffer_.insert(buffer_.end(), data, data + size);
  } else {
    for (size_t i = 0; i < size; ++i) WriteUI8(data[i]);
  }
}

void SwfStream::AddChunk(const uint8_t* data, uint32_t size) {
  // A chunk stands between whole bytes; pending bits would land after it.
  if (!IsAligned()) throw SwfError("chunk added inside a bit field");
  if (size == 0) return;
  chunks_.push_back({Count(), data, size});
}

// Adding each chunk again moves its position to this stream. With 10 bytes here and a chunk at 4
// among the other's 6, the chunk lands at 14 and the count ends at 16. Pending bits of the other
// stream are not copied, so it must be flushed first.
void SwfStream::Append(SwfStream& other) {
  uint32_t from = 0;
  for (const Chunk& c : other.chunks_) {
    WriteBytes(other.buffer_.data() + from, c.position - from);
    AddChunk(c.data, c.size);
    from = c.position;
  }
  WriteBytes(other.buffer_.data() + from, other.Count() - from);
  other.chunks_.clear();
}

// The length has the lower six bits, where 63 announces a 32-bit length, so 62 is the largest
// short one. Code 9 with 3 bytes gives 579, written as hex 43 02. The length must count the body's
// chunks too.
void SwfStream::WriteTagHeader(uint16_t code, uint32_t length, SwfStream* body) {
  if (length <= 62) {
    WriteUI16(static_cast<uint32_t>(code) * 64 + length);
  } else {
    WriteUI16(static_cast<uint32_t>(code) * 64 + 63);
    WriteUI32(length);
  }
  if (body) Append(*body);
}

uint32_t SwfStream::TotalSize() const {
  uint64_t total = Count();
  for (const Chunk& c : chunks_) total += c.size;
  if (total > 0xFFFFFFFFu) throw SwfError("movie larger than 4 GB");
  return static_cast<uint32_t>(total);
}

void SwfStream::PatchUI32(uint32_t position, uint32_t value) {
  if (position + 4 > Count()) throw SwfError("patch outside the stream");
  for (int i = 0; i < 4; ++i) buffer_[position + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool SwfStream::ForEachPiece(const std::function<bool(const uint8_t*, size_t)>& put) const {
  uint32_t from = 0;
  auto piece = [&](const uint8_t* p, size_t n) { return n == 0 || put(p, n); };
  for (const Chunk& c : chunks_) {
    if (!piece(buffer_.data() + from, c.position - from) || !piece(c.data, c.size)) return false;
    from = c.position;
  }
  return piece(buffer_.data() + from, Count() - from);
}

bool SwfStream::WriteTo(std::FILE* file) {
  const bool ok = ForEachPiece([&](const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, file) == n; });
  // Emptied after a failure as well, so a second call would write the own bytes alone.
  chunks_.clear();
  return ok;
}

std::vector<uint8_t> SwfStream::ToBytes() const {
  std::vector<uint8_t> out;
  out.reserve(TotalSize());
  uint32_t from = 0;
  for (const Chunk& c : chunks_) {
    out.insert(out.end(), buffer_.begin() + from, buffer_.begin() + c.position);
    out.insert(out.end(), c.data, c.data + c.size);
    from = c.position;
  }
  out.insert(out.end(), buffer_.begin() + from, buffer_.end());
  return out;
}

void SwfWriteString(SwfStream& stream, const std::string& text, bool terminate) {
  stream.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (terminate) stream.WriteUI8(0);
}

uint32_t SwfMaxAbs(int32_t a, int32_t b, int32_t c, int32_t d) {
  auto mag = [](int32_t v) { return static_cast<uint32_t>(v < 0 ? -static_cast<int64_t>(v) : v); };
  return std::max({mag(a), mag(b), mag(c), mag(d)});
}

// 300 has nine significant bits; with 1 as extra for the sign the result is 10, wide enough for
// -300 too.
unsigned SwfBitCount(uint32_t value, unsigned extra) {
  unsigned n = 0;
  while (value) {
    ++n;
    value >>= 1;
  }
  return extra + n;
}

// A width above the maximum would lose its top bits when written and shift every field after it,
// so it throws instead.
unsigned SwfCheckedBits(unsigned bits, unsigned max_bits, const char* what) {
  if (bits > max_bits) throw SwfError(std::string(what) + ": value too large for its bit field");
  return bits;
}

namespace {
std::atomic<uint32_t> g_character_id{0};
}

uint16_t NextCharacterId() {
  uint32_t id = g_character_id.fetch_add(1) + 1;
  if (id > 0xFFFF) {
    // Putting the counter back to the limit makes later calls fail too and keeps
    // CurrentCharacterId from wrapping to small numbers.
    g_character_id.store(0xFFFF);
    throw SwfError("movie too long for one SWF file: shorten it or split the project");
  }
  return static_cast<uint16_t>(id);
}

void ResetCharacterIds() { g_character_id.store(0); }

uint16_t CurrentCharacterId() { return static_cast<uint16_t>(g_character_id.load()); }

void SwfColor::Write(SwfStream& stream) const {
  stream.WriteUI8(red);
  stream.WriteUI8(green);
  stream.WriteUI8(blue);
  if (has_alpha) stream.WriteUI8(alpha);
}

void SwfRect::Write(SwfStream& stream) const {
  // One width serves all four edges. A stage of 11000 by 8000 twips needs 14 bits and a sign, so
  // 15; with the 5-bit count that makes 65 bits, flushed to 9 bytes.
  unsigned n = SwfCheckedBits(SwfBitCount(SwfMaxAbs(xmin, xmax, ymin, ymax), 1), 31, "RECT");
  stream.WriteBits(n, 5);
  stream.WriteSignedBits(xmin, n);
  stream.WriteSignedBits(xmax, n);
  stream.WriteSignedBits(ymin, n);
  stream.WriteSignedBits(ymax, n);
  stream.Flush();
}

// The widths are fixed here from the values, so changing a value later without its width could cut
// it off. A scale of 1.0 is 65536, which takes 17 bits and a sign.
SwfMatrix::SwfMatrix(bool hasScale, int32_t scaleX, int32_t scaleY, bool hasRotate, int32_t rotateSkew0,
                     int32_t rotateSkew1, int32_t translateX, int32_t translateY)
    : has_scale(hasScale),
      scale_bits(SwfBitCount(SwfMaxAbs(scaleX, scaleY), 1)),
      scale_x(scaleX),
      scale_y(scaleY),
      has_rotate(hasRotate),
      rotate_bits(SwfBitCount(SwfMaxAbs(rotateSkew0, rotateSkew1), 1)),
      rotate_skew0(rotateSkew0),
      rotate_skew1(rotateSkew1),
      translate_bits(SwfBitCount(SwfMaxAbs(translateX, translateY), 1)),
      translate_x(translateX),
      translate_y(translateY),
      identity(false) {}

void SwfMatrix::Write(SwfStream& stream) const {
  // No scale, no rotation and a translation width of 0 take seven zero bits, padded to one byte;
  // the other fields are ignored.
  if (identity) {
    stream.WriteUI8(0);
    return;
  }
  stream.WriteBits(has_scale, 1);
  if (has_scale) {
    stream.WriteBits(SwfCheckedBits(scale_bits, 31, "MATRIX scale"), 5);
    stream.WriteSignedBits(scale_x, scale_bits);
    stream.WriteSignedBits(scale_y, scale_bits);
  }
  stream.WriteBits(has_rotate, 1);
  if (has_rotate) {
    stream.WriteBits(SwfCheckedBits(rotate_bits, 31, "MATRIX rotation"), 5);
    stream.WriteSignedBits(rotate_skew0, rotate_bits);
    stream.WriteSignedBits(rotate_skew1, rotate_bits);
  }
  // Translation has no presence bit and is written even when zero; two zeros have width 1.
  stream.WriteBits(SwfCheckedBits(translate_bits, 31, "MATRIX translation"), 5);
  stream.WriteSignedBits(translate_x, translate_bits);
  stream.WriteSignedBits(translate_y, translate_bits);
  stream.Flush();
}

// One width serves both groups, and a group that is switched off still counts towards it. A
// multiplier of 256 needs 10 bits with its sign.
SwfCxform::SwfCxform(bool hasMultiply, bool hasAdd, int32_t addRed, int32_t addGreen, int32_t addBlue,
                     int32_t multiplyRed, int32_t multiplyGreen, int32_t multiplyBlue)
    : has_multiply(hasMultiply),
      has_add(hasAdd),
      bits(SwfBitCount(std::max(SwfMaxAbs(addRed, addGreen, addBlue),
                                SwfMaxAbs(multiplyRed, multiplyGreen, multiplyBlue)),
                       1)),
      add_red(addRed),
      add_green(addGreen),
      add_blue(addBlue),
      multiply_red(multiplyRed),
      multiply_green(multiplyGreen),
      multiply_blue(multiplyBlue) {}

void SwfCxform::Write(SwfStream& stream) const {
  // The add flag comes first, but the multiply terms are written before the add terms; readers
  // depend on both orders.
  stream.WriteBits(has_add, 1);
  stream.WriteBits(has_multiply, 1);
  stream.WriteBits(SwfCheckedBits(bits, 15, "CXFORM"), 4);
  if (has_multiply) {
    stream.WriteSignedBits(multiply_red, bits);
    stream.WriteSignedBits(multiply_green, bits);
    stream.WriteSignedBits(multiply_blue, bits);
  }
  if (has_add) {
    stream.WriteSignedBits(add_red, bits);
    stream.WriteSignedBits(add_green, bits);
    stream.WriteSignedBits(add_blue, bits);
  }
  stream.Flush();
}

// A large alpha term widens the colour terms as well.
SwfCxformWithAlpha::SwfCxformWithAlpha(bool hasMultiply, bool hasAdd, int32_t addRed, int32_t addGreen,
                                       int32_t addBlue, int32_t addAlpha, int32_t multiplyRed,
                                       int32_t multiplyGreen, int32_t multiplyBlue, int32_t multiplyAlpha)
    : has_multiply(hasMultiply),
      has_add(hasAdd),
      bits(SwfBitCount(std::max(SwfMaxAbs(addRed, addGreen, addBlue, addAlpha),
                                SwfMaxAbs(multiplyRed, multiplyGreen, multiplyBlue, multiplyAlpha)),
                       1)),
      add_red(addRed),
      add_green(addGreen),
      add_blue(addBlue),
      add_alpha(addAlpha),
      multiply_red(multiplyRed),
      multiply_green(multiplyGreen),
      multiply_blue(multiplyBlue),
      multiply_alpha(multiplyAlpha) {}

void SwfCxformWithAlpha::Write(SwfStream& stream) const {
  stream.WriteBits(has_add, 1);
  stream.WriteBits(has_multiply, 1);
  stream.WriteBits(SwfCheckedBits(bits, 15, "CXFORMWITHALPHA"), 4);
  if (has_multiply) {
    stream.WriteSignedBits(multiply_red, bits);
    stream.WriteSignedBits(multiply_green, bits);
    stream.WriteSignedBits(multiply_blue, bits);
    stream.WriteSignedBits(multiply_alpha, bits);
  }
  if (has_add) {
    stream.WriteSignedBits(add_red, bits);
    stream.WriteSignedBits(add_green, bits);
    stream.WriteSignedBits(add_blue, bits);
    stream.WriteSignedBits(add_alpha, bits);
  }
  stream.Flush();
}
