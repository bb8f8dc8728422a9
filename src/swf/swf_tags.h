#pragma once
// Tags, frames, the timeline and the movie file.
//
// An exporter fills a timeline frame by frame; display objects put their
// definitions and placements into frames. Saving flattens the frames into
// one tag list (a ShowFrame closing each), splits a movie of 16000 frames
// or more into sprite clips, and writes the "FWS" file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/swf_stream.h"

class SwfPlaceable;
class SwfActionSource;
class SwfTimeline;

enum SwfTagCode : uint16_t {
  kSwfEnd = 0,
  kSwfShowFrame = 1,
  kSwfPlaceObject = 4,
  kSwfRemoveObject = 5,
  kSwfSetBackgroundColor = 9,
  kSwfDoAction = 12,
  kSwfDefineSound = 14,
  kSwfStartSound = 15,
  kSwfSoundStreamHead = 18,
  kSwfSoundStreamBlock = 19,
  kSwfDefineBitsLossless = 20,
  kSwfDefineBitsJPEG2 = 21,
  kSwfPlaceObject2 = 26,
  kSwfRemoveObject2 = 28,
  kSwfDefineShape3 = 32,
  kSwfDefineButton2 = 34,
  kSwfDefineBitsLossless2 = 36,
  kSwfDefineSprite = 39,
  kSwfFrameLabel = 43,
  kSwfDefineVideoStream = 60,
  kSwfVideoFrame = 61,
  kSwfRawData = 0xFFFF,
};

class SwfTag {
 public:
  virtual ~SwfTag() = default;
  virtual void Write(SwfStream& stream) = 0;
  virtual uint16_t GetTagCode() const = 0;
  virtual bool IsShowFrame() const { return false; }
  // The id the tag defines or refers to; 0 for tags without one.
  virtual uint16_t GetCharacterId() const { return 0; }
};

// Root of every defining tag, and of raw data left in the main timeline.
class SwfCharacterTag : public SwfTag {
 public:
  void Write(SwfStream&) override {}
  uint16_t GetTagCode() const override { return kSwfRawData; }
};

class SwfShowFrame final : public SwfTag {
 public:
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfShowFrame; }
  bool IsShowFrame() const override { return true; }
};

class SwfRemoveObject final : public SwfTag {
 public:
  SwfRemoveObject(uint16_t characterId, uint16_t depth) : character_id_(characterId), depth_(depth) {}
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfRemoveObject; }
  uint16_t GetCharacterId() const override { return character_id_; }
  uint16_t depth() const { return depth_; }

 private:
  uint16_t character_id_, depth_;
};

class SwfRemoveObject2 final : public SwfTag {
 public:
  explicit SwfRemoveObject2(uint16_t depth) : depth_(depth) {}
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfRemoveObject2; }
  uint16_t depth() const { return depth_; }

 private:
  uint16_t depth_;
};

class SwfSetBackgroundColor final : public SwfTag {
 public:
  explicit SwfSetBackgroundColor(const SwfColor& color) : color_(color) { color_.has_alpha = false; }
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfSetBackgroundColor; }

 private:
  SwfColor color_;
};

class SwfPlaceObject2 final : public SwfTag {
 public:
  SwfPlaceObject2(bool hasClipDepth, bool hasRatio, bool hasCharacter, bool move, int32_t depth,
                  uint16_t characterId, std::unique_ptr<SwfMatrix> matrix,
                  std::unique_ptr<SwfCxformWithAlpha> cxform, uint16_t ratio,
                  std::optional<std::string> name, uint16_t clipDepth);
  // The common placement: a character at a depth, optionally transformed.
  static std::unique_ptr<SwfPlaceObject2> Place(int32_t depth, uint16_t characterId,
                                                std::unique_ptr<SwfMatrix> matrix = nullptr,
                                                std::unique_ptr<SwfCxformWithAlpha> cxform = nullptr);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfPlaceObject2; }
  uint16_t GetCharacterId() const override { return character_id_; }
  uint16_t depth() const { return static_cast<uint16_t>(depth_); }
  bool has_character() const { return has_character_; }

 private:
  bool has_clip_depth_, has_ratio_, has_character_, move_;
  int32_t depth_;
  uint16_t character_id_;
  std::unique_ptr<SwfMatrix> matrix_;
  std::unique_ptr<SwfCxformWithAlpha> cxform_;
  uint16_t ratio_;
  std::optional<std::string> name_;
  uint16_t clip_depth_;
};

class SwfFrame {
 public:
  explicit SwfFrame(SwfTimeline* timeline) : timeline_(timeline) {}
  // The object writes its definitions (once) and its placement.
  void AddObject(SwfPlaceable& object);
  void RemoveObject(SwfPlaceable& object);
  void AddTag(std::unique_ptr<SwfTag> tag);
  // colorref is a Windows colour value 0x00BBGGRR.
  void AddBackgroundColor(uint32_t colorref);
  void AddDoAction(SwfActionSource& source);

  SwfTimeline* timeline() const { return timeline_; }
  const std::vector<std::unique_ptr<SwfTag>>& tags() const { return tags_; }
  std::vector<std::unique_ptr<SwfTag>> TakeTags() { return std::move(tags_); }

 private:
  SwfTimeline* timeline_;
  std::vector<std::unique_ptr<SwfTag>> tags_;
};

class SwfTimeline {
 public:
  // Frame indexes above this are refused: no export means a movie that long,
  // and a wrapped time would otherwise allocate billions of frames.
  static constexpr int32_t kMaxFrames = 65535 * 40;

  SwfTimeline() = default;
  SwfTimeline(const SwfTimeline&) = delete;
  SwfTimeline& operator=(const SwfTimeline&) = delete;

  // Frame n (from 0); the frame count becomes at least n + 1.
  SwfFrame& GetFrame(int32_t n);
  void SetLongMovieFlag(uint8_t value) { long_movie = value; }
  // Writes the movie file and empties the timeline; false (with error())
  // when the file could not be written, in which case an existing file at
  // the path is left as it was. With compress the file is written in the
  // CWS form; a movie that cannot be compressed is written as it is, and
  // uncompressed_reason() says why. cancelled is asked while the file is
  // compressed; a cancel writes nothing (false).
  bool SaveToFile(const std::filesystem::path& path, bool compress = false,
                  const std::function<bool()>& cancelled = {});
  // The system's reason when the save failed.
  const std::string& error() const { return error_; }
  // Empty unless a compressed save wrote the movie uncompressed.
  const std::string& uncompressed_reason() const { return uncompressed_reason_; }

  int32_t frame_count() const { return frame_count_; }
  size_t frame_array_size() const { return frames_.size(); }

  int32_t frame_rate = 12;
  int32_t stage_width = 11000;
  int32_t stage_height = 8000;
  uint8_t version = 6;
  uint8_t long_movie = 0;

 private:
  std::vector<std::unique_ptr<SwfFrame>> frames_;
  int32_t frame_count_ = 0;
  std::string error_, uncompressed_reason_;
};

// A clip of frames; its tags belong to the movie.
class SwfDefineSprite final : public SwfCharacterTag {
 public:
  SwfDefineSprite() : id_(NextCharacterId()) {}
  void AddTag(SwfTag* tag);
  // Completes the clip: carried placements first, then the script that
  // plays the parent (or stops, for the last clip) before the last frame.
  void FinishClip(std::vector<SwfTag*>& carried, bool last, class SwfMovie& owner);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineSprite; }
  uint16_t GetCharacterId() const override { return id_; }
  uint16_t frame_count() const { return frame_count_; }
  const std::vector<SwfTag*>& tags() const { return tags_; }

 private:
  uint16_t id_;
  uint16_t frame_count_ = 0;
  std::vector<SwfTag*> tags_;
};

class SwfMovie {
 public:
  static constexpr uint32_t kSplitFrames = 16000;
  static constexpr uint16_t kClipDepth = 65500;

  SwfMovie() = default;
  SwfMovie(const SwfMovie&) = delete;
  SwfMovie& operator=(const SwfMovie&) = delete;

  void AddTag(std::unique_ptr<SwfTag> tag);
  void SetVariant(uint8_t value) { variant_ = value; }
  // false (with error()) when the file could not be written completely;
  // compress as for SwfTimeline::SaveToFile.
  bool SaveToFile(const std::filesystem::path& path, int32_t width, int32_t height, int32_t rate,
                  bool compress = false, const std::function<bool()>& cancelled = {});
  void Write(SwfStream& stream, int32_t width, int32_t height, int32_t rate);

  void SplitBitmapMovie();
  void SplitVideoMovie();
  SwfTag* FindVideoPlacement() const;

  // Takes ownership of a tag made during the split and returns it.
  template <class T>
  T* Own(std::unique_ptr<T> tag) {
    T* raw = tag.get();
    owned_.push_back(std::move(tag));
    return raw;
  }

  uint32_t show_frame_count() const { return show_frames_; }
  const std::vector<SwfTag*>& tags() const { return tags_; }
  const std::string& error() const { return error_; }
  const std::string& uncompressed_reason() const { return uncompressed_reason_; }
  uint8_t version = 5;

 private:
  void Split();

  uint8_t variant_ = 0;
  uint32_t show_frames_ = 0;
  std::vector<SwfTag*> tags_;
  std::vector<std::unique_ptr<SwfTag>> owned_;  // each distinct tag once
  std::vector<std::string> clip_names_;
  std::string error_, uncompressed_reason_;
};
