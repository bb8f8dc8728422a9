#pragma once
// Bitmap definition tags and the rectangles filled with them.
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/swf_shapes.h"

// JPEG data in the DefineBitsJPEG2 form. The data is the caller's and must
// stay alive until the file has been written.
class SwfDefineBitsJPEG2 final : public SwfCharacterTag {
 public:
  SwfDefineBitsJPEG2(const uint8_t* data, uint32_t size) : id_(NextCharacterId()), data_(data), size_(size) {}
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineBitsJPEG2; }
  uint16_t GetCharacterId() const override { return id_; }

 private:
  uint16_t id_;
  const uint8_t* data_;
  uint32_t size_;
};

// zlib-compressed pixels: format 3 (8-bit indices and a colour table),
// 4 (15-bit RGB) or 5 (32-bit words); DefineBitsLossless2 when alpha is set.
class SwfDefineBitsLossless final : public SwfCharacterTag {
 public:
  // Pixels and table are taken as given: rows already in SWF byte order,
  // each padded to a multiple of 4 bytes.
  SwfDefineBitsLossless(uint8_t format, uint16_t width, uint16_t height, uint32_t tableSize,
                        const uint8_t* table, const uint8_t* pixels, bool alpha);
  // From data that is already compressed.
  SwfDefineBitsLossless(uint8_t format, uint16_t width, uint16_t height, uint32_t tableSize, bool alpha,
                        const uint8_t* data, uint32_t size);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return alpha_ ? kSwfDefineBitsLossless2 : kSwfDefineBitsLossless; }
  uint16_t GetCharacterId() const override { return id_; }

  static uint32_t RowBytes(uint8_t format, uint32_t width);
  const std::vector<uint8_t>& compressed() const { return data_; }

 private:
  uint16_t id_;
  uint8_t format_;
  uint16_t width_, height_;
  uint32_t table_size_;
  bool alpha_;
  std::vector<uint8_t> data_;
};

// A rectangle (twips) showing a whole bitmap, clipped, with no outline.
class SwfBitmapRect : public SwfRectangle {
 public:
  SwfBitmapRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t bitmapWidth, int32_t bitmapHeight,
                const uint8_t* jpeg, uint32_t jpegSize);
  SwfBitmapRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t format, int32_t bitmapWidth,
                int32_t bitmapHeight, uint32_t tableSize, bool alpha, const uint8_t* pixels, const uint8_t* table);
  SwfBitmapRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : SwfRectangle(x1, y1, x2, y2) {}

  uint16_t SetJpegFill(int32_t bitmapWidth, int32_t bitmapHeight, const uint8_t* data, uint32_t size);
  uint16_t SetLosslessFill(uint8_t format, int32_t bitmapWidth, int32_t bitmapHeight, uint32_t tableSize,
                           bool alpha, const uint8_t* pixels, const uint8_t* table);
  uint16_t SetCompressedLosslessFill(uint8_t format, int32_t bitmapWidth, int32_t bitmapHeight,
                                     uint32_t tableSize, bool alpha, const uint8_t* data, uint32_t size);

 private:
  uint16_t SetFill(std::unique_ptr<SwfCharacterTag> tag, bool lossless, int32_t w, int32_t h);
};

// The picture object of the SWF export: takes its own id when made and may
// carry a colour transform that every placement writes.
class SwfBitmapShape : public SwfBitmapRect {
 public:
  SwfBitmapShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height,
                 const uint8_t* jpeg, uint32_t jpegSize);
  SwfBitmapShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t format, int32_t width, int32_t height,
                 uint32_t tableSize, bool alpha, const uint8_t* zlibData, uint32_t size);
  // The colour transform is the caller's; it must outlive the shape's use.
  SwfBitmapShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t format, int32_t width, int32_t height,
                 uint32_t tableSize, bool alpha, const uint8_t* pixels, const uint8_t* table,
                 const SwfCxformWithAlpha* cxform);

  void Place(SwfFrame& frame, SwfTimeline* timeline) override;
  void SetBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;

 protected:
  uint16_t ShapeId() const override { return character_id_; }

 private:
  const SwfCxformWithAlpha* cxform_ = nullptr;
};
