/*
 * Writes JPEG and zlib-compressed bitmaps as definition tags and sets them as fills of rectangles.
 * A fill setter checks the size, wraps the data in a tag that takes its character id when
 * constructed, and hands it to SetFill, which stores the tag, its id and the bitmap's size in the
 * rectangle. The JPEG tag only points at the caller's bytes, while the lossless tag holds its own
 * compressed copy. The placeable shape takes a second id for itself, separate from the bitmap's.
 */
#include "swf/swf_bitmaps.h"

#include <zlib.h>

#include <cstring>

void SwfDefineBitsJPEG2::Write(SwfStream& stream) {
  static const uint8_t kTables[] = {0xFF, 0xD9, 0xFF, 0xD8};  // empty encoding tables
  static const uint8_t kEnd[] = {0xFF, 0xD9};
  SwfStream body;
  body.WriteUI16(id_);
  body.WriteBytes(kTables, sizeof kTables);
  body.AddChunk(data_, size_);
  // The JPEG end-of-image marker is added whatever the data ends with.
  body.WriteBytes(kEnd, sizeof kEnd);
  stream.WriteTagHeader(kSwfDefineBitsJPEG2, body.TotalSize(), &body);
}

// The format doubles as an exponent: 3, 4 and 5 give 8, 16 and 32 bits per pixel. Rows are rounded
// up to 4 bytes, so 5 pixels of format 4 take 10 bytes and are stored in 12.
uint32_t SwfDefineBitsLossless::RowBytes(uint8_t format, uint32_t width) {
  const uint32_t bits = 1u << format;
  return ((width * bits / 8) + 3) & ~3u;
}

// Joins the colour table and the pixels into one buffer, table first, and compresses them as a
// single zlib stream. The table is read only for format 3, so the other formats ignore both it and
// its size.
SwfDefineBitsLossless::SwfDefineBitsLossless(uint8_t format, uint16_t width, uint16_t height, uint32_t tableSize,
                                             const uint8_t* table, const uint8_t* pixels, bool alpha)
    : id_(NextCharacterId()), format_(format), width_(width), height_(height), table_size_(tableSize), alpha_(alpha) {
  if (format != 3 && format != 4 && format != 5) throw SwfError("unknown lossless bitmap format");
  if (format == 3 && (tableSize < 1 || tableSize > 256)) throw SwfError("colour table of 1 to 256 entries needed");
  // Entries take 4 bytes with alpha and 3 without: 256 colours need 1024 or 768 bytes.
  const size_t tableBytes = format == 3 ? size_t(tableSize) * (alpha ? 4 : 3) : 0;
  const size_t pixelBytes = size_t(RowBytes(format, width)) * height;
  std::vector<uint8_t> raw(tableBytes + pixelBytes);
  if (tableBytes) std::memcpy(raw.data(), table, tableBytes);
  if (pixelBytes) std::memcpy(raw.data() + tableBytes, pixels, pixelBytes);
  // The buffer starts at zlib's worst-case size; compress2 then replaces outSize with the real
  // length, and the second resize trims to it.
  uLongf outSize = compressBound(static_cast<uLong>(raw.size()));
  data_.resize(outSize);
  if (compress2(data_.data(), &outSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw SwfError("could not compress a bitmap");
  data_.resize(outSize);
}

// Copies the compressed bytes and keeps the other values as given, so format, size, table size and
// alpha must describe exactly what was compressed.
SwfDefineBitsLossless::SwfDefineBitsLossless(uint8_t format, uint16_t width, uint16_t height, uint32_t tableSize,
                                             bool alpha, const uint8_t* data, uint32_t size)
    : id_(NextCharacterId()),
      format_(format),
      width_(width),
      height_(height),
      table_size_(tableSize),
      alpha_(alpha),
      data_(data, data + size) {}

void SwfDefineBitsLossless::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  body.WriteUI8(format_);
  body.WriteUI16(width_);
  body.WriteUI16(height_);
  // The field holds the entry count minus one, so that 256 entries fit into a byte as 255.
  if (format_ == 3) body.WriteUI8(table_size_ - 1);
  body.AddChunk(data_.data(), static_cast<uint32_t>(data_.size()));
  stream.WriteTagHeader(GetTagCode(), body.TotalSize(), &body);
}

SwfBitmapRect::SwfBitmapRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t bitmapWidth,
                             int32_t bitmapHeight, const uint8_t* jpeg, uint32_t jpegSize)
    : SwfRectangle(x1, y1, x2, y2) {
  SetJpegFill(bitmapWidth, bitmapHeight, jpeg, jpegSize);
  line_width = 0;
}

SwfBitmapRect::SwfBitmapRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t format, int32_t bitmapWidth,
                             int32_t bitmapHeight, uint32_t tableSize, bool alpha, const uint8_t* pixels,
                             const uint8_t* table)
    : SwfRectangle(x1, y1, x2, y2) {
  SetLosslessFill(format, bitmapWidth, bitmapHeight, tableSize, alpha, pixels, table);
  line_width = 0;
}

namespace {
// The lossless tag stores width and height as UI16, so a larger value would be cut; zero and
// negative sizes are refused as well.
uint16_t CheckedSize(int32_t v) {
  if (v <= 0 || v > 0xFFFF) throw SwfError("bitmap size out of range");
  return static_cast<uint16_t>(v);
}
}  // namespace

uint16_t SwfBitmapRect::SetFill(std::unique_ptr<SwfCharacterTag> tag, bool lossless, int32_t w, int32_t h) {
  defined_ = false;
  fill_kind = kFillBitmap;
  bitmap_lossless_ = lossless;
  bitmap_width_ = w;
  bitmap_height_ = h;
  // The id has to be read before the move, which leaves tag empty. The caller gets this bitmap id
  // back, not the id of the shape.
  bitmap_id_ = tag->GetCharacterId();
  bitmap_tag_ = std::move(tag);
  return bitmap_id_;
}

uint16_t SwfBitmapRect::SetJpegFill(int32_t bitmapWidth, int32_t bitmapHeight, const uint8_t* data, uint32_t size) {
  // The JPEG tag has no size fields, so the results are dropped; the calls are here to throw
  // before any member changes.
  CheckedSize(bitmapWidth);
  CheckedSize(bitmapHeight);
  jpeg_size_ = size;
  return SetFill(std::make_unique<SwfDefineBitsJPEG2>(data, size), false, bitmapWidth, bitmapHeight);
}

uint16_t SwfBitmapRect::SetLosslessFill(uint8_t format, int32_t bitmapWidth, int32_t bitmapHeight,
                                        uint32_t tableSize, bool alpha, const uint8_t* pixels, const uint8_t* table) {
  // The tag is complete before SetFill runs, so a bad size, an unknown format or a failed
  // compression throws while the previous fill is still in place.
  auto tag = std::make_unique<SwfDefineBitsLossless>(format, CheckedSize(bitmapWidth), CheckedSize(bitmapHeight),
                                                     tableSize, table, pixels, alpha);
  return SetFill(std::move(tag), true, bitmapWidth, bitmapHeight);
}

uint16_t SwfBitmapRect::SetCompressedLosslessFill(uint8_t format, int32_t bitmapWidth, int32_t bitmapHeight,
                                                  uint32_t tableSize, bool alpha, const uint8_t* data,
                                                  uint32_t size) {
  auto tag = std::make_unique<SwfDefineBitsLossless>(format, CheckedSize(bitmapWidth), CheckedSize(bitmapHeight),
                                                     tableSize, alpha, data, size);
  return SetFill(std::move(tag), true, bitmapWidth, bitmapHeight);
}

SwfBitmapShape::SwfBitmapShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height,
                               const uint8_t* jpeg, uint32_t jpegSize)
    : SwfBitmapRect(x1, y1, x2, y2, width, height, jpeg, jpegSize) {
  // The base constructor has already made the bitmap tag, so the shape's id is taken after the
  // bitmap's.
  character_id_ = NextCharacterId();
}

SwfBitmapShape::SwfBitmapShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t format, int32_t width,
                               int32_t height, uint32_t tableSize, bool alpha, const uint8_t* zlibData,
                               uint32_t size)
    : SwfBitmapRect(x1, y1, x2, y2) {
  SetCompressedLosslessFill(format, width, height, tableSize, alpha, zlibData, size);
  // The base constructor used here sets only the corners, so the fill and the missing outline are
  // set in this body.
  line_width = 0;
  character_id_ = NextCharacterId();
}

SwfBitmapShape::SwfBitmapShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t format, int32_t width,
                               int32_t height, uint32_t tableSize, bool alpha, const uint8_t* pixels,
                               const uint8_t* table, const SwfCxformWithAlpha* cxform)
    : SwfBitmapRect(x1, y1, x2, y2, format, width, height, tableSize, alpha, pixels, table), cxform_(cxform) {
  character_id_ = NextCharacterId();
}

void SwfBitmapShape::Place(SwfFrame& frame, SwfTimeline*) {
  // Without a transform the matrix stays null. The colour transform is copied into each placement,
  // but it is read through the caller's pointer every time.
  frame.AddTag(SwfPlaceObject2::Place(depth_, character_id_, HasTransform() ? BuildMatrix() : nullptr,
                                      cxform_ ? std::make_unique<SwfCxformWithAlpha>(*cxform_) : nullptr));
}

void SwfBitmapShape::SetBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  SwfBitmapRect::SetBounds(x1, y1, x2, y2);
}
