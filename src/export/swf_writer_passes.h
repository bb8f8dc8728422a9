#pragma once
// What the two SWF writers of a project share: the timeline set-up (frame
// rate, first-frame script, control bar), the stop flags and frame events,
// which objects define shared bitmaps and sounds, the event sounds, the
// image cache, the inserted objects, the pointer and the synchronised
// sound, and the safe save with its failure handling. A writer adds only
// its own form of the recorded picture.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/swf_frame_script.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "export/export_cancel.h"
#include "swf/swf_actions.h"
#include "swf/swf_bitmaps.h"
#include "swf/swf_sound.h"
#include "swf/swf_tags.h"

class ProgressSink;

class SwfWriterPasses {
 public:
  SwfWriterPasses(vistrel& movie, ProgressSink* sink);
  virtual ~SwfWriterPasses();
  SwfWriterPasses(const SwfWriterPasses&) = delete;
  SwfWriterPasses& operator=(const SwfWriterPasses&) = delete;

  // Every pass in the order that fixes depths and the order of tags.
  void Build();
  SwfTimeline& timeline() { return timeline_; }

 protected:
  // Placement depths are 16 bits and the long-movie clips sit at 65500.
  static constexpr int32_t kLastDepth = SwfMovie::kClipDepth - 1;

  // The writer's own form of the recorded frames.
  virtual void RecordedFrames() = 0;
  // How a movie too long for one timeline is cut into clips.
  virtual uint8_t LongMovieVariant() const = 0;
  // The first free depth when there is no control bar.
  virtual int32_t FirstDepthWithoutBar() const = 0;

  int32_t TakeDepth() {
    if (depth_ > kLastDepth)
      throw ExportFailed("The movie needs more pictures than an SWF movie can show in one timeline.");
    return depth_++;
  }
  // One progress step.
  void Step();
  // The frame index of a time, or -1 for a time before the start or past
  // the longest movie the timeline takes.
  int32_t FrameOf(uint32_t time_ms) const;
  // The frame from which a recorded frame is shown (the rule of
  // movie/shown_frames.h), or -1 for one that is not shown or lies past the
  // longest movie the timeline takes.
  int32_t ShownFrameOf(const rect_item& record, bool first_in_list) const;
  int TwipX(int p) const { return swf_twips(p, movie_.canvas_rect.left) - 2; }
  int TwipY(int p) const { return swf_twips(p, movie_.canvas_rect.top) - 2; }

  vistrel& movie_;
  ProgressSink* sink_;
  SwfTimeline timeline_;
  double speed_factor_ = 1.0;
  int offset_ = 0;
  int32_t depth_ = 0;

 private:
  void StopFlagsAndEvents();
  void DefinitionOwners();
  void EventSounds();
  void Objects();
  void PointerPass();
  void SynchronisedSounds();
  // The MP3 form of a sound object's file, with its SWF sound fields; false
  // (and a log line naming the sound) when there is none.
  bool SoundMp3(const sound_object& sound, SwfSoundFields* fields, std::vector<uint8_t>* mp3) const;
  // The frame a sound starts in: one before the movie's start plays from
  // its first frame; -1 past the longest movie.
  int32_t SoundStartFrame(const sound_object& sound) const {
    return sound.start_ms < movie_.start_ms ? 0 : FrameOf(sound.start_ms);
  }
  // A timeline plays one sound stream: the synchronised sound that starts
  // first streams, later ones play as event sounds.
  void ChooseStreamedSound();
  bool IsEventSound(const sound_object& sound) const { return &sound != streamed_; }
  SwfBitmapShape* MakePointerShape(track_record& track, int slot, const track_point& point, int pos_x, int pos_y);
  void PointerPosition(const track_record& track, const track_point& point, int* x, int* y) const;

  std::vector<std::unique_ptr<SwfBitmapShape>> pointer_shapes_;
  std::vector<std::unique_ptr<SwfCxformWithAlpha>> transforms_;
  std::vector<std::vector<uint8_t>> pixel_buffers_;
  // Event sounds by file name, and the one sound stream, kept until the
  // file is written: the stream's block tags point into it.
  std::map<std::string, std::unique_ptr<SwfEventSound>> event_sounds_;
  std::unique_ptr<SwfStreamSound> stream_sound_;
  const sound_object* streamed_ = nullptr;
  SwfStopSource stop_source_;
  int32_t progress_ = 0;
};

// Runs one writer over the movie and saves what it built: 1 when the file
// was written; 0 when the movie is null, the output cannot be written (with
// a message), the export failed (with a message) or the sink reported a
// cancel (no message). On 0 nothing is left under the output path that was
// not there before.
int RunSwfWriter(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink,
                 const std::function<std::unique_ptr<SwfWriterPasses>(vistrel&, ProgressSink*)>& make);
