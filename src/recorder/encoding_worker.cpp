#include "recorder/encoding_worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/crash_handler.h"
#include "imaging/frame_codec.h"
#include "movie/rect_item.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "recorder/capture_state.h"

namespace {
std::atomic<vistrel*> g_movie{nullptr};
std::atomic<void (*)(rect_item*)> g_encode_hook{nullptr};
std::atomic<unsigned> g_sleeps{0};
// Every wake of a thread costs the processor a good deal more than moving a
// few records (its caches and page tables are cold again), so the capture
// does not ring for each record: the worker takes what piled up once a
// second, and sooner when a burst of large changes holds many raw pixels.
std::condition_variable g_wake;
constexpr auto kIdleWait = std::chrono::milliseconds(1000);
constexpr size_t kWakeBytes = size_t{8} << 20;  // raw pixels waiting
std::atomic<size_t> g_waiting_bytes{0};

// Spare pixel buffers, largest capacity last: enough for the records of one
// wait, none larger than a few megabytes (the first grab's whole screen)
// and no more than kSpareBytes in all; nor is room for compressing one
// larger kept.
constexpr size_t kSparePixels = 16;
constexpr size_t kLargestKept = size_t{4} << 20;
constexpr size_t kSpareBytes = size_t{16} << 20;
std::mutex g_spare_lock;
std::vector<std::unique_ptr<captured_pixels>> g_spare;

size_t raw_bytes(const rect_item& record) {
  size_t n = 0;
  for (const auto& p : record.dd_surfaces)
    if (p) n += p->bytes.size();
  return n;
}
}  // namespace

std::unique_ptr<captured_pixels> take_captured_pixels(size_t bytes) {
  std::unique_ptr<captured_pixels> p;
  {
    std::lock_guard<std::mutex> hold(g_spare_lock);
    // the smallest that is big enough, else the biggest (grown below)
    for (auto it = g_spare.begin(); it != g_spare.end(); ++it) {
      if ((*it)->bytes.capacity() >= bytes || std::next(it) == g_spare.end()) {
        p = std::move(*it);
        g_spare.erase(it);
        break;
      }
    }
  }
  try {
    if (!p) p = std::make_unique<captured_pixels>();
    // growing copies nothing: the old contents are not wanted; room to
    // spare lets the next rectangle of about the size (a pane scrolled, a
    // window dragged) fit again
    if (p->bytes.capacity() < bytes) {
      p->bytes = {};
      p->bytes.reserve(bytes > kLargestKept ? bytes : std::min(bytes + bytes / 4, kLargestKept));
    }
    p->bytes.resize(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return p;
}

void give_back_captured_pixels(std::unique_ptr<captured_pixels> pixels) {
  if (!pixels || pixels->bytes.capacity() > kLargestKept) return;
  std::lock_guard<std::mutex> hold(g_spare_lock);
  const auto at = std::lower_bound(g_spare.begin(), g_spare.end(), pixels,
                                   [](const auto& a, const auto& b) { return a->bytes.capacity() < b->bytes.capacity(); });
  g_spare.insert(at, std::move(pixels));
  // the smallest go: a large rectangle fits a large buffer only
  size_t kept = 0;
  for (const auto& p : g_spare) kept += p->bytes.capacity();
  while (!g_spare.empty() && (g_spare.size() > kSparePixels || kept > kSpareBytes)) {
    kept -= g_spare.front()->bytes.capacity();
    g_spare.erase(g_spare.begin());
  }
}

void free_captured_pixels() {
  std::vector<std::unique_ptr<captured_pixels>> gone;
  std::lock_guard<std::mutex> hold(g_spare_lock);
  gone.swap(g_spare);
}

void notify_encode_worker() { g_wake.notify_one(); }

void queue_captured_frame(std::unique_ptr<rect_item> record) {
  const size_t bytes = raw_bytes(*record);
  {
    FrameLock lists(&capture_movie().frame_lists);
    lists->pending_frames.push_back(std::move(record));
  }
  if (g_waiting_bytes.fetch_add(bytes) + bytes >= kWakeBytes) notify_encode_worker();
}

void set_encode_hook(void (*hook)(rect_item* record)) { g_encode_hook = hook; }
unsigned encode_worker_sleeps() { return g_sleeps; }

vistrel& capture_movie() {
  vistrel* m = g_movie.load();
  return m ? *m : recording_movie();
}

void set_capture_movie(vistrel* movie) { g_movie = movie; }

int has_pending_frames() {
  FrameLock lists(&capture_movie().frame_lists);
  return static_cast<int>(lists->pending_frames.size());
}

bool start_encode_worker() {
  auto& st = capture_state;
  if (st.worker_thread.joinable()) return true;
  st.worker_stop = 0;
  g_sleeps = 0;
  g_waiting_bytes = 0;
  try {
    st.worker_thread = std::thread(encode_worker_proc);
  } catch (const std::system_error&) {
    platform::log_line("CreateThread error!");
    return false;
  }
  return true;
}

void stop_encode_worker() {
  auto& st = capture_state;
  st.worker_stop = 1;
  g_wake.notify_all();
  if (st.worker_thread.joinable()) st.worker_thread.join();
}

void encode_worker_proc() {
  InstallThreadCrashHandler();
  auto& st = capture_state;
  vistrel& m = capture_movie();
  EncodeScratch scratch;
  while (st.worker_stop == 0) {
    rect_item* record = nullptr;
    {
      FrameLock lists(&m.frame_lists);
      if (lists->pending_frames.empty() && st.worker_stop == 0) {
        // nothing to do: wait for the next record rather than polling
        ++g_sleeps;
        lists.wait_for(g_wake, kIdleWait);
      }
      if (!lists->pending_frames.empty()) {
        record = lists->pending_frames.front().get();
        const size_t bytes = raw_bytes(*record);
        g_waiting_bytes -= std::min(bytes, g_waiting_bytes.load());
        lists->frames.push_back(std::move(lists->pending_frames.front()));
        lists->pending_frames.pop_front();
      }
    }
    if (record) {
      if (auto hook = g_encode_hook.load()) hook(record);
      encode_rect_item(record, &scratch);
      if (scratch.size > kLargestKept) scratch = {};
      if (record->count == 0) {
        // nothing of this grab could be kept: the frame goes rather than
        // showing up as a corrupt frame when the project is opened
        FrameLock lists(&m.frame_lists);
        lists->frames.remove_if([record](const std::unique_ptr<rect_item>& f) { return f.get() == record; });
        platform::log_line("encode_rect_item: empty frame dropped");
      }
    }
  }
}

void encode_rect_item(rect_item* record, EncodeScratch* scratch) {
  if (!record) return;
  const bool gdi = capture_state.use_gdi == 1;
  int kept = 0;
  for (int i = 0; i < record->count; ++i) {
    EncodedFrame* image = nullptr;
    uint32_t size = 0;
    if (!gdi) {
      // Taken from the record: freed here once encoded.
      std::unique_ptr<captured_pixels> raw = i < 2 ? std::move(record->dd_surfaces[i]) : nullptr;
      if (raw) {
        const ScreenMasks masks = surface_color_masks();
        ScreenPixels px;
        px.pixels = raw->bytes.data();
        px.width = raw->width;
        px.height = raw->height;
        px.pitch = raw->pitch;
        px.bits = raw->bits;
        px.red_mask = masks.red;
        px.green_mask = masks.green;
        px.blue_mask = masks.blue;
        image = lossless_from_dd_surface(px, &size, nullptr, kMethodLzo, scratch);
        give_back_captured_pixels(std::move(raw));
      }
    } else {
      const captured_dib dib = std::move(record->dib_sections[i]);
      record->dib_sections[i] = captured_dib{};
      if (dib.bits) image = lossless_from_dib_bits(dib.view(), &size, kMethodLzo, 24);
    }
    // entries are kept in order; one whose pixels never existed is left out
    if (image) {
      record->rects[kept] = record->rects[i];
      record->entry_kind[kept] = 2;
      record->set_image(kept, image, size);
      ++kept;
    }
  }
  record->count = static_cast<uint8_t>(kept);
}
