#include "export/gif_export.h"

#include <gif_lib.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/translation.h"
#include "export/export_cancel.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "imaging/pixel_access.h"
#include "imaging/vector_canvas.h"
#include "items/group_object.h"
#include "movie/shown_frames.h"
#include "movie/pointer_drawing.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/progress_sink.h"
#include "platform/safe_file.h"

using platform::MB_ICONWARNING;
using platform::MB_OK;

void blit_keyed(uint8_t* dest, int dest_width, int dest_height, const uint8_t* source, int width, int height,
                int x, int y, uint8_t key) {
  if (!dest || !source || width <= 0 || height <= 0) return;
  if (x >= dest_width || y >= dest_height || int64_t(x) + width <= 0 || int64_t(y) + height <= 0) return;
  const int skip_x = x < 0 ? -x : 0, skip_y = y < 0 ? -y : 0;
  const int cols = static_cast<int>(std::min<int64_t>(int64_t(x) + width, dest_width) - (x + skip_x));
  const int rows = static_cast<int>(std::min<int64_t>(int64_t(y) + height, dest_height) - (y + skip_y));
  for (int r = 0; r < rows; ++r) {
    const uint8_t* s = source + size_t(skip_y + r) * width + skip_x;
    uint8_t* d = dest + size_t(y + skip_y + r) * dest_width + (x + skip_x);
    for (int c = 0; c < cols; ++c)
      if (s[c] != key) d[c] = s[c];
  }
}

namespace {

// The three working buffers hold one byte a pixel each; a capture larger
// than this is refused rather than left to exhaust the memory.
constexpr int64_t kMaxScreenPixels = int64_t(1) << 28;
// The delay field of a graphic control block is 16 bits.
constexpr int64_t kMaxDelay = 65535;

constexpr bool IsDrawnType(unsigned type) {
  return (type >= OBJ_RECT && type <= OBJ_NOTE) || type == OBJ_COLORFUL_NOTE;
}

struct CacheDeleter {
  void operator()(ColorCache* cache) const { color_cache_free(cache, 8); }
};

// The export's own copy of the colours: the GIF's table, its transparent
// index (a slot no drawn pixel ever takes) and the nearest-colour cache
// over the other entries.
struct GifColours {
  std::array<uint8_t, kPaletteBytes> rgb{};
  int entries = 256;      // the palette's colours
  int transparent = 255;  // T
  int table_size = 256;   // entries in the file's table: a power of two
  std::unique_ptr<ColorCache, CacheDeleter> cache;

  uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b) const {
    return static_cast<uint8_t>(color_cache_lookup(cache.get(), 8, r, g, b));
  }
};

// An index picture placed at (x, y) of the logical screen.
struct IndexPicture {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;
  // For a picture with see-through parts (a fill or line with transparency,
  // smoothed edges): per pixel its cover 0..255 and, where it is neither 0
  // nor 255, its colour already weighted by the cover (red, green, blue).
  // Those pixels are mixed with what lies under them at each step, as the
  // editor shows them; empty when every pixel is either drawn or not.
  std::vector<uint8_t> cover;
  std::vector<uint8_t> weighted;
};

struct ShownObject {
  uint32_t start_ms = 0, end_ms = 0;
  IndexPicture picture;
};

struct PointerPicture {
  bool present = false;
  int hot_x = 0, hot_y = 0;
  IndexPicture picture;
};

// One image waiting for its delay: steps that change nothing lengthen the
// image before them, so the GIF keeps the recording's timing.
struct PendingImage {
  bool present = false;
  int left = 0, top = 0, width = 0, height = 0;
  int64_t delay = 0;
  std::vector<uint8_t> pixels;
};

// Writes a GIF89a stream through giflib into a file beside the target,
// renamed over it only when complete.
class GifFileWriter {
 public:
  ~GifFileWriter() {
    if (gif_) {
      int error = 0;
      EGifCloseFile(gif_, &error);
    }
    file_.abandon();
  }

  void Open(const std::filesystem::path& output) {
    if (!file_.open(output))
      throw ExportFailed("The GIF file " + output.string() + " could not be created: " + file_.error());
    int error = 0;
    gif_ = EGifOpen(this, &GifFileWriter::Write, &error);
    if (!gif_) throw ExportFailed(std::string("The GIF file could not be started: ") + GifErrorString(error));
    EGifSetGifVersion(gif_, true);
  }

  void PutScreen(int width, int height, const GifColours& colours) {
    // The palette's colours in order, padded with black to the table size.
    std::vector<GifColorType> table(size_t(colours.table_size), GifColorType{0, 0, 0});
    for (int i = 0; i < colours.entries; ++i)
      table[size_t(i)] = {colours.rgb[size_t(3 * i)], colours.rgb[size_t(3 * i + 1)], colours.rgb[size_t(3 * i + 2)]};
    ColorMapObject* map = GifMakeMapObject(colours.table_size, table.data());
    if (!map) throw std::bad_alloc();
    const int result = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    Check(result);
    // NETSCAPE2.0: loop count 0, play forever.
    static const uint8_t kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const uint8_t kLoop[] = {1, 0, 0};
    Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    Check(EGifPutExtensionBlock(gif_, sizeof kApplication, kApplication));
    Check(EGifPutExtensionBlock(gif_, sizeof kLoop, kLoop));
    Check(EGifPutExtensionTrailer(gif_));
  }

  void PutImage(const PendingImage& image, int transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(std::clamp<int64_t>(image.delay, 0, kMaxDelay));
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    Check(EGifPutImageDesc(gif_, image.left, image.top, image.width, image.height, false, nullptr));
    for (int y = 0; y < image.height; ++y)
      Check(EGifPutLine(gif_, const_cast<GifPixelType*>(image.pixels.data() + size_t(y) * image.width),
                        image.width));
  }

  void Close() {
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    // giflib does not check the write of the closing byte.
    if (result != GIF_OK || write_errno_) Fail(error);
    if (!file_.commit()) throw ExportFailed("The GIF file could not be written: " + file_.error());
  }

 private:
  static int Write(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* self = static_cast<GifFileWriter*>(gif->UserData);
    const size_t written = std::fwrite(bytes, 1, size_t(length), self->file_.file());
    if (written != size_t(length) && self->write_errno_ == 0) self->write_errno_ = errno ? errno : EIO;
    return static_cast<int>(written);
  }
  void Check(int result) {
    if (result != GIF_OK) Fail(gif_ ? gif_->Error : 0);
  }
  [[noreturn]] void Fail(int error) {
    if (write_errno_) throw ExportFailed(std::string("The GIF file could not be written: ") + std::strerror(write_errno_));
    throw ExportFailed(std::string("The GIF file could not be written: ") + GifErrorString(error));
  }

  platform::SafeFileWriter file_;
  GifFileType* gif_ = nullptr;
  int write_errno_ = 0;
};

class GifExporter {
 public:
  GifExporter(vistrel& movie, ProgressSink* sink, bool pointer) : movie_(movie), sink_(sink), pointer_(pointer) {}

  void Run(const std::filesystem::path& output);

 private:
  void ChooseColours();
  void RenderPointers();
  void RenderObjects();
  void CollectObject(timeline_object& object, uint32_t start_ms, uint32_t end_ms);
  bool RenderObject(timeline_object& object, IndexPicture* out);
  void DecodeFrame(const rect_item& record);
  void CopyIntoRecorded(const ImageSurface& image, int x, int y);
  void PasteObjects(uint32_t time_ms);
  void PasteMixed(const IndexPicture& picture);
  void PastePointer(uint32_t time_ms);
  // Composes the screen at the time and stores what changed, shown until
  // `next_ms`.
  void Step(uint32_t time_ms, uint32_t next_ms);
  // The first track point later than the time, or null.
  const track_point* PointAfter(uint32_t time_ms) const;
  void Emit(PendingImage&& image);

  vistrel& movie_;
  ProgressSink* sink_;
  bool pointer_;
  GifFileWriter writer_;
  int width_ = 0, height_ = 0;
  GifColours colours_;
  std::vector<uint8_t> recorded_, composed_, previous_;
  std::vector<ShownObject> objects_;  // bottom first
  std::vector<PointerPicture> pointers_;
  std::vector<track_point> track_;  // in time order
  PendingImage pending_;
  bool first_step_ = true;
};

void GifExporter::Run(const std::filesystem::path& output) {
  ThrowIfCancelled(sink_);
  const platform::Rect& capture = movie_.capture_rect;
  const int64_t w = int64_t(capture.right) - capture.left, h = int64_t(capture.bottom) - capture.top;
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > kMaxScreenPixels)
    throw ExportFailed("The recorded area of this project (" + std::to_string(w) + " x " + std::to_string(h) +
                       " pixels) cannot be written as a GIF file.");
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  // The file is created before any work, so a path that cannot be written
  // is reported at once.
  writer_.Open(output);
  const size_t frame_count = ConstFrameLock(&movie_.frame_lists)->frames.size();
  const int32_t frame_total = static_cast<int32_t>(std::min<size_t>(frame_count, INT32_MAX));
  SinkCall(sink_, [&](ProgressSink& s) { s.SetRange(frame_total); });

  ChooseColours();
  writer_.PutScreen(width_, height_, colours_);
  const size_t pixels = size_t(width_) * height_;
  recorded_.assign(pixels, 0);
  composed_.assign(pixels, 0);
  previous_.assign(pixels, 0);
  if (pointer_) {
    RenderPointers();
    {
      ConstTrackLock track(&movie_.track.record);
      track_.assign(track->points.begin(), track->points.end());
    }
    std::stable_sort(track_.begin(), track_.end(),
                     [](const track_point& a, const track_point& b) { return a.time_ms < b.time_ms; });
  }
  RenderObjects();

  int32_t done = 0;
  FrameLock lists(&movie_.frame_lists);
  // The recorded frames the movie shows (the rule of movie/shown_frames.h),
  // each composed at its own time; the first one opens the movie.
  struct Shown {
    const rect_item* record;
    int32_t position;  // in the whole list, for the progress
  };
  std::vector<Shown> frames;
  int32_t position = 0;
  for (const auto& record : lists->frames) {
    if (record_shown_from(*record, position == 0, movie_.start_ms) >= 0) frames.push_back({record.get(), position});
    position = position < INT32_MAX ? position + 1 : position;
  }
  for (auto it = frames.begin(); it != frames.end(); ++it) {
    ThrowIfCancelled(sink_);
    const rect_item& record = *it->record;
    DecodeFrame(record);
    const uint32_t t = record.time_ms;
    // The pictures of this frame stand until the next frame, or the
    // project's end after the last one.
    const auto next = std::next(it);
    const uint32_t limit = next != frames.end() ? next->record->time_ms : std::max(movie_.end_ms, t);
    auto step_end = [&](uint32_t u) {
      const track_point* p = pointer_ ? PointAfter(u) : nullptr;
      return p && p->time_ms < limit ? p->time_ms : limit;
    };
    Step(t, step_end(t));
    // Pointer movements until the next frame, each one a step of its own.
    if (pointer_) {
      for (const track_point* p = PointAfter(t); p && p->time_ms < limit; p = PointAfter(p->time_ms)) {
        ThrowIfCancelled(sink_);
        Step(p->time_ms, step_end(p->time_ms));
      }
    }
    done = next != frames.end() ? next->position : frame_total;
    SinkCall(sink_, [&](ProgressSink& s) { s.SetPos(done); });
  }
  // A project without recorded frames still shows its objects and pointer
  // for its length; a GIF without any image is refused by many readers.
  if (first_step_) Step(movie_.start_ms, std::max(movie_.end_ms, movie_.start_ms));
  ThrowIfCancelled(sink_);
  if (pending_.present) writer_.PutImage(pending_, colours_.transparent);
  ThrowIfCancelled(sink_);
  writer_.Close();
}

void GifExporter::ChooseColours() {
  GifColours& c = colours_;
  std::memcpy(c.rgb.data(), palette_select(nullptr), kPaletteBytes);
  c.entries = 256;
  // A first recorded picture with a palette of its own gives the colours.
  ConstFrameLock lists(&movie_.frame_lists);
  if (!lists->frames.empty()) {
    const rect_item& first = *lists->frames.front();
    if (!first.is_switched_off() && first.count >= 1 && first.entry_kind[0] == ENTRY_ENCODED && first.images[0] &&
        first.sizes[0] >= kEncodedFrameOverhead) {
      EncodedFrame header;
      std::memcpy(&header, first.images[0], sizeof header);
      if (header.bits == 8) {
        Owned<ImageSurface> image(lossless_decode(first.images[0], first.sizes[0]));
        if (image && image->bits == 8 && image->palette_entries >= 2 && image->palette_entries <= 256) {
          c.entries = image->palette_entries;
          const size_t step = image->palette_entry_size();
          for (int i = 0; i < c.entries; ++i)
            std::memcpy(&c.rgb[size_t(3 * i)], image->palette() + step * size_t(i), 3);
        }
      }
    }
  }
  // The transparent index must be a slot no picture uses: past a palette
  // of fewer than 256 colours, else the later of the two closest colours,
  // whose pixels take the earlier one.
  if (c.entries < 256) {
    c.transparent = c.entries;
  } else {
    int best = INT32_MAX, freed = 255;
    for (int i = 0; i < 256 && best > 0; ++i)
      for (int j = i + 1; j < 256; ++j) {
        const int dr = c.rgb[size_t(3 * i)] - c.rgb[size_t(3 * j)];
        const int dg = c.rgb[size_t(3 * i + 1)] - c.rgb[size_t(3 * j + 1)];
        const int db = c.rgb[size_t(3 * i + 2)] - c.rgb[size_t(3 * j + 2)];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, freed = j;
      }
    c.transparent = freed;
  }
  c.table_size = 2;
  while (c.table_size < std::max(c.entries, c.transparent + 1)) c.table_size *= 2;
  c.cache.reset(color_cache_build_excluding(c.rgb.data(), c.entries, 8, c.transparent));
  if (!c.cache) throw std::bad_alloc();
}

void GifExporter::RenderPointers() {
  // Each cursor drawn once by the view's own pointer drawing over a marker
  // colour, which then becomes the transparent index.
  pointers_.assign(kMaxCursors, PointerPicture{});
  const uint8_t black = colours_.Nearest(0, 0, 0);
  const uint8_t t = static_cast<uint8_t>(colours_.transparent);
  static constexpr uint8_t kMarker[3] = {1, 2, 3};  // blue, green, red
  ConstTrackLock track(&movie_.track.record);
  for (int i = 0; i < kMaxCursors; ++i) {
    track_point point;
    point.cursor = static_cast<uint8_t>(i);
    const platform::Rect r = recorded_pointer_rect(movie_, *track, point, 0, 0, 0, 0, 100.0);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 22)) continue;
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (size_t k = 0; k < bgr.size(); k += 3) std::memcpy(&bgr[k], kMarker, 3);
    const PointerTarget target{bgr.data(), w * 3, w, h, 3};
    draw_recorded_pointer(target, movie_, *track, point, 0, 0, -r.left, -r.top, 100.0);
    const int slot = i < track->cursor_count ? i : 0;
    // A GIF cannot invert the screen: the I-beam's inverting part is black.
    const bool inverts = track->cursors[slot].ibeam && !track->cursors[slot].theme_image && !movie_.pointer_theme;
    PointerPicture& out = pointers_[size_t(i)];
    out.present = true;
    out.hot_x = -r.left;
    out.hot_y = -r.top;
    IndexPicture& p = out.picture;
    p.width = w;
    p.height = h;
    p.pixels.assign(size_t(w) * h, t);
    for (size_t k = 0; k < p.pixels.size(); ++k) {
      const uint8_t* px = &bgr[k * 3];
      if (std::memcmp(px, kMarker, 3) == 0) continue;
      p.pixels[k] = inverts ? black : colours_.Nearest(px[2], px[1], px[0]);
    }
  }
}

void GifExporter::RenderObjects() {
  // The first object of the list is topmost, so the list is walked from its
  // end; a group shows its members, last first, with its own times and
  // visibility, as the SWF export places them.
  auto& list = movie_.objects.objects();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    timeline_object& object = **it;
    if (!object.visible || object.scene != 0) continue;
    CollectObject(object, object.start_ms, object.end_ms);
  }
}

void GifExporter::CollectObject(timeline_object& object, uint32_t start_ms, uint32_t end_ms) {
  ThrowIfCancelled(sink_);
  if (auto* group = dynamic_cast<group_object*>(&object)) {
    for (auto child = group->children.rbegin(); child != group->children.rend(); ++child)
      if (*child) CollectObject(**child, start_ms, end_ms);
    return;
  }
  if (!IsDrawnType(object.type())) return;
  ShownObject shown;
  shown.start_ms = start_ms;
  shown.end_ms = end_ms;
  if (RenderObject(object, &shown.picture)) objects_.push_back(std::move(shown));
}

bool GifExporter::RenderObject(timeline_object& object, IndexPicture* out) {
  // Only the part of the object over the recorded area is ever shown.
  const platform::Rect bound = object.get_bound_rect(0, 0, 100.0).normalized();
  const platform::Rect& capture = movie_.capture_rect;
  const int left = std::max(bound.left, capture.left), top = std::max(bound.top, capture.top);
  const int right = std::min(bound.right, capture.right), bottom = std::min(bound.bottom, capture.bottom);
  if (right <= left || bottom <= top) return false;
  const int w = right - left, h = bottom - top;
  // The object drawn once over black and once over white: where the two
  // agree the pixel is drawn, where they differ by all of 255 nothing is,
  // and in between the difference is how much shows through. A single
  // marker colour would turn a see-through fill into a solid dark box.
  auto draw_over = [&](uint8_t background) {
    // Top-down 24-bit (bytes blue, green, red); the vector canvas takes it
    // by its last row.
    QImage image(w, h, QImage::Format_BGR888);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(QColor(background, background, background));
    VectorCanvas canvas;
    canvas.Attach(image.scanLine(h - 1), w, h, -static_cast<int>(image.bytesPerLine()));
    CurrentCanvasScope current(&canvas);
    QPainter painter(&image);
    object.draw(&painter, -left, -top, 100.0, 1, 0);
    painter.end();
    canvas.Detach();
    return image;
  };
  const QImage over_black = draw_over(0);
  const QImage over_white = draw_over(255);
  out->x = left - capture.left;
  out->y = top - capture.top;
  out->width = w;
  out->height = h;
  out->pixels.resize(size_t(w) * h);
  std::vector<uint8_t> cover(size_t(w) * h), weighted(size_t(w) * h * 3);
  bool partly = false;
  const uint8_t t = static_cast<uint8_t>(colours_.transparent);
  for (int y = 0; y < h; ++y) {
    const uint8_t* b = over_black.constScanLine(y);
    const uint8_t* wh = over_white.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const size_t k = size_t(y) * w + x;
      int shows = 0;  // how much of the background shows, summed over the channels
      for (int c = 0; c < 3; ++c) shows += std::max(0, int(wh[3 * x + c]) - int(b[3 * x + c]));
      // A step or two of rounding either way counts as none or all.
      const int a = std::clamp(255 - (shows + 1) / 3, 0, 255);
      if (a <= 2) {
        out->pixels[k] = t;
      } else if (a >= 253) {
        cover[k] = 255;
        out->pixels[k] = colours_.Nearest(b[3 * x + 2], b[3 * x + 1], b[3 * x]);
      } else {
        partly = true;
        cover[k] = static_cast<uint8_t>(a);
        out->pixels[k] = colours_.Nearest(static_cast<uint8_t>(std::min(255, b[3 * x + 2] * 255 / a)),
                                          static_cast<uint8_t>(std::min(255, b[3 * x + 1] * 255 / a)),
                                          static_cast<uint8_t>(std::min(255, b[3 * x] * 255 / a)));
        for (int c = 0; c < 3; ++c) weighted[3 * k + size_t(c)] = b[3 * x + 2 - c];
      }
    }
  }
  if (partly) {
    out->cover = std::move(cover);
    out->weighted = std::move(weighted);
  }
  return true;
}

void GifExporter::PasteMixed(const IndexPicture& p) {
  // blit_keyed's clipping, with each see-through pixel mixed with the
  // colour under it.
  if (p.x >= width_ || p.y >= height_ || int64_t(p.x) + p.width <= 0 || int64_t(p.y) + p.height <= 0) return;
  const int sx = p.x < 0 ? -p.x : 0, sy = p.y < 0 ? -p.y : 0;
  const int cols = static_cast<int>(std::min<int64_t>(int64_t(p.x) + p.width, width_) - (p.x + sx));
  const int rows = static_cast<int>(std::min<int64_t>(int64_t(p.y) + p.height, height_) - (p.y + sy));
  for (int r = 0; r < rows; ++r) {
    const size_t from = size_t(sy + r) * p.width + sx;
    uint8_t* d = composed_.data() + size_t(p.y + sy + r) * width_ + (p.x + sx);
    for (int c = 0; c < cols; ++c) {
      const size_t k = from + size_t(c);
      const int a = p.cover[k];
      if (a == 0) continue;
      if (a == 255) {
        d[c] = p.pixels[k];
        continue;
      }
      const uint8_t* under = &colours_.rgb[size_t(3) * d[c]];
      const uint8_t* over = &p.weighted[3 * k];
      auto mix = [&](int i) { return static_cast<uint8_t>(std::min(255, over[i] + (under[i] * (255 - a) + 127) / 255)); };
      d[c] = colours_.Nearest(mix(0), mix(1), mix(2));
    }
  }
}

void GifExporter::DecodeFrame(const rect_item& record) {
  if (record.is_switched_off()) return;
  const int entries = std::min<int>(record.count, kFrameSlots);
  for (int slot = 0; slot < entries; ++slot) {
    // Pictures in JPEG form exist only in the SWF export's working copies.
    if (record.entry_kind[slot] != ENTRY_ENCODED || !record.images[slot]) continue;
    Owned<ImageSurface> image(lossless_decode(record.images[slot], record.sizes[slot]));
    if (!image) continue;  // reported by the decoder; the frame is still composed
    CopyIntoRecorded(*image, record.rects[slot].left - movie_.capture_rect.left,
                     record.rects[slot].top - movie_.capture_rect.top);
  }
}

void GifExporter::CopyIntoRecorded(const ImageSurface& image, int x, int y) {
  const int bits = image.bits;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return;
  if (x >= width_ || y >= height_ || int64_t(x) + image.width <= 0 || int64_t(y) + image.height <= 0) return;
  const int sx = x < 0 ? -x : 0, sy = y < 0 ? -y : 0;
  const int cols = static_cast<int>(std::min<int64_t>(int64_t(x) + image.width, width_) - (x + sx));
  const int rows = static_cast<int>(std::min<int64_t>(int64_t(y) + image.height, height_) - (y + sy));
  const uint8_t t = static_cast<uint8_t>(colours_.transparent);
  if (bits == 8) {
    // Indices of the export's palette stay as they are; a picture with
    // other colours (or the freed transparent slot) is mapped by colour.
    std::array<uint8_t, 256> map{};
    const size_t step = image.palette_entry_size();
    for (int k = 0; k < 256; ++k) {
      if (k >= image.palette_entries) {
        map[size_t(k)] = 0;
        continue;
      }
      const uint8_t* c = image.palette() + step * size_t(k);
      const bool same = k < colours_.entries && k != t && std::memcmp(c, &colours_.rgb[size_t(3 * k)], 3) == 0;
      map[size_t(k)] = same ? static_cast<uint8_t>(k) : colours_.Nearest(c[0], c[1], c[2]);
    }
    for (int r = 0; r < rows; ++r) {
      const uint8_t* src = image.row(sy + r) + sx;
      uint8_t* dst = recorded_.data() + size_t(y + sy + r) * width_ + (x + sx);
      for (int c = 0; c < cols; ++c) dst[c] = map[src[c]];
    }
    return;
  }
  const imaging_detail::Layout layout =
      imaging_detail::make_layout(bits, image.red_mask, image.green_mask, image.blue_mask);
  const int bytes = bits / 8;
  uint32_t last_pixel = 0;
  uint8_t last_index = 0;
  bool have_last = false;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = image.row(sy + r);
    uint8_t* dst = recorded_.data() + size_t(y + sy + r) * width_ + (x + sx);
    for (int c = 0; c < cols; ++c) {
      uint32_t p = imaging_detail::load_pixel(src, sx + c, bytes);
      if (bits == 32) p &= image.red_mask | image.green_mask | image.blue_mask;  // alpha ignored
      if (!have_last || p != last_pixel) {
        last_pixel = p;
        last_index = colours_.Nearest(layout.red.get(p), layout.green.get(p), layout.blue.get(p));
        have_last = true;
      }
      dst[c] = last_index;
    }
  }
}

void GifExporter::PasteObjects(uint32_t time_ms) {
  const uint8_t t = static_cast<uint8_t>(colours_.transparent);
  for (const ShownObject& o : objects_) {
    if (o.start_ms > time_ms || time_ms > o.end_ms) continue;
    if (!o.picture.cover.empty())
      PasteMixed(o.picture);
    else
      blit_keyed(composed_.data(), width_, height_, o.picture.pixels.data(), o.picture.width, o.picture.height,
                 o.picture.x, o.picture.y, t);
  }
}

const track_point* GifExporter::PointAfter(uint32_t time_ms) const {
  auto it = std::upper_bound(track_.begin(), track_.end(), time_ms,
                             [](uint32_t t, const track_point& p) { return t < p.time_ms; });
  return it == track_.end() ? nullptr : &*it;
}

void GifExporter::PastePointer(uint32_t time_ms) {
  if (track_.empty()) return;
  auto after = std::upper_bound(track_.begin(), track_.end(), time_ms,
                                [](uint32_t t, const track_point& p) { return t < p.time_ms; });
  const track_point& a = after == track_.begin() ? track_.front() : *std::prev(after);
  if (a.kind == TRACK_HIDDEN) return;  // the pointer was hidden then
  double x = a.x, y = a.y;
  if (after != track_.end() && after->time_ms != a.time_ms) {
    const track_point& b = *after;
    const double f = (double(time_ms) - double(a.time_ms)) / (double(b.time_ms) - double(a.time_ms));
    x = a.x + (double(b.x) - a.x) * f;
    y = a.y + (double(b.y) - a.y) * f;
  }
  if (a.cursor >= pointers_.size()) return;
  const PointerPicture& pointer = pointers_[a.cursor];
  if (!pointer.present) return;
  const int px = static_cast<int>(x) - pointer.hot_x - movie_.capture_rect.left;
  const int py = static_cast<int>(y) - pointer.hot_y - movie_.capture_rect.top;
  blit_keyed(composed_.data(), width_, height_, pointer.picture.pixels.data(), pointer.picture.width,
             pointer.picture.height, px, py, static_cast<uint8_t>(colours_.transparent));
}

void GifExporter::Step(uint32_t time_ms, uint32_t next_ms) {
  std::memcpy(composed_.data(), recorded_.data(), composed_.size());
  PasteObjects(time_ms);
  if (pointer_) PastePointer(time_ms);
  // Delays follow the movie's clock in hundredths from its start, so they
  // add up to the recorded times instead of each losing its remainder; the
  // first image opens the movie at its start, as the other exports do.
  auto hundredths = [&](uint32_t t) { return t > movie_.start_ms ? (int64_t(t) - movie_.start_ms) / 10 : 0; };
  const int64_t delay = std::max<int64_t>(0, hundredths(next_ms) - (first_step_ ? 0 : hundredths(time_ms)));

  PendingImage image;
  image.delay = delay;
  if (first_step_) {
    // The first image covers the whole screen, every pixel written.
    first_step_ = false;
    image.width = width_;
    image.height = height_;
    image.pixels = composed_;
  } else {
    int min_x = width_, max_x = -1, min_y = -1, max_y = -1;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* a = composed_.data() + size_t(y) * width_;
      const uint8_t* b = previous_.data() + size_t(y) * width_;
      if (std::memcmp(a, b, size_t(width_)) == 0) continue;
      int l = 0, r = width_ - 1;
      while (a[l] == b[l]) ++l;
      while (a[r] == b[r]) --r;
      min_x = std::min(min_x, l);
      max_x = std::max(max_x, r);
      if (min_y < 0) min_y = y;
      max_y = y;
    }
    if (min_y < 0) {
      // Nothing changed: the image before shows that much longer.
      if (pending_.present) pending_.delay += delay;
      std::swap(composed_, previous_);
      return;
    }
    const uint8_t t = static_cast<uint8_t>(colours_.transparent);
    image.left = min_x;
    image.top = min_y;
    image.width = max_x - min_x + 1;
    image.height = max_y - min_y + 1;
    image.pixels.resize(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* a = composed_.data() + size_t(min_y + y) * width_ + min_x;
      const uint8_t* b = previous_.data() + size_t(min_y + y) * width_ + min_x;
      uint8_t* d = image.pixels.data() + size_t(y) * image.width;
      for (int x = 0; x < image.width; ++x) d[x] = a[x] != b[x] ? a[x] : t;
    }
  }
  image.present = true;
  Emit(std::move(image));
  std::swap(composed_, previous_);
}

void GifExporter::Emit(PendingImage&& image) {
  if (pending_.present) writer_.PutImage(pending_, colours_.transparent);
  pending_ = std::move(image);
}

}  // namespace

int ExportGifFile(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink, int pointer_flag) {
  if (!movie) return 0;
  return RunExportJob([&] {
    GifExporter exporter(*movie, sink, pointer_flag == 1);
    exporter.Run(output);
    SinkCall(sink, [](ProgressSink& s) { s.Complete(); });
  }) ? 1 : 0;
}

int ExportProjectAsGif(const vistrel& project, const std::filesystem::path& output, ProgressSink* sink,
                       int pointer_flag) {
  try {
    ThrowIfCancelled(sink);
    std::unique_ptr<vistrel> clone = project.clone();
    if (!clone) throw std::bad_alloc();
    return ExportGifFile(output, clone.get(), sink, pointer_flag);
  } catch (const ExportCancelled&) {
    return 0;
  } catch (const std::bad_alloc&) {
    platform::show_notice(TranslateText("There is not enough memory to build the movie."), MB_OK | MB_ICONWARNING);
    return 0;
  }
}
