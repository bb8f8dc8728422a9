#pragma once
// The movie record: the recorded area and its time span, the recorded
// frames, the mouse track, the stop flags, the events, the inserted objects
// with their image cache, the canvas, the loading screen, the control bar,
// the play speed, author and description. It is the body of the project
// file (serialize, save, load, read_preview) and the object every
// whole-movie operation works on.
//
// Times are milliseconds on the recording clock, whose zero is the tick
// count at the start of the capture: a recorded movie does not start at 0.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/dib.h"
#include "items/event_object.h"
#include "items/object_store.h"
#include "movie/mouse_track.h"
#include "movie/rect_item.h"
#include "platform/mutex_data_pair.h"
#include "platform/progress_sink.h"
#include "platform/rect.h"

namespace platform {
class Archive;
}
struct ImageSurface;

inline constexpr uint32_t kMovieMagic = 481569;  // 0x75921
inline constexpr uint32_t kMovieVersion = 20;    // what the program writes and keeps

// The recorder's sound capture as a movie holds it. The recorder attaches
// its capture (audio_capture_holder<audio_capture>) when it arms a movie;
// the movie itself never records.
class movie_audio_capture {
 public:
  virtual ~movie_audio_capture() = default;
  virtual int start(int source, uint16_t channels, uint32_t rate, uint16_t bits) = 0;
  virtual void stop() = 0;
  virtual int save(const std::filesystem::path& path) = 0;
  virtual bool pause() = 0;
  virtual bool resume() = 0;
};
template <class Capture>
class audio_capture_holder final : public movie_audio_capture {
 public:
  int start(int source, uint16_t channels, uint32_t rate, uint16_t bits) override {
    return capture.start(source, channels, rate, bits);
  }
  void stop() override { capture.stop(); }
  int save(const std::filesystem::path& path) override { return capture.save(path); }
  bool pause() override { return capture.pause(); }
  bool resume() override { return capture.resume(); }
  Capture capture;
};

// The loading-screen settings (colour words 0xBBGGRRAA).
struct loading_screen {
  uint32_t fill_color = 0xFFFFFFFF;
  uint32_t bar_back_color = 0xC0C0C0FF;
  uint32_t border_color = 0x000000FF;
  uint32_t bar_border_color = 0x000000FF;
  uint32_t bar_fill_color = 0xFF0000FF;
  uint32_t border_width = 1;
  uint32_t alpha = 0;
  uint32_t percent = 100;
  bool operator==(const loading_screen&) const = default;
};

using FrameList = std::list<std::unique_ptr<rect_item>>;

// The recorded frames and the frames captured but not yet encoded: while
// recording, the capture thread adds to the pending list and the encoding
// worker moves its head to the frame list.
struct FrameLists {
  FrameList frames;
  FrameList pending_frames;
};
using FrameLock = platform::MutexDataPair<FrameLists>::Lock;
using ConstFrameLock = platform::MutexDataPair<FrameLists>::ConstLock;

class vistrel {
 public:
  vistrel();
  ~vistrel();
  vistrel(const vistrel&) = delete;
  vistrel& operator=(const vistrel&) = delete;

  uint32_t magic = kMovieMagic;
  uint32_t version = kMovieVersion;
  uint8_t reserved_byte = 0;
  uint32_t flags = 0;  // bit 0: the pointer is drawn with its shadow
  platform::Rect screen_rect;
  platform::Rect capture_rect;
  uint32_t start_ms = 0;
  uint32_t end_ms = 0;
  std::string name;
  std::string folder;     // never ends with a separator once read or written
  std::string extension;  // with its dot; empty means ".mvq"; not stored
  int32_t frame_count = 0;
  platform::MutexDataPair<FrameLists> frame_lists;
  char sound_file[64] = {};  // at most 63 characters, inside `folder`
  mouse_track track;
  std::unique_ptr<movie_audio_capture> audio;  // the recorder attaches it
  object_store objects;
  std::list<uint32_t> stop_flags;
  EventList events;
  uint8_t recording = 0;
  platform::Rect canvas_rect;
  uint32_t canvas_color = 0xFFFFFF;
  uint8_t has_loading_screen = 0;
  loading_screen loading;
  uint8_t control_bar_kind = 2;
  uint32_t control_bar_on_top = 0;
  uint32_t swf_bar_top = 0;
  uint32_t swf_smooth_track = 1;
  int32_t unsaved_recording = 0;
  double play_speed = 1.0;
  uint32_t preload_percent = 10;
  std::string author;
  std::string description;
  uint8_t pointer_theme = 0;
  BitmapHandle pointer_theme_bitmap;  // not stored, not copied
  uint32_t paused_ms = 0;
  uint8_t swf_low_sound = 0;
  uint32_t swf_compress = 0;

  // The defaults of a new movie; returns 1.
  int init();
  // Frees the objects, images, theme picture, frames, pending frames,
  // events and stop flags; keeps the track, strings and settings.
  void remove_all();
  // Holding the frame lists: clears the track, discards pending frames
  // (logging "rect_list_remove_all ERROR[0]") and frees the frames.
  void rect_list_remove_all();
  // A copy that shares nothing; null when memory runs out.
  std::unique_ptr<vistrel> clone() const;
  // The names, rectangles, header values and presentation settings that a
  // clone and both halves of a split share.
  void copy_header_to(vistrel& m) const;
  // The latest time the movie holds: of its start, every frame, track point
  // and stop flag, and every object's start and end, by the rule of
  // latest_held_time (a damaged time far past the rest is left out).
  uint32_t latest_time() const;
  // end_ms := the latest time the movie holds, rounded down to 100 ms.
  bool update_end_time();
  // Replaces the generated click and key sound objects from the track.
  void make_mouse_sounds();

  // Whole-movie operations.
  // Cuts the movie at `time` (strictly inside it): the new movie gets the
  // part before (before) or from `time` on; the part that starts at `time`
  // begins with a full picture of the screen then. Null when refused.
  std::unique_ptr<vistrel> split(uint32_t time, bool before);
  // Appends `other` 200 ms after this movie's end and lays both out on one
  // canvas (alignment 0-8: column = a % 3, row = a / 3). Returns 0.
  int merge(const vistrel& other, int alignment);
  // Scales the recorded pictures, track and objects to width x height.
  // 1 when done; 0 when refused (an empty capture area, a size of 0 or
  // less) or cancelled.
  static int resize(vistrel& movie, int width, int height, bool smooth, ProgressSink* progress);
  // Converts every encoded entry that the SWF writers cannot take as it is
  // to the opaque 32-bit SWF form; 1 when at least one was converted.
  int export_ready(ProgressSink* progress);
  // Shrinks frames by re-deriving their changed rectangles against the
  // screen before them (at most 7 entries a frame). 1 when done, 0 when
  // refused (a frame with more than two entries, no picture) or when a
  // frame failed (that frame is left as it was). Defined with the
  // differencing's users in movie_diff_ops.cpp.
  int compress(ProgressSink* progress);
  // Cuts [start_ms + from, start_ms + to] out of the movie. `at_range` and
  // `after_range` are the frames whose composition shows the screen at the
  // first frame inside the range and at the first one after it (both empty
  // when none). Defined in movie_diff_ops.cpp.
  void delete_time_range(uint32_t from, uint32_t to, const std::vector<const rect_item*>& at_range,
                         const std::vector<const rect_item*>& after_range);

  // Project file.
  int serialize(platform::Archive& ar);
  int save();
  // Reads the project. The pictures of its frames are checked after it
  // returns, on other threads, while the frame lists stay locked: whoever
  // locks them next finds damaged frames emptied, as if checked while read;
  // their messages follow in frame order.
  int load(const std::filesystem::path& path);
  // Returns once the check that load started has ended and its messages
  // were shown (at once when none runs).
  void wait_frames_checked();
  // Reads the first frames without waiting for the whole check: calls
  // `read` with the frame list and how many of its leading frames may be
  // read (at least `count`, or all), as soon as that many passed the check
  // that load started. While the check runs the list is still held by it:
  // `read` may only read those frames and change nothing. When no check runs,
  // `read` runs holding the frame lists and may read every frame.
  void read_first_frames(size_t count, const std::function<void(const FrameList& frames, size_t readable)>& read);
  std::unique_ptr<rect_item> read_preview(platform::Archive& ar);
  void fix_folder_from_archive(const std::filesystem::path& file);
  // The pointer set's picture as a 32-bit SWF-form surface the caller
  // frees, or null (pointer_theme becomes 0 when it cannot be read).
  ImageSurface* load_cursor_theme();
  // Where save() writes.
  std::filesystem::path project_path() const;

  // Recorder access.
  void set_recording_names(const std::string& project_name, const std::string& project_folder);
  void record_input_event(const CursorHandle& cursor, int x, int y, int kind, uint32_t tick);
  std::string sound_file_name() const { return sound_file; }
  void set_sound_file(const std::string& name);

 private:
  void read_header(platform::Archive& ar, bool preview);
  void write_frames(platform::Archive& ar, int* result);
  void start_frame_check();
  // Path of the file being read (fix_folder_from_archive); empty otherwise.
  std::filesystem::path reading_;
  bool defer_frame_check_ = false;  // load reads the frames unchecked
  std::thread frame_check_;
  // The running check's progress: the frame list it holds and how many of
  // its leading frames have passed.
  std::mutex check_lock_;
  std::condition_variable check_wake_;
  const FrameList* checking_ = nullptr;
  size_t checked_ = 0;
};

// Nothing of a movie lies this long after everything before it: a time
// further on comes from a damaged file (0xFFFFFFFF, or hours past the rest)
// and is not part of the movie.
inline constexpr uint32_t kLongestPauseMs = 60 * 60 * 1000;

// The latest of `times` that a movie starting at `start` holds: walking up
// from the start through the times in order, the walk ends at the first one
// more than kLongestPauseMs past the one before it. Times before the start
// are passed over. `start` when none is held.
uint32_t latest_held_time(uint32_t start, std::vector<uint32_t> times);

// The one movie the recorder fills, alive for the whole program.
vistrel& recording_movie();

// A full picture of the screen at `time`: a clone of the first frame with
// one entry over the whole capture area, composed from the frames before
// `time`. Null when the movie has no picture.
std::unique_ptr<rect_item> keyframe_at(const vistrel& movie, uint32_t time);

// Composition of recorded frames on a capture-size working surface.
// A surface of the capture size in the format of the first entry found in
// the frames (null when there is none); the palette comes with it.
ImageSurface* movie_compose_surface(const vistrel& movie);
// Paints a frame's active entries at their place (entry - capture origin);
// an entry that cannot be decoded is left undrawn.
void movie_compose_frame(ImageSurface* surface, const rect_item& frame, const platform::Rect& capture);

// After a merge: joins the first two stream sounds (locked) of the movie
// into one file when their formats agree; the later one's sound then
// follows at its own start time. offset_ms is the first part's length.
void join_merged_sound_tracks(vistrel& movie, uint32_t offset_ms);

// The folder of a file as the movie keeps it (no trailing separator).
std::string movie_folder_of(const std::filesystem::path& file);
