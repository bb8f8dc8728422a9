/*
 * Keeps a recorded movie in memory and moves it to and from its project file. Both directions go
 * through serialize: save gives it an archive on a file that replaces the old one only once
 * complete, and load gives it one to read, then starts a thread that checks the frame pictures.
 * The fields are stored one after another without names, so the writing branch, read_header and
 * the reading branch must keep the same order. The frame lists are shared between threads under
 * their own lock, while check_lock_ guards the progress of the check.
 */
#include "movie/vistrel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "app/crash_handler.h"
#include "app/translation.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "items/sound_object.h"
#include "movie/frame_check.h"
#include "platform/app_folder.h"
#include "platform/archive.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"

namespace {

// String 178.
constexpr const char* kFileErrorsText = "There are some errors in the file. Part of the data might be lost.";

uint32_t round100(uint32_t t) { return t / 100 * 100; }

void write_rect(platform::Archive& ar, const platform::Rect& r) {
  ar.write_i32(r.left);
  ar.write_i32(r.top);
  ar.write_i32(r.right);
  ar.write_i32(r.bottom);
}

platform::Rect read_rect(platform::Archive& ar) {
  platform::Rect r;
  r.left = ar.read_i32();
  r.top = ar.read_i32();
  r.right = ar.read_i32();
  r.bottom = ar.read_i32();
  return platform::within_coordinate_limit(r);
}

std::string theme_file_name(uint8_t theme) { return "images\\cur" + std::to_string(theme) + "_0.tga"; }

std::string system_error_text(int err) {
  std::string text = std::strerror(err);
  if (text.size() > 256) text.resize(256);
  return text;
}

// Frame times strictly increase: a frame not after the one before it moves
// to 100 ms after that one.
void keep_frame_times_increasing(FrameList& frames) {
  bool first = true;
  uint32_t previous = 0;
  for (auto& f : frames) {
    // The comparison uses the time the frame before has already been moved to, so one shift can
    // push on a run of frames: 1000, 900, 1050 becomes 1000, 1100, 1200.
    if (!first && f->time_ms <= previous) f->time_ms = later_ms(previous, 100);
    previous = f->time_ms;
    first = false;
  }
}

}  // namespace

std::string movie_folder_of(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(file, ec);
  if (ec) full = file;
  std::string folder = full.parent_path().string();
  // The length test keeps the root folder "/", which would otherwise become an empty string.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

vistrel& recording_movie() {
  static vistrel movie;
  return movie;
}

vistrel::vistrel() { init(); }

vistrel::~vistrel() {
  // The check thread works on this object and its frame list, so it is joined before anything is
  // freed. A std::thread destroyed while still joinable would also end the program.
  wait_frames_checked();
  remove_all();
}

// Leaves start_ms, end_ms, the name, the folder, the loading-screen colours and the lists alone,
// so a call on a used movie resets settings but does not empty it.
int vistrel::init() {
  play_speed = 1.0;
  control_bar_kind = 2;
  preload_percent = 10;
  canvas_color = 0xFFFFFF;
  swf_smooth_track = 1;
  magic = kMovieMagic;
  version = kMovieVersion;
  reserved_byte = 0;
  flags = 0;
  screen_rect = capture_rect = canvas_rect = {};
  frame_count = 0;
  std::memset(sound_file, 0, sizeof sound_file);
  has_loading_screen = 0;
  control_bar_on_top = 0;
  swf_bar_top = 0;
  unsaved_recording = 0;
  pointer_theme = 0;
  pointer_theme_bitmap.reset();
  paused_ms = 0;
  swf_low_sound = 0;
  author.clear();
  description.clear();
  return 1;
}

void vistrel::remove_all() {
  objects.delete_all();
  pointer_theme_bitmap.reset();
  {
    FrameLock lists(&frame_lists);
    lists->frames.clear();
    lists->pending_frames.clear();
  }
  events.clear();
  stop_flags.clear();
}

void vistrel::rect_list_remove_all() {
  FrameLock lists(&frame_lists);
  track.clear();
  if (!lists->pending_frames.empty()) {
    platform::log_line("rect_list_remove_all ERROR[0]");
    lists->pending_frames.clear();
  }
  lists->frames.clear();
}

std::unique_ptr<vistrel> vistrel::clone() const {
  std::unique_ptr<vistrel> m(new (std::nothrow) vistrel);
  if (!m) return nullptr;
  for (const auto& e : events) m->events.push_back(e->clone());
  m->swf_smooth_track = swf_smooth_track;
  m->play_speed = play_speed;
  m->start_ms = start_ms;
  m->end_ms = end_ms;
  m->preload_percent = preload_percent;
  copy_header_to(*m);
  {
    ConstFrameLock from(&frame_lists);
    FrameLock to(&m->frame_lists);
    for (const auto& f : from->frames) {
      auto copy = f->clone();
      if (copy) to->frames.push_back(std::move(copy));
    }
  }
  m->stop_flags = stop_flags;
  m->track.copy_from(&track);
  m->objects.copy_from(objects);
  return m;
}

void vistrel::copy_header_to(vistrel& m) const {
  m.swf_low_sound = swf_low_sound;
  m.capture_rect = capture_rect;
  m.folder = folder;
  m.name = name;
  m.magic = magic;
  m.version = version;
  m.reserved_byte = reserved_byte;
  m.frame_count = frame_count;
  m.screen_rect = screen_rect;
  m.control_bar_kind = control_bar_kind;
  m.has_loading_screen = has_loading_screen;
  m.loading = loading;
  m.canvas_rect = canvas_rect;
  m.canvas_color = canvas_color;
  m.author = author;
  m.description = description;
  m.pointer_theme = pointer_theme;
  std::memcpy(m.sound_file, sound_file, sizeof sound_file);
}

uint32_t latest_held_time(uint32_t start, std::vector<uint32_t> times) {
  // The walk below relies on this order: it stops at the first long gap, and as t is never below
  // latest the unsigned difference cannot wrap.
  std::sort(times.begin(), times.end());
  uint32_t latest = start;
  for (uint32_t t : times) {
    if (t < start) continue;
    // From start 1000, the times 5000, 6000 and 0xFFFFFFFF give 6000. A gap of exactly 3600000 ms
    // is still accepted.
    if (t - latest > kLongestPauseMs) break;
    latest = t;
  }
  return latest;
}

// Takes the frame lock and the track lock one after the other, never both at once, and then works
// on its own copy of the times. An object lying in a long gap between frames can carry the walk
// across that gap.
uint32_t vistrel::latest_time() const {
  std::vector<uint32_t> times;
  {
    ConstFrameLock lists(&frame_lists);
    for (const auto& f : lists->frames) times.push_back(f->time_ms);
  }
  {
    ConstTrackLock t(&track.record);
    for (const auto& p : t->points) times.push_back(p.time_ms);
  }
  times.insert(times.end(), stop_flags.begin(), stop_flags.end());
  for (const auto& o : objects.objects()) {
    times.push_back(o->start_ms);
    times.push_back(o->end_ms);
  }
  return latest_held_time(start_ms, std::move(times));
}

bool vistrel::update_end_time() {
  end_ms = round100(latest_time());
  return true;
}

// The old generated sounds are removed first, so running this again does not pile up duplicates;
// sounds with generated at 0 stay. Track points of other kinds, or with no sound name set for
// their kind, add nothing.
void vistrel::make_mouse_sounds() {
  auto& list = objects.objects();
  for (auto it = list.begin(); it != list.end();) {
    auto* sound = dynamic_cast<sound_object*>(it->get());
    if (sound && sound->generated)
      it = list.erase(it);
    else
      ++it;
  }
  ConstTrackLock t(&track.record);
  for (const auto& p : t->points) {
    const std::string* wav = p.kind == TRACK_CLICK          ? &track.click_sound
                             : p.kind == TRACK_DOUBLE_CLICK ? &track.double_click_sound
                             : p.kind == TRACK_KEY          ? &track.key_sound
                                                            : nullptr;
    if (!wav || wav->empty()) continue;
    auto* sound = new sound_object(p.time_ms, p.time_ms);
    sound->wav_name = *wav;
    sound->generated = 1;
    objects.append_object(ObjectPtr(sound));
  }
}

std::filesystem::path vistrel::project_path() const {
  return std::filesystem::path(folder) / (name + (extension.empty() ? std::string(".mvq") : extension));
}

void vistrel::fix_folder_from_archive(const std::filesystem::path& file) {
  if (file.empty()) return;
  const std::string actual = movie_folder_of(file);
  // A project moved or copied since it was saved still carries its old folder in the header; the
  // place it was really read from wins.
  if (actual != folder) folder = actual;
}

void vistrel::set_sound_file(const std::string& file_name) {
  std::memset(sound_file, 0, sizeof sound_file);
  std::memcpy(sound_file, file_name.data(), std::min(file_name.size(), sizeof sound_file - 1));
}

void vistrel::set_recording_names(const std::string& project_name, const std::string& project_folder) {
  name = project_name;
  folder = project_folder;
}

void vistrel::record_input_event(const CursorHandle& cursor, int x, int y, int kind, uint32_t tick) {
  track.set_current(cursor, kind);
  // Kind 0 goes only to set_current and adds no point. Time spent paused is taken out of the
  // clock: tick 9000 with paused_ms at 2000 is stored as 7000.
  if (kind) track.add_point(cursor, x, y, kind, tick - paused_ms);
}

ImageSurface* vistrel::load_cursor_theme() {
  if (!pointer_theme) return nullptr;
  const auto path = platform::find_data_file(theme_file_name(pointer_theme));
  uint32_t length = 0;
  EncodedFrame* record = path.empty() ? nullptr : lossless_from_tga_file(path, &length);
  ImageSurface* surface = record ? lossless_decode(record, length) : nullptr;
  surface_free(record);
  if (surface) {
    ImageSurface* converted = surface;
    uint32_t size = 0;
    if (surface_convert_for_swf(&converted, &size, 1, false) && converted != surface) {
      surface_free(surface);
      surface = converted;
    }
  }
  if (!surface) pointer_theme = 0;
  return surface;
}

// Items 1 to 22 after the magic: header, settings and mouse track.
void vistrel::read_header(platform::Archive& ar, bool preview) {
  version = ar.read_u32();
  ar.set_version(version);
  reserved_byte = ar.read_u8();
  flags = ar.read_u32();
  screen_rect = read_rect(ar);
  capture_rect = read_rect(ar);
  start_ms = ar.read_u32();
  end_ms = ar.read_u32();
  // A preview keeps the times, folder and start as stored and does not load the theme picture. It
  // still consumes the same bytes as a full read, so the next value in the archive is the frame
  // count in both cases.
  if (!preview) {
    start_ms = round100(start_ms);
    end_ms = round100(end_ms);
  }
  name = ar.read_string();
  folder = ar.read_string();
  if (version > 15) {
    play_speed = ar.read_f64();
    // A speed every frame computation divides by must be sane.
    if (!std::isfinite(play_speed) || play_speed <= 0.01 || play_speed > 100) {
      platform::log_line("vistrel::serialize: play speed out of range, 1.0 used");
      play_speed = 1.0;
    }
  }
  if (version > 2) {
    author = ar.read_string();
    description = ar.read_string();
    pointer_theme = ar.read_u8();
  }
  if (pointer_theme && !preview) {
    const auto path = platform::find_data_file(theme_file_name(pointer_theme));
    uint32_t length = 0;
    EncodedFrame* record = path.empty() ? nullptr : lossless_from_tga_file(path, &length);
    if (record) pointer_theme_bitmap = BitmapHandle(lossless_to_dib(record, length));
    surface_free(record);
    if (!pointer_theme_bitmap) pointer_theme = 0;
  }
  if (!preview) fix_folder_from_archive(reading_);
  // The name is consumed whole; the field holds 63 characters.
  const uint8_t n = ar.read_u8();
  std::string sound(n, '\0');
  ar.read_bytes(sound.data(), n);
  // The name is cut at its first zero byte and then to 63 characters before it is tested, so the
  // test sees exactly the text that set_sound_file stores.
  if (auto nul = sound.find('\0'); nul != std::string::npos) sound.resize(nul);
  if (sound.size() > 63) {
    platform::log_line("vistrel::serialize: sound file name cut to 63 characters");
    sound.resize(63);
  }
  if (!sound.empty() && !is_plain_file_name(sound)) {
    // Only a file beside the project may be named here.
    platform::log_line("vistrel::serialize: sound file name outside the project folder ignored");
    sound.clear();
  }
  set_sound_file(sound);
  if (version < 5) {
    canvas_rect = capture_rect;
    canvas_color = 0xFFFFFF;
  } else {
    canvas_rect = read_rect(ar);
    canvas_color = ar.read_u32();
    has_loading_screen = ar.read_u8();
    if (has_loading_screen) {
      // The stored order is not that of the fields in loading_screen: bar fill comes before bar
      // border, and percent before alpha. The list in the writing branch of serialize has to match
      // it.
      loading.fill_color = ar.read_u32();
      loading.bar_back_color = ar.read_u32();
      loading.border_color = ar.read_u32();
      loading.bar_fill_color = ar.read_u32();
      loading.bar_border_color = ar.read_u32();
      loading.border_width = ar.read_u32();
      loading.percent = ar.read_u32();
      loading.alpha = ar.read_u32();
    }
    control_bar_kind = ar.read_u8();
    if (version > 18) preload_percent = ar.read_u32();
  }
  track.serialize(ar);
  ConstTrackLock t(&track.record);
  // Has to follow the reading of the track. The first point's time replaces the header's start
  // without rounding, and serialize then gives it to the first frame.
  if (!preview && !t->points.empty()) start_ms = t->points.front().time_ms;
}

void vistrel::write_frames(platform::Archive& ar, int* result) {
  // Held for the whole write, so the count written first matches the frames that follow. A failure
  // partway sets result to 0, on which save abandons the output instead of keeping a file with too
  // few frames.
  FrameLock lists(&frame_lists);
  const FrameList& frames = lists->frames;
  ar.write_u32(static_cast<uint32_t>(frames.size()));
  for (auto& f : frames) {
    if (!f) {
      platform::log_line("vistrel::serialize ERROR[0]");
      *result = 0;
      return;
    }
    if (!f->serialize(ar)) {
      *result = 0;
      return;
    }
  }
  frame_count = static_cast<int32_t>(frames.size());
}

int vistrel::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    ar.set_version(kMovieVersion);
    ar.write_u32(kMovieMagic);
    ar.write_u32(kMovieVersion);
    ar.write_u8(reserved_byte);
    ar.write_u32(flags);
    write_rect(ar, screen_rect);
    write_rect(ar, capture_rect);
    ar.write_u32(round100(start_ms));
    ar.write_u32(round100(end_ms));
    ar.write_string(name);
    ar.write_string(folder);
    ar.write_f64(play_speed);
    ar.write_string(author);
    ar.write_string(description);
    ar.write_u8(pointer_theme);
    const size_t n = strnlen(sound_file, sizeof sound_file - 1);
    ar.write_u8(static_cast<uint8_t>(n));
    ar.write_bytes(sound_file, n);
    write_rect(ar, canvas_rect);
    ar.write_u32(canvas_color);
    ar.write_u8(has_loading_screen);
    if (has_loading_screen) {
      for (uint32_t w : {loading.fill_color, loading.bar_back_color, loading.border_color, loading.bar_fill_color,
                         loading.bar_border_color, loading.border_width, loading.percent, loading.alpha})
        ar.write_u32(w);
    }
    ar.write_u8(control_bar_kind);
    ar.write_u32(preload_percent);
    track.serialize(ar);
    int result = 1;
    write_frames(ar, &result);
    if (!result) return 0;
    objects.serialize(ar);
    ar.write_u32(static_cast<uint32_t>(stop_flags.size()));
    for (uint32_t s : stop_flags) ar.write_u32(round100(s));
    ar.write_u32(static_cast<uint32_t>(events.size()));
    for (auto& e : events) e->serialize(ar);
    return 1;
  }

  magic = ar.read_u32();
  // A wrong magic number stops the read before any other field is touched. An exception from
  // read_header is not caught in this method but goes to the caller, as no frame has been read by
  // then.
  if (magic != kMovieMagic) return 0;
  read_header(ar, false);

  bool frames_read = false;
  // Runs once per read, whether the frames ended normally, were refused or were cut off by an
  // exception. The flag stops a second run when the exception comes later, from the objects, stop
  // flags or events.
  auto after_frames = [&] {
    if (frames_read) return;
    frames_read = true;
    // The first frame took the start time, which may come from the track
    // and lie after the next frames: keep the times increasing.
    FrameLock lists(&frame_lists);
    FrameList& frames = lists->frames;
    keep_frame_times_increasing(frames);
    frame_count = static_cast<int32_t>(frames.size());
    if (start_ms > end_ms) {
      // From the last frame the movie holds: not from a damaged time.
      std::vector<uint32_t> times;
      for (const auto& f : frames) times.push_back(f->time_ms);
      // With start 5000, end 0 and the last frame at 9000, the end becomes 10000.
      end_ms = later_ms(latest_held_time(start_ms, std::move(times)), 1000);
    }
  };
  try {
    enum { kRead, kRefused, kNoMemory } outcome = kRead;
    {
      // This scope has to end before after_frames, which takes the same lock. When a read throws,
      // unwinding releases it before the catch block makes that call.
      FrameLock lists(&frame_lists);
      FrameList& frames = lists->frames;
      frames.clear();
      const uint32_t n = ar.read_u32();
      uint32_t previous = 0;
      for (uint32_t i = 0; i < n; ++i) {
        std::unique_ptr<rect_item> f(new (std::nothrow) rect_item);
        if (!f) {
          platform::log_line("vistrel::serialize ERROR[1]");
          outcome = kNoMemory;
          break;
        }
        if (!f->serialize(ar, !defer_frame_check_)) {
          platform::log_line("vistrel::serialize ERROR[2]");
          outcome = kRefused;
          break;
        }
        if (f->time_ms <= previous) f->time_ms = later_ms(previous, 100);
        previous = f->time_ms;
        // previous keeps the time from the file, so the next frames are compared with that and not
        // with start_ms. With start 1000 and file times 900, 950, 1200 the loop leaves 1000, 950,
        // 1200, and after_frames makes it 1000, 1100, 1200.
        if (i == 0) f->time_ms = start_ms;
        frames.push_back(std::move(f));
      }
    }
    if (outcome == kNoMemory) return 0;
    after_frames();
    if (outcome == kRefused) return 0;
    objects.serialize(ar);
    stop_flags.clear();
    const uint32_t stops = ar.read_u32();
    // The size is worked out in 64 bits, as 0x40000000 stops times 4 would wrap to 0 in 32 bits.
    ar.require(static_cast<uint64_t>(stops) * 4);
    for (uint32_t i = 0; i < stops; ++i) stop_flags.push_back(round100(ar.read_u32()));
    events.clear();
    if (version > 6) {
      const uint32_t m = ar.read_u32();
      for (uint32_t i = 0; i < m; ++i) {
        auto e = std::make_unique<event_object>();
        e->serialize(ar);
        events.push_back(std::move(e));
      }
    }
    make_mouse_sounds();
  } catch (const platform::ArchiveException& e) {
    // A file cut off in or after its frames still opens with what was read: the times are put in
    // order, the click and key sounds are rebuilt, and the result is 1 after the message.
    after_frames();
    make_mouse_sounds();
    version = kMovieVersion;
    platform::log_line(std::string("vistrel::serialize: ") + e.what());
    platform::show_message(TranslateText(kFileErrorsText), platform::MB_OK);
    return 1;
  }
  // Raised only now, because the test for stored events above needs the version of the file.
  version = kMovieVersion;
  return 1;
}

int vistrel::save() {
  const std::filesystem::path path = project_path();
  platform::SafeFileWriter out;
  // Saving also ends a recording on the capture thread, which the program
  // joins when it ends: the messages wait for no one. They name the file,
  // as the system's reason alone does not say which one failed.
  auto report = [&path](const std::string& reason) {
    platform::show_notice(
        FormatTranslated("The project could not be saved as \"%s\": %s", path.string().c_str(), reason.c_str()));
  };
  if (!out.open(path)) {
    report(out.error());
    return 0;
  }
  int result = 0;
  std::string failure;
  try {
    platform::Archive ar = platform::Archive::file_writer(out.file());
    result = serialize(ar);
    ar.flush();
  } catch (const platform::ArchiveException&) {
    failure = system_error_text(errno ? errno : EIO);
    result = 0;
  }
  if (result == 1 && !out.commit()) {
    failure = out.error();
    result = 0;
  }
  if (result != 1) {
    // The previous file stays as it was; a fresh recording stays unsaved.
    out.abandon();
    if (!failure.empty()) report(failure);
    return 0;
  }
  unsaved_recording = 0;
  objects.commit_saved_files();
  return 1;
}

int vistrel::load(const std::filesystem::path& path) {
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    platform::show_message(system_error_text(errno));
    return 0;
  }
  // An earlier check may still be using the frame list, and giving frame_check_ a new thread while
  // it is joinable would end the program.
  wait_frames_checked();
  folder = movie_folder_of(path);
  // reading_ and defer_frame_check_ serve this one serialize call: the first tells read_header the
  // real folder, the second makes the frame loop read without checking. Both are reset below, also
  // after the exceptions caught here.
  reading_ = path;
  defer_frame_check_ = true;
  int result = 0;
  try {
    platform::Archive ar = platform::Archive::file_reader(path);
    result = serialize(ar);
  } catch (const platform::ArchiveException& e) {
    // Cut or damaged before the frames: nothing usable was read.
    platform::log_line(std::string("vistrel::load: ") + e.what());
    platform::show_message(TranslateText(kFileErrorsText), platform::MB_OK);
    result = 0;
  } catch (const std::bad_alloc&) {
    platform::show_message(TranslateText(kFileErrorsText), platform::MB_OK);
    result = 0;
  }
  defer_frame_check_ = false;
  // whatever was read is checked, as each frame was while read
  start_frame_check();
  reading_.clear();
  // Set again because the header may have overwritten the folder with its stored string. The name
  // and extension likewise follow the opened file, not the name kept inside it.
  folder = movie_folder_of(path);
  name = path.stem().string();
  extension = path.extension().string();
  return result;
}

void vistrel::start_frame_check() {
  // The check holds the frame lists from before load returns until the
  // damaged frames are emptied; the messages are shown after letting go, so
  // a user-interface thread waiting for the lists can show them.
  struct handshake {
    std::mutex m;
    std::condition_variable cv;
    bool locked = false;
  };
  // Shared rather than a plain local, as the thread may still be inside notify_all when this
  // method has its answer and returns.
  auto h = std::make_shared<handshake>();
  auto locked = [h] {
    {
      std::lock_guard<std::mutex> g(h->m);
      h->locked = true;
    }
    h->cv.notify_all();
  };
  try {
    frame_check_ = std::thread([this, locked] {
      InstallThreadCrashHandler();
      std::vector<rect_item::message> messages;
      {
        FrameLock lists(&frame_lists);
        {
          // The lock order is frame_lists first, then check_lock_. For that reason
          // read_first_frames lets go of check_lock_ before it locks the lists; holding both the
          // other way round could deadlock.
          std::lock_guard<std::mutex> g(check_lock_);
          checking_ = &lists->frames;
          checked_ = 0;
        }
        locked();
        std::vector<rect_item*> frames;
        frames.reserve(lists->frames.size());
        for (auto& f : lists->frames) frames.push_back(f.get());
        // the frames that passed can be read at once (the first picture)
        check_frames(frames, &messages, [this](size_t passed) {
          {
            std::lock_guard<std::mutex> g(check_lock_);
            checked_ = passed;
          }
          check_wake_.notify_all();
        });
        // no reader of the passed frames is left before the lists go
        {
          // A reader keeps check_lock_ for the whole of its read call, so taking it here waits for
          // that call to end.
          std::lock_guard<std::mutex> g(check_lock_);
          checking_ = nullptr;
        }
        check_wake_.notify_all();
      }
      // Handed over without waiting: the thread that closes or reopens the
      // movie joins this one and may be the one that shows boxes.
      for (const auto& m : messages) platform::show_notice(m.text, m.flags);
    });
  } catch (const std::system_error&) {
    // no thread to spare: checked here
    FrameLock lists(&frame_lists);
    for (auto& f : lists->frames) f->check_bug();
    return;
  }
  std::unique_lock<std::mutex> g(h->m);
  // The condition also covers a thread that got the lists before this wait began. Without the
  // wait, a caller of load could lock the lists ahead of the check and see unchecked frames.
  h->cv.wait(g, [&] { return h->locked; });
}

void vistrel::wait_frames_checked() {
  // Not joinable when no check was started or an earlier call has joined it, so a repeated call
  // returns at once.
  if (frame_check_.joinable()) frame_check_.join();
}

void vistrel::read_first_frames(size_t count,
                                const std::function<void(const FrameList& frames, size_t readable)>& read) {
  {
    std::unique_lock<std::mutex> g(check_lock_);
    // Asking for 5 frames of a movie with 3 waits for 3, not for a fifth that never comes. The
    // wait also ends when the check is over, as checking_ is null then.
    check_wake_.wait(g, [&] { return !checking_ || checked_ >= std::min(count, checking_->size()); });
    if (checking_) {
      // The check holds the lists until it lets go of check_lock_, and no
      // longer touches the frames that passed.
      read(*checking_, checked_);
      return;
    }
  }
  ConstFrameLock lists(&frame_lists);
  read(lists->frames, lists->frames.size());
}

// The header values land in this movie's own fields, while the frame goes to the caller and not
// into the frame list. A storing archive, a wrong magic number, a file without frames and a cut
// file all give null, with no message box shown here.
std::unique_ptr<rect_item> vistrel::read_preview(platform::Archive& ar) {
  if (ar.is_storing()) return nullptr;
  try {
    // Only a project is read as one.
    magic = ar.read_u32();
    if (magic != kMovieMagic) return nullptr;
    read_header(ar, true);
    if (ar.read_u32() == 0) return nullptr;
    auto f = std::make_unique<rect_item>();
    if (!f->serialize(ar)) {
      platform::log_line("vistrel::serialize ERROR[2]");
      return nullptr;
    }
    return f;
  } catch (const platform::ArchiveException&) {
    return nullptr;
  }
}
