#include "export/swf_writer_passes.h"

#include "export/swf_bitmap_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/translation.h"
#include "export/export_cancel.h"
#include "imaging/bitmap.h"
#include "imaging/cursor_bitmaps.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/event_object.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "movie/shown_frames.h"
#include "platform/message_service.h"
#include "platform/progress_sink.h"
#include "platform/safe_file.h"
#include "swf/mp3_codec.h"
#include "swf/playbar.h"

using platform::MB_ICONWARNING;
using platform::MB_OK;

namespace {

struct PointerSlot {
  SwfBitmapShape* shape = nullptr;
  int base_x = 0, base_y = 0;
};

std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  if (text.size() > 255) text.resize(255);
  return text;
}

// Writes the timeline to the output, compressed when the movie asks for
// it. A failure names the user's file and the system's reason; the result
// is the note for the user when the movie had to be left uncompressed.
std::string SaveMovie(SwfTimeline& timeline, const std::filesystem::path& output, bool compress, ProgressSink* sink) {
  ThrowIfCancelled(sink);
  const auto cancelled = [sink] { return sink && sink->IsCancelled(); };
  if (!timeline.SaveToFile(output, compress, cancelled)) {
    ThrowIfCancelled(sink);
    throw ExportFailed(FormatTranslated("The movie could not be written to \"%s\": %s", output.string().c_str(),
                                        timeline.error().c_str()));
  }
  if (!compress || timeline.uncompressed_reason().empty()) return {};
  return FormatTranslated("The movie \"%s\" was written uncompressed: %s.", output.string().c_str(),
                          timeline.uncompressed_reason().c_str());
}

}  // namespace

SwfWriterPasses::SwfWriterPasses(vistrel& movie, ProgressSink* sink) : movie_(movie), sink_(sink) {}

SwfWriterPasses::~SwfWriterPasses() = default;

void SwfWriterPasses::Step() {
  SinkCall(sink_, [&](ProgressSink& s) { s.SetPos(progress_); });
  ++progress_;
}

int32_t SwfWriterPasses::ShownFrameOf(const rect_item& record, bool first_in_list) const {
  const int64_t index = record_shown_from_frame(record, first_in_list, movie_.start_ms, speed_factor_);
  if (index < 0 || index + offset_ > SwfTimeline::kMaxFrames) return -1;
  return static_cast<int32_t>(index);
}

int32_t SwfWriterPasses::FrameOf(uint32_t time_ms) const {
  if (time_ms < movie_.start_ms) return -1;
  const int64_t index = SwfFrameIndex(time_ms, movie_.start_ms, speed_factor_);
  if (index + offset_ > SwfTimeline::kMaxFrames) return -1;
  return static_cast<int32_t>(index);
}

void SwfWriterPasses::Build() {
  ThrowIfCancelled(sink_);
  const size_t frames = ConstFrameLock(&movie_.frame_lists)->frames.size();
  const size_t points = ConstTrackLock(&movie_.track.record)->points.size();
  const int32_t total = static_cast<int32_t>(2 * frames + movie_.objects.objects().size() + points);
  SinkCall(sink_, [&](ProgressSink& s) { s.SetRange(total); });
  const double speed = movie_.play_speed;
  speed_factor_ = (std::isfinite(speed) && speed > 0) ? 1.0 / speed : 1.0;
  timeline_.frame_rate = 10;
  timeline_.version = 7;
  SwfFrame& first = timeline_.GetFrame(0);
  first.AddBackgroundColor(movie_.canvas_color);
  SwfStageVarsSource stage_vars(&movie_, speed_factor_, 0);
  first.AddDoAction(stage_vars);
  const platform::Rect& canvas = movie_.canvas_rect;
  if (PlaceStagePlayBar(canvas.left, canvas.top, timeline_, &movie_)) {
    timeline_.stage_width = (canvas.right - canvas.left) * 20;
    timeline_.stage_height = (canvas.bottom - canvas.top) * 20;
    depth_ = FirstDepthWithoutBar();
  } else {
    offset_ = 1;
    depth_ = PlayBarFirstDepth(movie_.control_bar_kind);
  }
  RecordedFrames();
  StopFlagsAndEvents();
  ChooseStreamedSound();
  DefinitionOwners();
  EventSounds();
  // Every cached picture builds its bitmap shape(s) for the objects to place.
  const SwfMovieTimes image_times{movie_.start_ms, movie_.play_speed, SwfTimeline::kMaxFrames};
  for (auto& entry : movie_.objects.images()) entry->export_swf(canvas.left, canvas.top, timeline_, image_times);
  Objects();
  PointerPass();
  SynchronisedSounds();
  timeline_.SetLongMovieFlag(LongMovieVariant());
}

void SwfWriterPasses::StopFlagsAndEvents() {
  for (uint32_t time : movie_.stop_flags) {
    const int32_t index = FrameOf(time);
    if (index < 0) continue;  // a flag before the start has no frame
    timeline_.GetFrame(index + offset_).AddDoAction(stop_source_);
  }
  for (auto& event : movie_.events) {
    const int32_t index = FrameOf(event->time_ms);
    if (index < 0) continue;
    SwfFrame& frame = timeline_.GetFrame(index + offset_);
    if (event->kind == EVENT_ACTIONS)
      AddEventActions(*event, frame, movie_.play_speed);
    else if (event->kind == 0)
      frame.AddDoAction(stop_source_);
  }
}

void SwfWriterPasses::DefinitionOwners() {
  // The image object that starts first defines the bitmap of its file; the
  // others only place it.
  std::map<std::string, image_object*> owners;
  auto& objects = movie_.objects.objects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    timeline_object* object = it->get();
    if (auto* image = dynamic_cast<image_object*>(object)) {
      image->first_user = 0;
      // As for sounds below: an image that is not exported defines nothing,
      // and within one frame the one exported first defines the bitmap.
      if (!image->visible) continue;
      auto start_frame = [&](const image_object& o) {
        return uint32_t(o.start_ms < movie_.start_ms ? 0 : FrameOf(o.start_ms));
      };
      const std::string key = image_path_key(image->path);  // the key the cache finds the entry by
      auto found = owners.find(key);
      if (found == owners.end()) {
        image->first_user = 1;
        owners[key] = image;
      } else if (start_frame(*found->second) > start_frame(*image)) {
        found->second->first_user = 0;
        image->first_user = 1;
        found->second = image;
      }
    } else if (auto* group = dynamic_cast<group_object*>(object)) {
      // Its children are shown with its span; their starts compare by frame
      // as above.
      auto frame_of = [this](const timeline_object& o) {
        return int64_t{uint32_t(o.start_ms < movie_.start_ms ? 0 : FrameOf(o.start_ms))};
      };
      group->collect_image_paths(0, owners, frame_of);
    }
  }
  // Likewise the event sound that starts first writes its sound's
  // definition. Only sounds that are exported count, and starts are
  // compared by frame: within one frame the sound exported first (the later
  // one in the list) must define it, or a start would come before the
  // definition it names.
  std::map<std::string, sound_object*> sound_owners;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    auto* sound = dynamic_cast<sound_object*>(it->get());
    if (!sound) continue;
    sound->first_use = 0;
    if (!IsEventSound(*sound) || !sound->visible) continue;
    auto found = sound_owners.find(sound->wav_name);
    if (found == sound_owners.end()) {
      sound->first_use = 1;
      sound_owners[sound->wav_name] = sound;
    } else if (uint32_t(SoundStartFrame(*found->second)) > uint32_t(SoundStartFrame(*sound))) {
      found->second->first_use = 0;
      sound->first_use = 1;
      found->second = sound;
    }
  }
}

bool SwfWriterPasses::SoundMp3(const sound_object& sound, SwfSoundFields* fields, std::vector<uint8_t>* mp3) const {
  // Only a file of the project folder: a name from the project must not
  // lead the encoder to write anywhere else.
  ThrowIfCancelled(sink_);
  const std::string& name = sound.wav_name;
  if (is_plain_file_name(name)) {
    const std::string mp3_name = (name.size() > 4 ? name.substr(0, name.size() - 4) : name) + ".mp3";
    const std::filesystem::path folder(movie_.folder);
    EncodeWavToMp3(*fields, folder / name, folder / mp3_name, movie_.swf_low_sound,
                   [this] { return sink_ && sink_->IsCancelled(); });
    ThrowIfCancelled(sink_);
    if (platform::read_file_bytes(folder / mp3_name, mp3)) return true;
  }
  platform::log_line("Sound left out of the movie: " + name);
  return false;
}

void SwfWriterPasses::ChooseStreamedSound() {
  auto& objects = movie_.objects.objects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const auto* sound = dynamic_cast<const sound_object*>(it->get());
    if (!sound || sound->locked != 1 || !sound->visible) continue;
    if (!streamed_ || sound->start_ms < streamed_->start_ms) {
      if (streamed_) platform::log_line("Synchronised sound played as an event sound: " + streamed_->wav_name);
      streamed_ = sound;
    } else {
      platform::log_line("Synchronised sound played as an event sound: " + sound->wav_name);
    }
  }
}

void SwfWriterPasses::EventSounds() {
  auto& objects = movie_.objects.objects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const auto* found = dynamic_cast<const sound_object*>(it->get());
    if (!found) continue;
    const sound_object& sound = *found;
    if (!IsEventSound(sound) || !sound.visible || event_sounds_.count(sound.wav_name)) continue;
    SwfSoundFields fields;
    std::vector<uint8_t> mp3;
    if (!SoundMp3(sound, &fields, &mp3)) continue;
    event_sounds_[sound.wav_name] = std::make_unique<SwfEventSound>(
        fields.rate_code, fields.is_16bit, fields.stereo, fields.sample_count, static_cast<uint32_t>(mp3.size()),
        mp3.data());
  }
}

void SwfWriterPasses::Objects() {
  SwfMovieTimes times;
  times.start_ms = movie_.start_ms;
  times.play_speed = movie_.play_speed;
  times.frame_limit = SwfTimeline::kMaxFrames;
  const platform::Rect& canvas = movie_.canvas_rect;
  auto& objects = movie_.objects.objects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    ThrowIfCancelled(sink_);
    Step();
    timeline_object* object = it->get();
    if (auto* sound = dynamic_cast<sound_object*>(object)) {
      auto found = event_sounds_.find(sound->wav_name);
      if (!sound->visible || !IsEventSound(*sound) || found == event_sounds_.end()) continue;
      if (SoundStartFrame(*sound) < 0) continue;  // starts after the longest movie
      if (sound->start_ms < movie_.start_ms) sound->start_ms = movie_.start_ms;
      sound->end_ms = movie_.start_ms;
      found->second->speed_factor = speed_factor_;
      if (depth_ > kLastDepth) TakeDepth();
      depth_ += sound->export_swf_sound(canvas.left, canvas.top, timeline_, *found->second, depth_, offset_);
      continue;
    }
    if (!object->visible) continue;  // a group's children are its own to export
    if (object->start_ms < movie_.start_ms) object->start_ms = movie_.start_ms;
    if (object->end_ms < movie_.start_ms) object->end_ms = later_ms(object->start_ms, 100);
    // One that starts after the longest movie would never be shown; placed
    // on that movie's last frame it would only make it that long.
    if (FrameOf(object->start_ms) < 0) continue;
    if (depth_ > kLastDepth) TakeDepth();  // reports that no depth is left
    depth_ += object->export_swf(canvas.left, canvas.top, timeline_, times, depth_, offset_);
    if (depth_ > kLastDepth + 1) TakeDepth();
  }
}

void SwfWriterPasses::PointerPosition(const track_record& track, const track_point& point, int* x, int* y) const {
  const int slot = point.cursor < track.cursor_count ? point.cursor : 0;
  const cursor_entry& entry = track.cursors[slot];
  const bool second = static_cast<bool>(entry.theme_image);
  int hot_x = second ? entry.theme_hot_x : entry.hot_x;
  int hot_y = second ? entry.theme_hot_y : entry.hot_y;
  // The theme's one picture has its own hot spot; the recorded cursors'
  // would make it jump whenever the cursor changes.
  if (movie_.pointer_theme) {
    hot_x = 17;
    hot_y = 6;
  }
  *x = point.x - hot_x - movie_.canvas_rect.left;
  *y = point.y - hot_y - movie_.canvas_rect.top;
}

SwfBitmapShape* SwfWriterPasses::MakePointerShape(track_record& track, int slot, const track_point& point, int pos_x,
                                                  int pos_y) {
  cursor_entry& entry = track.cursors[slot];
  Owned<ImageSurface> image;
  int base_x = pos_x, base_y = pos_y;

  if (movie_.pointer_theme) {
    image.reset(movie_.load_cursor_theme());
    if (!image) return nullptr;

    base_x = point.x - movie_.canvas_rect.left - 17;
    base_y = point.y - movie_.canvas_rect.top - 6;
  } else if (entry.theme_image) {
    image.reset(surface_from_dib32(entry.theme_image.get()));
    if (!image) return nullptr;
  }
  std::unique_ptr<SwfBitmapShape> shape;
  int width = 0, height = 0;
  if (image) {
    uint32_t length = 0;
    Owned<EncodedFrame> encoded(lossless_encode(image.get(), &length, kMethodZlib9));
    if (!encoded || length <= kEncodedFrameOverhead) return nullptr;
    width = image->width;
    height = image->height;
    shape = std::make_unique<SwfBitmapShape>(base_x * 20 - 2, base_y * 20 - 2, (base_x + width) * 20 - 2,
                                             (base_y + height) * 20 - 2, uint8_t(5), width, height,
                                             image->palette_entries, true, encoded->data(),
                                             length - kEncodedFrameOverhead);
  } else {
    if (!entry.image) return nullptr;
    image.reset(cursor_bitmap_to_image8(entry.image.get(), entry.ibeam ? 1 : 0));
    if (!image) return nullptr;
    width = image->width;
    height = image->height;
    // The I-beam's white parts show red, so it stays visible on white.
    auto cxform = entry.ibeam ? std::make_unique<SwfCxformWithAlpha>(true, false, 0, 0, 0, 0, 256, 0, 0, 256)
                              : std::make_unique<SwfCxformWithAlpha>(false, true, 0, 0, 0, 0, 256, 256, 256, 256);
    // The shape defines its bitmap from these bytes when it is first added.
    pixel_buffers_.emplace_back(image->data(), image->data() + image->raw_size());
    const uint8_t* table = pixel_buffers_.back().data();
    shape = std::make_unique<SwfBitmapShape>(base_x * 20 - 2, base_y * 20 - 2, (base_x + width) * 20 - 2,
                                             (base_y + height) * 20 - 2, uint8_t(3), width, height,
                                             image->palette_entries, true, table + image->palette_bytes(), table,
                                             cxform.get());
    transforms_.push_back(std::move(cxform));
  }
  shape->SetDepth(TakeDepth());
  SwfBitmapShape* made = shape.get();
  pointer_shapes_.push_back(std::move(shape));
  return made;
}

void SwfWriterPasses::PointerPass() {
  if (!movie_.track.show_pointer) return;
  TrackLock held(&movie_.track.record);
  track_record& track = *held;
  std::vector<PointerSlot> slots(kMaxCursors);
  SwfBitmapShape* current = nullptr;
  int32_t current_frame = -1;
  int32_t last_index = 0;
  bool first = true;
  const bool smooth = movie_.swf_smooth_track != 0;
  for (auto it = track.points.begin(); it != track.points.end(); ++it) {
    ThrowIfCancelled(sink_);
    Step();
    const track_point& point = *it;
    int32_t index = 0;
    if (!first) {
      index = FrameOf(point.time_ms);
      if (index < 0) continue;
    }
    first = false;
    if (last_index > index && last_index != 0) continue;
    last_index = index;
    if (point.kind == TRACK_HIDDEN) {
      if (current) {
        timeline_.GetFrame(index + offset_).RemoveObject(*current);
        current = nullptr;
      }
      continue;
    }
    int start_x, start_y, end_x = 0, end_y = 0;
    PointerPosition(track, point, &start_x, &start_y);
    int64_t span = 1;
    auto next = std::next(it);
    if (smooth && next != track.points.end()) {
      const int32_t next_index = FrameOf(next->time_ms);
      span = next_index < 0 ? 0 : int64_t(next_index) - index;
      // A pause of more than 9999 frames places nothing for the point; the
      // pointer stays where the move before it ended.
      if (span > 9999 || span < -9999) span = 0;
      PointerPosition(track, *next, &end_x, &end_y);
    }
    const int slot = point.cursor < track.cursor_count ? point.cursor : 0;
    for (int64_t f = index; f < index + span; ++f) {
      SwfFrame& frame = timeline_.GetFrame(static_cast<int32_t>(f + offset_));
      PointerSlot& s = slots[slot];
      int x = start_x, y = start_y;
      if (f != index) {
        x = static_cast<int>(start_x + (int64_t(end_x) - start_x) * (f - index) / span);
        y = static_cast<int>(start_y + (int64_t(end_y) - start_y) * (f - index) / span);
      }
      if (!s.shape) {
        SwfBitmapShape* made = MakePointerShape(track, slot, point, x, y);
        if (!made) {
          // No picture for this pointer: take the old one off rather than
          // leave it standing where the pointer no longer is.
          if (current) frame.RemoveObject(*current);
          current = nullptr;
          continue;
        }
        if (movie_.pointer_theme) {
          const int base_x = point.x - movie_.canvas_rect.left - 17;
          const int base_y = point.y - movie_.canvas_rect.top - 6;
          for (int i = 0; i < track.cursor_count && i < kMaxCursors; ++i) slots[i] = {made, base_x, base_y};
        } else {
          s = {made, x, y};
        }
      } else {
        s.shape->translate_x = (x - s.base_x) * 20 - 2;
        s.shape->translate_y = (y - s.base_y) * 20 - 2;
      }
      if (current) frame.RemoveObject(*current);
      frame.AddObject(*s.shape);
      current = s.shape;
      current_frame = static_cast<int32_t>(f + offset_);
    }
  }
  if (current) timeline_.GetFrame(current_frame).RemoveObject(*current);
}

void SwfWriterPasses::SynchronisedSounds() {
  if (!streamed_) return;
  const sound_object& sound = *streamed_;
  const int32_t start = SoundStartFrame(sound);
  if (start < 0) return;  // starts after the longest movie: nothing to encode
  SwfSoundFields fields;
  std::vector<uint8_t> mp3;
  if (!SoundMp3(sound, &fields, &mp3)) return;
  stream_sound_ = std::make_unique<SwfStreamSound>(fields.rate_code, fields.is_16bit, fields.stereo, 0,
                                                   static_cast<uint32_t>(mp3.size()), mp3.data());
  SwfStreamSound* stream = stream_sound_.get();
  // A sound that starts before the movie loses its beginning, so that the
  // rest stays in step with the picture.
  const uint32_t lead = sound.start_ms < movie_.start_ms ? movie_.start_ms - sound.start_ms : 0;
  // Blocks follow at one frame per 100 ms of sound, whatever the play
  // speed: the sound is not stretched.
  for (size_t b = 0; b < stream->block_count(); ++b) {
    const SwfStreamSound::Block& block = stream->blocks()[b];
    if (block.size == 0 || block.time < lead) continue;
    const int64_t frame = static_cast<int64_t>((block.time - lead) * 0.01 + start + offset_);
    if (frame > SwfTimeline::kMaxFrames) break;
    stream->SetCurrentBlock(b);
    timeline_.GetFrame(static_cast<int32_t>(frame)).AddObject(*stream);
  }
}


int TestOutputFile(const std::filesystem::path& path) {
  // An existing file is opened for writing without emptying it; a new one
  // is created and removed again, so a failed export destroys nothing.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return 1;
  }
  int error = errno;
  if (error == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return 1;
    }
    error = errno;
  }
  // Named as a failed write of the movie names it.
  platform::show_notice(FormatTranslated("The movie could not be written to \"%s\": %s", path.string().c_str(),
                                         ErrorText(error).c_str()),
                        MB_OK);
  return 0;
}

int RunSwfWriter(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink,
                 const std::function<std::unique_ptr<SwfWriterPasses>(vistrel&, ProgressSink*)>& make) {
  if (!movie) return 0;
  if (!TestOutputFile(output)) return 0;
  ResetCharacterIds();
  std::string note;
  const bool written = RunExportJob([&] {
    std::unique_ptr<SwfWriterPasses> writer = make(*movie, sink);
    writer->Build();
    note = SaveMovie(writer->timeline(), output, movie->swf_compress != 0, sink);
    ResetCharacterIds();
    SinkCall(sink, [](ProgressSink& s) { s.Complete(); });
  });
  if (written) {
    if (!note.empty()) platform::show_notice(note, MB_OK | MB_ICONWARNING);
    return 1;
  }
  ResetCharacterIds();
  return 0;
}
