#pragma once
// The control bars: ready-made movies "playbar1.swf" to "playbar3.swf" in
// the program folder whose tags are copied, byte for byte, into the first
// frame of an exported movie.
#include <cstdint>
#include <string>
#include <vector>

#include "swf/swf_tags.h"

constexpr int PlayBarKindCount = 3;
// Height in pixels of the kind's bar (25), 0 for no bar.
int PlayBarHeight(int kind);
// First depth free for the exporter's own objects: 64 with a bar, else 0.
int PlayBarFirstDepth(int kind);
// "playbar<kind>.swf", or "" for a kind outside 1 to 3.
std::string PlayBarFileName(int kind);

// Layout of a control-bar file: a 21-byte header, a first tag of 5 bytes
// that is left out, the tags to copy, then ShowFrame and End (4 bytes).
constexpr uint32_t kPlayBarCopyStart = 26;
constexpr uint32_t kPlayBarTrailer = 4;

// Copies the kind's control-bar tags. Making it reserves character ids 1 to
// 256 (when the counter is still at 0), the ids the copied tags may use, and
// reads the tags from the file.
class SwfPlayBarTag final : public SwfCharacterTag {
 public:
  SwfPlayBarTag(int32_t width, int32_t height, int kind);
  // Writes nothing when the file is missing, unreadable or 30 bytes or less.
  void Write(SwfStream& stream) override;
  // The ShowFrame tags among the copied ones: the frames they add to the
  // movie's main timeline.
  int shown_frames() const { return shown_frames_; }

 private:
  int32_t width_, height_;
  int kind_;
  std::vector<uint8_t> tags_;
  int shown_frames_ = 0;
};

// Writes nothing but counts as one shown frame: one stands for each
// ShowFrame of the copied control-bar tags, so that the header's frame count
// is the number of ShowFrame tags in the file.
class SwfRawFrameMarker final : public SwfCharacterTag {
 public:
  bool IsShowFrame() const override { return true; }
};
