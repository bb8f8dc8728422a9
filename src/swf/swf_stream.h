#pragma once
// The byte and bit writer every SWF byte passes through, the value records
// the tags share, and the character-id counter.
//
// Bit fields are packed most significant bit first; integers are little
// endian; coordinates are twips (20 to a pixel). Large blocks owned by
// tags (bitmaps, JPEG data, MP3 frames, video blocks) travel as chunks and
// are spliced in only when the finished stream is written to the file.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown where writing on would produce a corrupt file (a field that does
// not fit its width, an exhausted id space). The exporters turn it into a
// failed export with its text.
class SwfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SwfStream {
 public:
  SwfStream();

  // Writes the low n bits (0 to 32) of value, most significant first;
  // negative values give their two's complement truncated to n bits.
  void WriteBits(uint32_t value, unsigned n);
  void WriteSignedBits(int32_t value, unsigned n) { WriteBits(static_cast<uint32_t>(value), n); }
  // Completes a partly written byte with zero bits.
  void Flush();
  void WriteUI8(uint32_t value) { WriteBits(value & 0xFF, 8); }
  void WriteUI16(uint32_t value);
  void WriteUI32(uint32_t value);
  void WriteBytes(const uint8_t* data, size_t size);

  // Records an external block at the current position; the caller keeps
  // the data alive until the stream has been written.
  void AddChunk(const uint8_t* data, uint32_t size);
  // Appends another stream (a tag body) with its chunks; other's chunk
  // list is emptied.
  void Append(SwfStream& other);
  // The record header of a tag, then the body when given. Code 0, length 0
  // and no body write the End tag.
  void WriteTagHeader(uint16_t code, uint32_t length, SwfStream* body);

  // Bytes WriteTo will write: own bytes plus every chunk.
  uint32_t TotalSize() const;
  // Own complete bytes written so far.
  uint32_t Count() const { return static_cast<uint32_t>(buffer_.size()); }
  bool IsAligned() const { return free_bits_ == 8; }
  // Overwrites four own bytes already written (the file length of a header).
  void PatchUI32(uint32_t position, uint32_t value);

  // Writes own bytes and chunks in order; false (errno telling why) when a
  // write failed. The chunk list is emptied.
  bool WriteTo(std::FILE* file);
  // Hands own bytes and chunks in order to put, until it returns false;
  // false then. The chunk list is kept.
  bool ForEachPiece(const std::function<bool(const uint8_t*, size_t)>& put) const;
  // The same bytes in memory (the chunk list is kept).
  std::vector<uint8_t> ToBytes() const;
  const std::vector<uint8_t>& OwnBytes() const { return buffer_; }

 private:
  struct Chunk {
    uint32_t position;
    const uint8_t* data;
    uint32_t size;
  };
  std::vector<uint8_t> buffer_;
  unsigned free_bits_ = 8;
  uint8_t current_ = 0;
  std::vector<Chunk> chunks_;
};

void SwfWriteString(SwfStream& stream, const std::string& text, bool terminate);
// The largest of the absolute values, without overflow for INT32_MIN.
uint32_t SwfMaxAbs(int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0);
// extra plus the number of significant bits of value (0 gives extra).
unsigned SwfBitCount(uint32_t value, unsigned extra);
// Checks a bit width against the largest a UB[width_field] count can say.
unsigned SwfCheckedBits(unsigned bits, unsigned max_bits, const char* what);

// The program-wide character-id counter: the first id of a file is 1. It
// refuses to hand out more than 65535 ids rather than wrap into ids already
// used. SwfMovie::Write resets it after each written file.
uint16_t NextCharacterId();
void ResetCharacterIds();
uint16_t CurrentCharacterId();

// Colour: RGB, or RGBA when has_alpha is set.
struct SwfColor {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool has_alpha = false;

  SwfColor() = default;
  SwfColor(uint8_t r, uint8_t g, uint8_t b) : red(r), green(g), blue(b) {}
  SwfColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : red(r), green(g), blue(b), alpha(a), has_alpha(true) {}
  // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
  explicit SwfColor(uint32_t rgba32)
      : red(rgba32 & 0xFF), green((rgba32 >> 8) & 0xFF), blue((rgba32 >> 16) & 0xFF),
        alpha((rgba32 >> 24) & 0xFF), has_alpha(true) {}
  void Write(SwfStream& stream) const;
};

struct SwfRect {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;

  SwfRect() = default;
  // Kept as given, not reordered.
  SwfRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : xmin(x1), xmax(x2), ymin(y1), ymax(y2) {}
  void Write(SwfStream& stream) const;
};

struct SwfMatrix {
  bool has_scale = false;
  unsigned scale_bits = 1;
  int32_t scale_x = 0, scale_y = 0;  // 16.16
  bool has_rotate = false;
  unsigned rotate_bits = 1;
  int32_t rotate_skew0 = 0, rotate_skew1 = 0;  // 16.16
  unsigned translate_bits = 1;
  int32_t translate_x = 0, translate_y = 0;  // twips
  bool identity = false;

  SwfMatrix() { MakeIdentity(); }
  SwfMatrix(bool hasScale, int32_t scaleX, int32_t scaleY, bool hasRotate, int32_t rotateSkew0,
            int32_t rotateSkew1, int32_t translateX, int32_t translateY);
  static SwfMatrix Translation(int32_t x, int32_t y) { return SwfMatrix(false, 0, 0, false, 0, 0, x, y); }
  void MakeIdentity() { identity = true; }
  void Write(SwfStream& stream) const;
};

struct SwfCxform {
  bool has_multiply = false, has_add = false;
  unsigned bits = 1;
  int32_t add_red = 0, add_green = 0, add_blue = 0;
  int32_t multiply_red = 256, multiply_green = 256, multiply_blue = 256;  // 8.8

  SwfCxform(bool hasMultiply, bool hasAdd, int32_t addRed, int32_t addGreen, int32_t addBlue,
            int32_t multiplyRed, int32_t multiplyGreen, int32_t multiplyBlue);
  void Write(SwfStream& stream) const;
};

struct SwfCxformWithAlpha {
  bool has_multiply = false, has_add = false;
  unsigned bits = 1;
  int32_t add_red = 0, add_green = 0, add_blue = 0, add_alpha = 0;
  int32_t multiply_red = 256, multiply_green = 256, multiply_blue = 256, multiply_alpha = 256;

  SwfCxformWithAlpha() : SwfCxformWithAlpha(false, false, 0, 0, 0, 0, 0, 0, 0, 0) {}
  SwfCxformWithAlpha(bool hasMultiply, bool hasAdd, int32_t addRed, int32_t addGreen, int32_t addBlue,
                     int32_t addAlpha, int32_t multiplyRed, int32_t multiplyGreen, int32_t multiplyBlue,
                     int32_t multiplyAlpha);
  void Write(SwfStream& stream) const;
};
