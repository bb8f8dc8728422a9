#include "recorder/capture_engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/rect_item.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/clock.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "platform/x11/screen_grabber.h"
#include "recorder/audio_capture.h"
#include "recorder/encoding_worker.h"
#include "recorder/hook_binding.h"

namespace fs = std::filesystem;

namespace {

// A grab that fails is tried again a bounded number of times; after that the
// grab is skipped (no frame) rather than spinning for ever.
constexpr int kGrabTries = 20;

std::atomic<bool> g_source_lost{false};
bool g_grab_ok = false;       // the last step one produced a picture
bool g_first_frame_logged = false;  // the recording's first picture was logged
bool g_have_previous = false;  // a grab was compared: the next one has one to compare with
// Where the screen was drawn on, from the server: taken right after each
// grab. Unless taken with the grab in one exchange (exact), a change between
// two grabs was drawn either before the earlier grab's taking or after it,
// so the two grabs are compared over both lists.
bool g_watching = false;
bool g_drawn_known = false;      // both lists are complete for the last two grabs
bool g_last_step_known = false;  // the last grab worked and its list was taken
// With `g_drawn_exact` the last list alone holds what was drawn between the
// two grabs (taken with the grab in one exchange).
bool g_drawn_exact = false;
std::vector<platform::Rect> g_drawn_before, g_drawn_now, g_step_drawn, g_compare_areas;
std::vector<uint8_t> g_drawn_tiles;
bool g_sound_started = false;  // the sound device really records
// Held from the start of an opening to the end of the close: one capture
// at a time, so a test capture can never free a recording's buffers.
std::atomic<bool> g_capture_claimed{false};

// Pause between grab steps: set and cleared by the thread that pauses and
// resumes, waited for by the capture thread.
struct PauseGate {
  bool paused = false;
  uint32_t began = 0;
};
using PauseLock = platform::MutexDataPair<PauseGate>::Lock;
platform::MutexDataPair<PauseGate> g_pause;
std::condition_variable g_pause_wake;

vistrel& movie() { return capture_movie(); }

// The movie's paused total changes on the thread that resumes, holding the
// pause gate; it is read holding the gate so a grab step never races with a
// resume.
uint32_t clock_now() {
  uint32_t paused;
  {
    PauseLock gate(&g_pause);
    paused = movie().paused_ms;
  }
  return recording_clock(paused);
}

// Takes every scale-th pixel of every scale-th row (a software stand-in for
// the stretching blit onto the reduced surface).
void reduce(const platform::GrabSurface& from, frame_buffer& to, int scale) {
  const int bytes = from.bits / 8;
  for (int y = 0; y < to.height; ++y) {
    const uint8_t* src = from.pixels + static_cast<size_t>(y) * scale * from.pitch;
    uint8_t* dst = to.row(y);
    if (bytes == 4) {
      for (int x = 0; x < to.width; ++x) std::memcpy(dst + 4 * x, src + static_cast<size_t>(4) * scale * x, 4);
    } else {
      for (int x = 0; x < to.width; ++x)
        std::memcpy(dst + bytes * x, src + static_cast<size_t>(bytes) * scale * x, bytes);
    }
  }
}

void free_capture_buffers() {
  auto& st = capture_state;
  st.grab_bitmap.reset();
  st.back[0].reset();
  st.back[1].reset();
  for (auto& d : st.dib) d = {};
  for (auto& r : st.reduced) r = {};
  st.diff.row_flags.clear();
  st.diff.row_flags.shrink_to_fit();
  st.diff.column_flags.clear();
  st.diff.column_flags.shrink_to_fit();
  st.diff.row_first = {};
  st.diff.row_last = {};
  st.grabber.reset();
  free_captured_pixels();
}

// The sound file: the project name + ".wav", else + 1, 2, ... + ".wav", the
// first that does not exist in the folder; never longer than the 63
// characters the movie can hold (the name part is shortened on a character
// boundary).
std::string choose_sound_file(const std::string& name, const fs::path& folder) {
  constexpr size_t kMax = 63;
  for (unsigned n = 0; n < 100000; ++n) {
    const std::string suffix = (n == 0 ? std::string() : std::to_string(n)) + ".wav";
    std::string stem = name;
    if (stem.size() + suffix.size() > kMax) {
      stem.resize(kMax - suffix.size());
      // drop a character whose bytes were cut
      size_t lead = stem.size();
      while (lead > 0 && (static_cast<unsigned char>(stem[lead - 1]) & 0xC0) == 0x80) --lead;
      if (lead > 0) {
        const unsigned char c = static_cast<unsigned char>(stem[lead - 1]);
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (stem.size() - (lead - 1) < need) stem.resize(lead - 1);
      }
    }
    if (stem.empty()) stem = "sound";
    const std::string file = stem + suffix;
    std::error_code ec;
    if (!fs::exists(folder / file, ec)) return file;
  }
  return {};
}

void set_sound_file(const std::string& file) { movie().set_sound_file(file); }

// Undoes a start that got as far as starting the worker.
void abandon_start(bool hooks_bound) {
  if (g_sound_started) {
    if (movie().audio) movie().audio->stop();
    g_sound_started = false;
  }
  if (hooks_bound) UnloadHookLibrary();
  stop_encode_worker();
  free_capture_buffers();
  movie().recording = 0;
}

int open_capture(bool gdi, platform::WindowHandle window, const platform::Rect* area, int scale) {
  auto& st = capture_state;
  auto& m = movie();
  // a start never leaves anything of an earlier failed one behind
  stop_encode_worker();
  free_capture_buffers();
  g_source_lost = false;
  g_grab_ok = false;
  g_have_previous = false;
  g_watching = false;
  g_drawn_known = false;
  g_last_step_known = false;
  g_drawn_exact = false;
  g_sound_started = false;

  // 1
  st.worker_stop = 0;
  capture_tuning.split_gap = 64;
  st.scale = gdi ? 0 : scale;

  // 2: screen geometry
  platform::ScreenGrabber::OpenError why;
  st.grabber = platform::ScreenGrabber::open(
      gdi ? platform::ScreenGrabber::Kind::plain : platform::ScreenGrabber::Kind::shared_memory, &why);
  if (!st.grabber) {
    if (why == platform::ScreenGrabber::OpenError::unsupported_visual) return gdi ? kGdiNoBuffer : kDxNoSurfaceDesc;
    return gdi ? kGdiNoScreen : kDxNoDisplay;
  }
  const auto geo = st.grabber->geometry();
  st.screen_width = geo.width;
  st.screen_height = geo.height;
  st.screen_bits = geo.bits;

  // 3: the server says where it draws, so unchanged parts are not compared
  g_watching = st.grabber->watch_changes();

  // 4: colour masks of the recorded pixels
  if (gdi) {
    set_surface_color_masks(0xFF0000, 0xFF00, 0xFF, geo.bits);
  } else {
    set_surface_color_masks(geo.red_mask, geo.green_mask, geo.blue_mask, geo.bits);
  }

  // 5: the area clamped to the screen
  platform::Rect r = area ? *area : platform::Rect{0, 0, geo.width, geo.height};
  r.left = std::clamp(r.left, 0, geo.width);
  r.right = std::clamp(r.right, 0, geo.width);
  r.top = std::clamp(r.top, 0, geo.height);
  r.bottom = std::clamp(r.bottom, 0, geo.height);
  st.capture_rect = r;
  st.capture_width = r.width();
  st.capture_height = r.height();

  // 6, 7: buffers; the first grab has nothing to compare with and counts
  // as changed everywhere, so they are not filled
  if (gdi) {
    st.grab_bitmap = st.capture_width > 0 && st.capture_height > 0
                         ? st.grabber->create_surface(st.capture_width, st.capture_height)
                         : nullptr;
    if (!st.grab_bitmap) {
      free_capture_buffers();
      return kGdiNoBuffer;
    }
    st.dib[0].allocate(st.capture_width, st.capture_height, geo.bits);
    st.dib[1].allocate(st.capture_width, st.capture_height, geo.bits);
  } else {
    // "offscreen_vmem" names a video-memory staging copy; X has none, the key is read and kept
    (void)platform::app_profile().get_int("config", "offscreen_vmem", 1);
    st.back[0] = st.capture_width > 0 && st.capture_height > 0
                     ? st.grabber->create_surface(st.capture_width, st.capture_height)
                     : nullptr;
    if (!st.back[0]) {
      free_capture_buffers();
      return kDxNoBuffer;
    }
    st.back[1] = st.grabber->create_surface(st.capture_width, st.capture_height);
    if (!st.back[1]) {
      free_capture_buffers();
      return kDxNoSecondBuffer;
    }
  }

  // 8, 9: the movie emptied and given the capture's header
  m.rect_list_remove_all();
  m.capture_rect = r;
  m.canvas_rect = m.capture_rect;
  m.flags = 0;
  m.screen_rect = {0, 0, geo.width, geo.height};

  // 10
  st.diff.row_flags.assign(st.capture_height, 0);
  st.diff.column_flags.assign(st.capture_width, 0);

  // 11
  st.last_grab_ms = st.now_ms = platform::GetTickCount();
  st.first_grab_ms = 0;
  g_first_frame_logged = false;
  st.use_gdi = gdi ? 1 : 0;

  // 12
  if (!start_encode_worker()) {
    free_capture_buffers();
    return gdi ? kGdiNoWorker : kDxNoWorker;
  }

  // 13
  m.track.reset();

  // 14: a missing hook library costs the clicks and keys, not the capture
  const bool hooked = LoadHookLibrary(static_cast<unsigned long>(window)) == 6;
  if (!hooked) platform::show_message(hook_library_error_text());

  // 15: reduced copies are compared only for large areas
  if (!gdi && (st.scale == 2 || st.scale == 4)) {
    if (static_cast<int64_t>(st.capture_width) * st.capture_height >
        static_cast<int64_t>(geo.width) * geo.height / 8) {
      st.reduced_rect = {0, 0, st.capture_width / st.scale, st.capture_height / st.scale};
      for (auto& red : st.reduced) red.allocate(st.reduced_rect.right, st.reduced_rect.bottom, geo.bits);
      if (st.reduced_rect.right <= 0 || st.reduced_rect.bottom <= 0) {
        abandon_start(hooked);
        return kDxNoReducedSurface;
      }
    } else {
      st.scale = 0;
    }
  }

  // 16
  m.paused_ms = 0;
  m.start_ms = platform::GetTickCount();

  // 17: sound (through the capture the recorder attached to the movie); a
  // device that does not start leaves the movie without sound
  set_sound_file({});
  if (st.record_sound) {
    if (!m.audio) m.audio = std::make_unique<audio_capture_holder<audio_capture>>();
    const std::string file = choose_sound_file(m.name, fs::path(m.folder));
    if (!file.empty() && m.audio &&
        m.audio->start(recording_format.source, static_cast<uint16_t>(recording_format.channels),
                      static_cast<uint32_t>(recording_format.sample_rate),
                      static_cast<uint16_t>(recording_format.bits)) == 1) {
      set_sound_file(file);
      g_sound_started = true;
    } else {
      platform::log_line("The sound device could not be started; recording without sound");
    }
  }

  // 18
  m.recording = 1;
  return kCaptureStarted;
}

int start_capture(bool gdi, platform::WindowHandle window, const platform::Rect* area, int scale) {
  bool expected = false;
  if (!g_capture_claimed.compare_exchange_strong(expected, true)) return kCaptureBusy;
  const int result = open_capture(gdi, window, area, scale);
  if (result != kCaptureStarted) g_capture_claimed = false;
  return result;
}

void report_grab_error(const char* context) {
  const auto& g = capture_state.grabber;
  platform::log_line(std::string(context) + " :" + (g ? g->last_error() : std::string()));
}

// Saves the recording; when its folder cannot take it, a copy goes to the
// recovery folder and the user is told where. True when a file was written.
bool save_recording() {
  auto& m = movie();
  if (m.save()) return true;
  std::time_t now = std::time(nullptr);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const fs::path folder = platform::user_data_folder() / "recovered";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string old_folder = m.folder;
  const std::string old_name = m.name;
  m.folder = folder.string();
  m.name = old_name + "-" + stamp;
  // the sound file goes with the project when it could not be written where it was
  bool saved = m.save();
  if (saved) {
    platform::show_notice("The recording could not be saved in \"" + old_folder + "\".\nIt was saved as \"" +
                               (folder / (m.name + ".mvq")).string() + "\".",
                           platform::MB_OK | platform::MB_ICONWARNING);
  }
  return saved;
}

// Runs one step of the close. A step that throws is logged and the others
// still run: the project is saved only once the worker has stopped, and
// nothing recorded may be lost because one step failed.
template <class Step>
bool close_step(const char* what, Step&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    platform::log_line(std::string("Closing the capture: ") + what + " failed (" + e.what() + ")");
  } catch (...) {
    platform::log_line(std::string("Closing the capture: ") + what + " failed");
  }
  return false;
}

// A fault the whole-program checks ask for through the environment, so a
// close that fails part way can be tried on a real recording.
bool test_fault(const char* name) {
  const char* fault = std::getenv("ORVANTO_TEST_FAULT");
  return fault && std::strcmp(fault, name) == 0;
}

int close_capture() {
  auto& st = capture_state;
  auto& m = movie();
  bool whole = true;
  // 1, 2
  m.recording = 0;
  m.end_ms = clock_now();
  // 3: the sound, written next to the project
  whole &= close_step("the sound", [&] {
    if (!st.discard && test_fault("capture-close")) throw std::runtime_error("test fault");
    if (!g_sound_started) return;
    g_sound_started = false;
    m.audio->stop();
    if (st.discard) return;
    const fs::path path = fs::path(m.folder) / m.sound_file;
    if (m.audio->save(path) == 1) return;
    const fs::path spare = platform::user_data_folder() / "recovered" / m.sound_file;
    std::error_code ec;
    fs::create_directories(spare.parent_path(), ec);
    if (m.audio->save(spare) == 1) {
      platform::show_notice("The sound of the recording could not be saved as \"" + path.string() +
                             "\".\nIt was saved as \"" + spare.string() + "\".");
    } else {
      platform::log_line("The sound of the recording could not be saved: " + path.string());
      set_sound_file({});
    }
  });
  // 4
  whole &= close_step("the input hooks", [] { UnloadHookLibrary(); });
  // 5, 6: every queued frame is encoded before the worker stops
  whole &= close_step("the encoding worker", [] {
    notify_encode_worker();
    while (capture_state.worker_thread.joinable() && has_pending_frames() != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop_encode_worker();
  });
  // 7
  whole &= close_step("the capture buffers", [] { free_capture_buffers(); });
  if (!whole) platform::log_line("The capture did not close cleanly; what was recorded is saved all the same");
  // 8, 9: the movie is emptied only once it is safely on disk
  if (!st.discard) {
    if (!save_recording()) {
      platform::log_line("The recording could not be saved; it is kept until the next capture");
      return 0;
    }
  }
  m.remove_all();
  return 1;
}

}  // namespace

int init_shot_gdi(platform::WindowHandle window, const platform::Rect* area) {
  return start_capture(true, window, area, 0);
}

int init_shot_dx(platform::WindowHandle window, const platform::Rect* area, int scale) {
  return start_capture(false, window, area, scale == 2 || scale == 4 ? scale : 0);
}

void screen_shot_dx_step_one() {
  auto& st = capture_state;
  // 1
  if (st.first_grab_ms == 0) {
    const uint32_t t = clock_now();
    st.first_grab_ms = st.last_grab_ms = st.now_ms = t;
  }
  // 2: pace the grabs against the recording clock: a grab once more than
  // the interval has passed since the last, sleeping until then
  while (capture_tuning.wait_interval == 1) {
    st.now_ms = clock_now();
    const uint32_t since = st.now_ms - st.last_grab_ms;
    if (since > capture_tuning.capture_interval_ms) {
      st.last_grab_ms = st.now_ms;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(capture_tuning.capture_interval_ms - since + 1));
  }
  g_grab_ok = false;
  if (!st.grabber) return;
  // 3, 4: grab into the current buffer (buffers swap by exchanging storage)
  platform::GrabResult result = platform::GrabResult::failed;
  bool lists_taken = true, exact = true, pointer_known = false;
  int pointer_x = 0, pointer_y = 0;
  std::swap(g_drawn_before, g_drawn_now);
  g_drawn_now.clear();
  if (st.use_gdi == 0) {
    std::swap(st.back[0], st.back[1]);
    if (st.scale != 0) std::swap(st.reduced[0], st.reduced[1]);
    for (int i = 0; i < kGrabTries && result == platform::GrabResult::failed; ++i) {
      // the grab, the drawing since the last one and the pointer in one exchange
      const auto step = st.grabber->grab_step(*st.back[0], st.capture_rect.left, st.capture_rect.top, &g_step_drawn);
      result = step.result;
      // what a failed try took is still drawing the next grab holds
      lists_taken = lists_taken && step.drawn_known;
      exact = exact && step.exact;
      g_drawn_now.insert(g_drawn_now.end(), g_step_drawn.begin(), g_step_drawn.end());
      if (step.pointer_known) {
        pointer_known = true;
        pointer_x = step.pointer_x;
        pointer_y = step.pointer_y;
      }
      if (result == platform::GrabResult::failed) report_grab_error("screen_shot_dx_step_one [2]");
    }
    if (result == platform::GrabResult::ok && st.scale != 0) reduce(*st.back[0], st.reduced[0], st.scale);
  } else {
    std::swap(st.dib[0], st.dib[1]);
    for (int i = 0; i < kGrabTries && result == platform::GrabResult::failed; ++i)
      result = st.grabber->grab(*st.grab_bitmap, st.capture_rect.left, st.capture_rect.top);
    if (result == platform::GrabResult::ok) {
      // the device-independent copy is bottom-up, as the plain capture's buffers are
      const auto& src = *st.grab_bitmap;
      const size_t row = static_cast<size_t>(src.width) * src.bits / 8;
      for (int y = 0; y < src.height; ++y)
        std::memcpy(st.dib[0].row(src.height - 1 - y), src.pixels + static_cast<size_t>(y) * src.pitch, row);
    }
    if (g_watching) lists_taken = st.grabber->take_changes(&g_drawn_now);
    exact = false;
  }
  if (result == platform::GrabResult::screen_gone) g_source_lost = true;
  g_grab_ok = result == platform::GrabResult::ok;
  // From here on the recording holds a picture (the pass runs to its end
  // even when a stop comes now).
  if (g_grab_ok && !g_first_frame_logged) {
    g_first_frame_logged = true;
    platform::log_line("Recording: first frame taken");
  }
  if (g_watching) {
    // a failed grab leaves the buffers a grab apart: the next comparison
    // then looks at everything
    const bool step_ok = lists_taken && g_grab_ok;
    g_drawn_known = step_ok && g_last_step_known;
    g_last_step_known = step_ok;
    g_drawn_exact = exact;
  }
  // 5: the pointer
  if (!pointer_known) pointer_known = st.grabber->cursor_position(&pointer_x, &pointer_y);
  if (pointer_known) {
    auto& track = movie().track;
    track.add_point(track.current(), pointer_x, pointer_y, 0, clock_now());
  }
}

void screen_shot_dx_step_two() {
  auto& st = capture_state;
  st.diff.changed_count = 0;
  if (!g_grab_ok) return;  // nothing new was grabbed
  if (!g_have_previous) {
    // the first grab is all new
    g_have_previous = true;
    if (st.capture_width > 0 && st.capture_height > 0) {
      st.diff.changed_count = 1;
      st.diff.changed_rect[0] = st.capture_rect;
    }
    return;
  }
  // where the server drew since the grab before, in buffer pixels
  const platform::Rect* areas = nullptr;
  int area_count = 0;
  if (g_watching && g_drawn_known && st.scale == 0) {
    // The drawn rectangles (often hundreds of letters' strokes) are marked
    // on tiles of the capture area, and runs of marked tiles along each
    // tile row are compared: few areas, little compared beyond the drawing.
    constexpr int kTile = 32;
    const auto& c = st.capture_rect;
    const int tiles_x = (st.capture_width + kTile - 1) / kTile, tiles_y = (st.capture_height + kTile - 1) / kTile;
    g_drawn_tiles.assign(static_cast<size_t>(tiles_x) * tiles_y, 0);
    bool any = false;
    for (const auto* list : {&g_drawn_before, &g_drawn_now}) {
      if (g_drawn_exact && list == &g_drawn_before) continue;
      for (const auto& d : *list) {
        const platform::Rect r = d.intersected(c);
        if (r.left >= r.right || r.top >= r.bottom) continue;
        any = true;
        const int tx0 = (r.left - c.left) / kTile, tx1 = (r.right - 1 - c.left) / kTile;
        const int ty0 = (r.top - c.top) / kTile, ty1 = (r.bottom - 1 - c.top) / kTile;
        for (int ty = ty0; ty <= ty1; ++ty)
          std::memset(&g_drawn_tiles[static_cast<size_t>(ty) * tiles_x + tx0], 1, tx1 - tx0 + 1);
      }
    }
    if (!any) return;  // nothing was drawn: nothing changed
    g_compare_areas.clear();
    for (int ty = 0; ty < tiles_y; ++ty) {
      const uint8_t* row = &g_drawn_tiles[static_cast<size_t>(ty) * tiles_x];
      for (int tx = 0; tx < tiles_x;) {
        if (!row[tx]) {
          ++tx;
          continue;
        }
        const int from = tx;
        while (tx < tiles_x && row[tx]) ++tx;
        platform::Rect b{from * kTile, ty * kTile, std::min(tx * kTile, st.capture_width),
                         std::min((ty + 1) * kTile, st.capture_height)};
        if (st.use_gdi == 1) b = {b.left, st.capture_height - b.bottom, b.right, st.capture_height - b.top};
        g_compare_areas.push_back(b);
      }
    }
    areas = g_compare_areas.data();
    area_count = static_cast<int>(g_compare_areas.size());
  }
  if (st.use_gdi == 0) {
    if (st.scale != 0) {
      compare_frame_buffers(st.reduced[0].pixels.data(), st.reduced[1].pixels.data(), st.reduced[0].bits,
                            st.reduced[0].width, st.reduced[0].height, st.reduced[0].pitch);
    } else {
      compare_frame_buffers_in(st.back[0]->pixels, st.back[1]->pixels, st.back[0]->bits, st.back[0]->width,
                               st.back[0]->height, st.back[0]->pitch, areas, area_count);
    }
  } else {
    compare_frame_buffers_in(st.dib[0].pixels.data(), st.dib[1].pixels.data(), st.screen_bits, st.capture_width,
                             st.capture_height, st.dib[0].pitch, areas, area_count);
  }
}

void screen_shot_dx_step_three() {
  auto& st = capture_state;
  if (st.diff.changed_count == 0) return;
  auto record_owner = std::make_unique<rect_item>();
  rect_item* record = record_owner.get();
  record->time_ms = st.now_ms;
  record->count = static_cast<uint8_t>(st.diff.changed_count);
  for (int i = 0; i < st.diff.changed_count; ++i) {
    const platform::Rect& r = st.diff.changed_rect[i];
    record->rects[i] = r;
    const int x0 = r.left - st.capture_rect.left, y0 = r.top - st.capture_rect.top;
    const int w = r.width(), h = r.height();
    if (st.use_gdi == 0) {
      // a copy of the rectangle in the screen's layout, for the worker to encode
      const auto& src = *st.back[0];
      const int bytes = src.bits / 8;
      const int pitch = ((w * src.bits + 31) / 32) * 4;
      // every byte is written below
      std::unique_ptr<captured_pixels> raw = take_captured_pixels(static_cast<size_t>(pitch) * h);
      if (raw) {
        raw->width = w;
        raw->height = h;
        raw->bits = src.bits;
        raw->pitch = pitch;
      }
      if (!raw) {
        platform::log_line("s_create_surface error!");
        continue;
      }
      const size_t row_bytes = static_cast<size_t>(w) * bytes;
      for (int y = 0; y < h; ++y) {
        std::memcpy(raw->row(y), src.pixels + static_cast<size_t>(y0 + y) * src.pitch + static_cast<size_t>(x0) * bytes,
                    row_bytes);
        // the row's padding goes into the project: never stray memory
        std::memset(raw->row(y) + row_bytes, 0, static_cast<size_t>(raw->pitch) - row_bytes);
      }
      record->dd_surfaces[i] = std::move(raw);
    } else {
      // a 24-bit bottom-up copy, as the plain capture stores its rectangles
      captured_dib& dib = record->dib_sections[i];
      dib.bitmap = create_dib24(w, h, &dib.bits, &dib.stride);
      if (!dib.bitmap) {
        platform::log_line("create_bitmap error!");
        dib = captured_dib{};
        continue;
      }
      dib.width = w;
      dib.height = h;
      const auto& src = st.dib[0];
      const ScreenMasks masks = make_screen_masks(st.grabber->geometry().red_mask, st.grabber->geometry().green_mask,
                                                  st.grabber->geometry().blue_mask, src.bits);
      const int bytes = src.bits / 8;
      for (int y = 0; y < h; ++y) {
        // screen row y0 + y lies at buffer row height - 1 - (y0 + y); the
        // DIB's row for picture row y lies at its own bottom-up index
        const uint8_t* s = src.row(st.capture_height - 1 - (y0 + y)) + static_cast<size_t>(x0) * bytes;
        uint8_t* d = dib.bits + static_cast<size_t>(h - 1 - y) * dib.stride;
        for (int x = 0; x < w; ++x) {
          uint32_t v = 0;
          std::memcpy(&v, s + x * bytes, bytes);
          const uint32_t red = ((v & masks.red) >> masks.red_shift) << masks.red_widen;
          const uint32_t green = ((v & masks.green) >> masks.green_shift) << masks.green_widen;
          const uint32_t blue = ((v & masks.blue) >> masks.blue_shift) << masks.blue_widen;
          d[3 * x] = static_cast<uint8_t>(blue);
          d[3 * x + 1] = static_cast<uint8_t>(green);
          d[3 * x + 2] = static_cast<uint8_t>(red);
        }
      }
    }
  }
  queue_captured_frame(std::move(record_owner));
}

int close_shot_gdi() {
  int result = 0;
  try {
    result = close_capture();
  } catch (...) {
    // the save failed: whatever happened, the worker and the hooks do not
    // outlive the capture
    close_step("the encoding worker", [] { stop_encode_worker(); });
    close_step("the input hooks", [] { UnloadHookLibrary(); });
    close_step("the capture buffers", [] { free_capture_buffers(); });
  }
  g_capture_claimed = false;
  return result;
}

int close_shot_dx() { return close_shot_gdi(); }

bool capture_open() { return g_capture_claimed; }

bool capture_source_lost() { return g_source_lost; }

std::string recording_sound_file_name(const std::string& name, const std::string& folder) {
  return choose_sound_file(name, fs::path(folder));
}

int start_capture_by_type(int capture_type, platform::WindowHandle window, const platform::Rect* area,
                          bool* used_gdi) {
  int result = 0;
  bool gdi = false;
  auto dx = [&](int scale) {
    gdi = false;
    return init_shot_dx(window, area, scale);
  };
  auto plain = [&] {
    gdi = true;
    return init_shot_gdi(window, area);
  };
  switch (capture_type) {
    case 0: result = dx(0); if (result != kCaptureStarted) result = plain(); break;
    case 1: result = plain(); if (result != kCaptureStarted) result = dx(0); break;
    case 2: result = dx(4); if (result != kCaptureStarted) result = plain(); break;
    case 3: result = dx(2); if (result != kCaptureStarted) result = plain(); break;
    default: result = 0; break;
  }
  if (used_gdi) *used_gdi = gdi;
  return result;
}

void pause_capture() {
  PauseLock gate(&g_pause);
  if (gate->paused) return;
  gate->paused = true;
  gate->began = platform::GetTickCount();
}

void resume_capture() {
  {
    PauseLock gate(&g_pause);
    if (!gate->paused) return;
    // the capture thread waits in wait_while_paused, so the total changes
    // while no grab step reads the clock
    movie().paused_ms += platform::GetTickCount() - gate->began;
    gate->paused = false;
  }
  g_pause_wake.notify_all();
}

bool capture_paused() { return PauseLock(&g_pause)->paused; }

void wait_while_paused() {
  PauseLock gate(&g_pause);
  gate.wait(g_pause_wake, [](const PauseGate& g) { return !g.paused; });
}

void run_capture_loop(const std::atomic<bool>& stop) {
  // waits while paused; a stop request while paused ends the loop at once,
  // otherwise the pass runs to its end
  auto gate = [&] {
    PauseLock held(&g_pause);
    while (held->paused && !stop) held.wait_for(g_pause_wake, std::chrono::milliseconds(50));
    return !held->paused;
  };
  while (!stop && !g_source_lost) {
    if (!gate()) break;
    screen_shot_dx_step_one();
    if (!gate()) break;
    screen_shot_dx_step_two();
    if (!gate()) break;
    screen_shot_dx_step_three();
  }
}
