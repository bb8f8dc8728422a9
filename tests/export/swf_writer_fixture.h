#pragma once
// Projects built from known pictures for the export tests, the picture a
// project shows at a time, and the picture an exported movie shows at a
// frame (composed from the bitmap blocks swf-parser reads).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <string>

#include "movie/vistrel.h"
#include "platform/progress_sink.h"

namespace exporttest {

// Pixels as 0x00RRGGBB, row by row from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  Picture() = default;
  Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

// A movie of width x height pixels starting at start_ms, without control
// bar or pointer, white canvas.
std::unique_ptr<vistrel> MakeMovie(int width, int height, uint32_t start_ms);

// Noise (stays lossless) or one flat colour (becomes JPEG).
Picture Noise(int width, int height, std::mt19937& rng);
Picture Flat(int width, int height, uint32_t colour);

// Appends a recorded frame whose rectangles show the pictures, encoded the
// way the recorder encodes them (32-bit, LZO).
struct Block {
  platform::Rect rect;
  Picture picture;
};
void AddFrame(vistrel& movie, uint32_t time_ms, const std::vector<Block>& blocks);

// The project's own picture at a time, as the view shows it: the canvas
// colour under every active recorded frame the movie shows then (the rule
// of movie/shown_frames.h), decoded from the project. A movie frame of
// 100 ms shows the picture of its last moment.
Picture ProjectPictureAt(const vistrel& movie, uint32_t time_ms);

// The page as the editor shows it at a time (movie time, start included):
// the project's picture then, with every drawn object shown then over it
// (the first of the list on top), each drawn by its own draw(). RGB32.
// Objects cache their paths while drawing, hence the movie is not const.
QImage EditorPictureAt(vistrel& movie, uint32_t time_ms);
QImage ToImage(const Picture& picture);

// Compares two pictures at chosen points, each colour channel within the
// tolerance; empty when they agree, else one line per point that differs.
std::string PixelDifferences(const QImage& shown, const QImage& expected, const std::vector<QPoint>& points,
                             int tolerance);
// Keeps a picture as an artefact under a stable name (see keep_artefact).
void KeepPicture(const QImage& picture, const std::string& stable_name);

// The pictures shown by frames 0..n-1 of a parsed movie, composed from its
// lossless bitmap blocks (JPEG blocks are drawn as the given marker).
std::vector<Picture> MoviePictures(const QJsonObject& movie, int width, int height);

// The w x h part of a picture whose top-left corner is (left, top).
Picture Crop(const Picture& p, int left, int top, int w, int h);

// A tag with the index of the shown frame it belongs to.
struct FrameTag {
  int frame;
  QJsonObject tag;
};
std::vector<FrameTag> TagsWithFrames(const QJsonObject& movie);
// The bytes of a blob swf-parser gives as {"hex": ...}.
std::vector<uint8_t> HexBytes(const QJsonValue& blob);

// A sink that reports a cancel once the position moved `steps` times.
class CancelAfter final : public NullProgressSink {
 public:
  explicit CancelAfter(int steps) : left_(steps) {}
  void SetPos(int32_t) override { --left_; }
  bool IsCancelled() const override { return left_ <= 0; }

 private:
  int left_;
};

// The tags of a parsed movie, one list per shown frame.
std::vector<std::vector<QJsonObject>> TagsByFrame(const QJsonObject& movie);

}  // namespace exporttest
