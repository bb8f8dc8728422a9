/*
 * Loads, caches, draws and exports the pictures a movie shares between its objects. An entry holds
 * either an encoded still frame or the bytes of a GIF file. The decoded GIF, the drawing picture,
 * its resampled copy and the SWF shapes are derived from those bytes, so a change to the bytes
 * must be followed by the matching forget calls. Image objects point at entries without owning
 * them, and since the current GIF picture and the shapes' placement live in the entry, an object
 * sets them just before it draws or places. For SWF, the entry's export_swf must build the shapes
 * before the objects' export_swf can place them.
 */
#include "items/image_cache.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "items/property_dialogs.h"
#include "swf/swf_bitmaps.h"
#include "platform/qrect_convert.h"

namespace {

// The folder part is cut off first, so a dot in a folder name is not taken for an extension:
// "C:\pics.old\a" gives an empty string, "b\Photo.JPG" gives ".jpg". The dot is part of the
// result, which the comparisons in load_image_file rely on.
std::string lower_extension(const std::string& stored) {
  const size_t slash = stored.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return QString::fromStdString(name.substr(dot)).toLower().toStdString();
}

// An empty file that opens counts as read and leaves out empty, so callers must check the length
// themselves.
bool read_whole_file(const std::filesystem::path& p, std::vector<uint8_t>& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}
}  // namespace

std::filesystem::path stored_path_to_file(const std::string& stored) {
  std::string s = stored;
  // Backslashes separate folders on Windows but are ordinary file name characters on POSIX
  // systems; forward slashes work on both.
  for (char& c : s)
    if (c == '\\') c = '/';
  return std::filesystem::path(s);
}

bool same_image_path(const std::string& a, const std::string& b) {
  // Going through QString folds letters outside ASCII too, which a bytewise tolower would not.
  // Slashes are not unified, so "a/b.png" and "a\b.png" count as different pictures.
  return QString::fromStdString(a).toLower() == QString::fromStdString(b).toLower();
}

// Must fold exactly as same_image_path does; otherwise two paths could compare equal yet have
// different keys.
std::string image_path_key(const std::string& stored) { return QString::fromStdString(stored).toLower().toStdString(); }

bool load_image_file(image_cache_entry& entry) {
  const std::string ext = lower_extension(entry.path);
  const std::filesystem::path file = stored_path_to_file(entry.path);
  if (ext == ".gif") {
    std::vector<uint8_t> bytes;
    // Only the "GIF" signature is tested here. Whether the file decodes shows later, when gif() is
    // first called, so an entry can load successfully and still have no pictures.
    if (!read_whole_file(file, bytes) || bytes.size() < 6 || bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F')
      return false;
    entry.gif_file = std::move(bytes);
    // The old decode belongs to the replaced bytes; without this gif() would go on returning it,
    // because it decodes once and remembers the result.
    entry.forget_gif();
    entry.forget_bitmaps();
    entry.gif_frame = 0;
    return true;
  }
  uint32_t length = 0;
  EncodedFrame* frame = nullptr;
  if (ext == ".jpg" || ext == ".jpe" || ext == ".jpeg")
    frame = lossless_from_jpeg_file(file, &length);
  else if (ext == ".bmp")
    frame = lossless_from_bmp_file(file, &length);
  else if (ext == ".tga")
    frame = lossless_from_tga_file(file, &length);
  else if (ext == ".png")
    frame = lossless_from_png_file(file, &length);
  // An extension that matched no branch ends here as well, with frame still null.
  if (!frame) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame);
  // The entry keeps its own copy of the encoded bytes, so the loader's frame is freed below once
  // the copy is made.
  entry.image_data.assign(bytes, bytes + length);
  entry.forget_bitmaps();
  surface_free(frame);
  return length > 0;
}

// Storing and loading must keep the same field order, as the record has no tags. Both lengths are
// written even when zero, so an entry without a GIF still stores an empty GIF block.
void image_cache_entry::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    ar.write_string(path);
    ar.write_u32(static_cast<uint32_t>(image_data.size()));
    ar.write_bytes(image_data.data(), image_data.size());
    ar.write_u32(static_cast<uint32_t>(gif_file.size()));
    ar.write_bytes(gif_file.data(), gif_file.size());
    return;
  }
  // Everything derived from the old bytes is dropped before the new ones are read, so a reused
  // entry cannot show its previous picture.
  gif_frame = 0;
  image_data.clear();
  gif_file.clear();
  forget_gif();
  forget_bitmaps();
  path = ar.read_string();
  image_data = ar.read_block(ar.read_u32());
  // Records of version 16 and earlier have no GIF block; reading one would eat into the data that
  // follows. For them gif_file stays empty from the clear above.
  if (ar.version() > 16) gif_file = ar.read_block(ar.read_u32());
}

// Constructor and destructor are defined here because the header only forward-declares QImage and
// SwfBitmapShape, and unique_ptr needs the complete types to delete them.
image_cache_entry::image_cache_entry() = default;
image_cache_entry::~image_cache_entry() = default;

const GifStream* image_cache_entry::gif() const {
  if (!gif_decoded_) {
    // Set before the attempt, so a file that fails to decode is not parsed again on each call;
    // gif() then returns null until forget_gif is called.
    gif_decoded_ = true;
    auto stream = std::make_unique<GifStream>();
    if (!gif_file.empty() && gif_read_memory(gif_file.data(), gif_file.size(), stream.get())) gif_ = std::move(stream);
  }
  return gif_.get();
}

// Pointers obtained earlier from gif() dangle after this, so callers must fetch the stream again.
void image_cache_entry::forget_gif() {
  gif_.reset();
  gif_decoded_ = false;
}

namespace {

// The SWF form of lossless data prepared for SWF: 8-bit pictures with a
// colour table of 1 to 256 entries (4 bytes an entry when the masks say so)
// or 32-bit words alpha, red, green, blue. Other data cannot go into an SWF
// bitmap as it is.
bool LosslessFormat(const EncodedFrame& h, uint32_t source_bits, uint8_t* format, bool* alpha) {
  // LZO-packed data is refused because the caller hands the bytes after the header straight to the
  // SWF shape, without unpacking them.
  if (h.method == kMethodLzo || h.width == 0 || h.height == 0) return false;
  if (h.bits == 8) {
    if (h.palette_entries < 1 || h.palette_entries > 256) return false;
    *format = 3;
    *alpha = h.red_mask == 1 && h.green_mask == 2 && h.blue_mask == 3;
    return true;
  }
  // The masks prove that the words are already in SWF channel order. Alpha is reported only if the
  // source picture had 32 bits, since a 24-bit picture is also widened to 32-bit words here.
  if (h.bits == 32 && h.red_mask == surface_masks::kSwfRed && h.green_mask == surface_masks::kSwfGreen &&
      h.blue_mask == surface_masks::kSwfBlue) {
    *format = 5;
    *alpha = source_bits == 32;
    return true;
  }
  return false;
}

}  // namespace

bool image_cache_entry::export_swf(int, int, SwfTimeline&, const SwfMovieTimes&) {
  // Shapes of an earlier export are dropped first, so an entry that is not ready has none and the
  // image objects skip it.
  swf_shape_.reset();
  gif_frame_shapes_.clear();
  if (!swf_ready) return false;
  try {
    if (!image_data.empty()) {
      const int32_t w = static_cast<int32_t>(swf_width), h = static_cast<int32_t>(swf_height);
      if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
      // A pixel is 20 twips and the shape starts at -2, so a picture 100 pixels wide spans -2 to
      // 1998. The 0xFFFF limit above keeps these products well inside 32 bits.
      const int32_t x2 = w * 20 - 2, y2 = h * 20 - 2;
      if (!swf_lossless) {
        // The shape is given a pointer into image_data, so that vector must not be changed or
        // reallocated while the shape is in use.
        swf_shape_ = std::make_unique<SwfBitmapShape>(-2, -2, x2, y2, w, h, image_data.data(),
                                                      static_cast<uint32_t>(image_data.size()));
        return true;
      }
      if (image_data.size() <= kEncodedFrameOverhead) return false;
      EncodedFrame header;
      // Copied out rather than cast, because the byte vector is not an EncodedFrame object and
      // reading it as one would break the aliasing rules.
      std::memcpy(&header, image_data.data(), sizeof header);
      uint8_t format = 0;
      bool alpha = false;
      if (!LosslessFormat(header, swf_bits, &format, &alpha)) return false;
      swf_shape_ = std::make_unique<SwfBitmapShape>(
          -2, -2, x2, y2, format, header.width, header.height, header.palette_entries, alpha,
          image_data.data() + sizeof(EncodedFrame), static_cast<uint32_t>(image_data.size() - kEncodedFrameOverhead));
      return true;
    }
    const GifStream* stream = gif();
    // The prepared pictures are matched to the decoded ones by index, so the counts must agree
    // before anything is built.
    if (!stream || gif_frame_pixels.size() != stream->images.size()) return false;
    for (size_t k = 0; k < stream->images.size(); ++k) {
      const GifImage& image = stream->images[k];
      const GifFramePixels& frame = gif_frame_pixels[k];
      // The colour table takes 4 bytes an entry, so with 256 entries the rows begin at byte 1024.
      // The test below makes sure that the table and all padded rows are present before pointers
      // to them are handed out.
      const size_t table = size_t(frame.table_entries) * 4;
      if (frame.bytes.size() < table + size_t(SwfDefineBitsLossless::RowBytes(3, image.width)) * image.height)
        return false;
      gif_frame_shapes_.push_back(std::make_unique<SwfBitmapShape>(
          -2, -2, image.width * 20 - 2, image.height * 20 - 2, uint8_t(3), image.width, image.height,
          frame.table_entries, true, frame.bytes.data() + table, frame.bytes.data(), nullptr));
    }
    return !gif_frame_shapes_.empty();
  } catch (const SwfError&) {
    // Whatever was built before the exception is discarded, so no half-finished set of GIF shapes
    // is left for the objects to place.
    swf_shape_.reset();
    gif_frame_shapes_.clear();
    return false;
  }
}

// Compares addresses, not paths, and returns end() for an entry that is not in the list; check for
// that before erasing.
ImageList::iterator image_cache::find_position(const image_cache_entry* entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->get() == entry) return it;
  return entries_.end();
}

image_cache_entry* image_cache::find_image(const std::string& path, bool keep,
                                           std::unique_ptr<image_cache_entry>* owned) {
  // A cached entry is returned whatever keep says, and owned is then left untouched. A caller
  // passing keep as false must therefore look at owned, not at the returned pointer, to learn
  // whether it has to keep the entry alive.
  for (auto& e : entries_)
    if (same_image_path(e->path, path)) return e.get();
  if (path.empty()) return nullptr;
  auto entry = std::make_unique<image_cache_entry>();
  entry->path = path;
  // A failed load adds nothing to the cache, so the next request for the same path tries the file
  // again.
  if (!load_image_file(*entry)) return nullptr;
  image_cache_entry* raw = entry.get();
  if (keep)
    entries_.push_back(std::move(entry));
  else if (owned)
    *owned = std::move(entry);
  else
    return nullptr;  // nobody would own it
  return raw;
}

// Copies the stored data but none of what is derived from it; the clone decodes its GIF and builds
// its bitmaps on demand. swf_ready is not copied either, so clone before image_data is turned into
// JPEG bytes, as the clone would read them as a lossless frame.
std::unique_ptr<image_cache_entry> image_cache_entry::clone() const {
  auto copy = std::make_unique<image_cache_entry>();
  copy->image_data = image_data;
  copy->path = path;
  copy->use_count = use_count;
  copy->lossless_only = lossless_only;
  copy->gif_file = gif_file;
  return copy;
}

image_object::image_object(uint32_t start, uint32_t end) : timeline_object(start, end) {}

void image_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing())
    ar.write_string(path);
  else
    path = ar.read_string();
}

bool image_object::edit_properties(platform::WindowHandle parent) {
  ImageDlgData d;
  d.path = path;
  // Any answer but OK leaves both path and entry as they were.
  if (property_dialogs().RunImageDlg(d, parent) != platform::IDOK) return false;
  path = d.path;
  entry = d.entry;
  return true;
}

void image_object::release() {
  // The count is unsigned, so the test for zero keeps it from wrapping to a huge value. The entry
  // itself stays in the cache; a second release does nothing because the pointer is cleared.
  if (entry && entry->use_count > 0) --entry->use_count;
  entry = nullptr;
}

// The copy starts with a null entry and raises no use count; its picture has to be found again
// from the path before it can be drawn or exported.
ObjectPtr image_object::clone() const {
  auto* copy = new image_object(0, 0);
  copy_to(*copy);
  copy->path = path;
  return ObjectPtr(copy);
}

namespace {

constexpr int32_t kLastImageDepth = 65499;  // the long-movie clips sit at 65500

// SWF frames of times on the export's clock, kept at or below the frame
// limit; times are taken as unsigned offsets from the movie start.
class FrameClock {
 public:
  FrameClock(const SwfMovieTimes& movie, int first_frame)
      : start_(movie.start_ms), first_(first_frame), limit_(movie.frame_limit) {
    // A zero, negative or non-finite speed would break the division in frame_of, so normal speed
    // is used instead.
    speed_ = (std::isfinite(movie.play_speed) && movie.play_speed > 0) ? movie.play_speed : 1.0;
  }
  int64_t frame_of(uint64_t time_ms) const {
    const uint32_t delta = static_cast<uint32_t>(time_ms) - start_;
    // At speed 1 a frame lasts 100 ms: 250 ms after the start is first_ + 2. At speed 2 the same
    // time gives 1.25 and so first_ + 1.
    return first_ + static_cast<int64_t>(std::trunc(delta * 0.01 / speed_));
  }
  // The first time (ms) that falls into frame v.
  uint64_t time_of(int64_t v) const {
    // Inverts frame_of: at speed 1, frame first_ + 3 begins 300 ms after the start. Rounding in
    // the floating-point product can miss by a little, so the two loops below move the time until
    // it agrees with frame_of exactly.
    double t = std::ceil(double(v - first_) * 100.0 * speed_);
    uint64_t time = start_ + static_cast<uint64_t>(std::max(0.0, t));
    while (time > start_ && frame_of(time - 1) >= v) --time;
    while (frame_of(time) < v && time < uint64_t(start_) + std::numeric_limits<uint32_t>::max()) ++time;
    return time;
  }
  // A negative limit means that there is none.
  bool past_limit(int64_t v) const { return limit_ >= 0 && v > limit_; }

 private:
  uint32_t start_;
  int first_;
  int limit_;
  double speed_;
};

// At most 16384: the matrix is built in single precision, where INT32_MAX
// would round past the 32-bit range.
int32_t Scale16(int32_t object_pixels, uint32_t picture_pixels) {
  // The result is 16.16 fixed point, where 65536 is 1.0: an object 200 pixels wide showing a
  // picture of 100 gets 131072, a scale of 2.0. An unknown picture size gives 1.0 instead of a
  // division by zero.
  if (picture_pixels == 0) return 0x10000;
  const int64_t v = int64_t(object_pixels) * 65536 / picture_pixels;
  return static_cast<int32_t>(std::min<int64_t>(v, int64_t{1} << 30));
}

// Page pixels relative to the origin in twips, and object sizes in pixels,
// kept where corners anywhere in the 32-bit range cannot overflow.
int32_t Twips(int64_t page, int origin) {
  // Page position 110 with origin 10 becomes 2000 twips.
  return static_cast<int32_t>(std::clamp<int64_t>((page - origin) * 20, -(int64_t{1} << 29), int64_t{1} << 29));
}
// The difference is taken in 64 bits because two corners far apart can exceed the 32-bit range.
int32_t Span(int32_t low, int32_t high) { return static_cast<int32_t>(std::min<int64_t>(int64_t{high} - low, 1 << 26)); }

}  // namespace

int image_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie,
                             int depth, int first_frame) {
  if (!entry) return 1;
  // A rectangle dragged past its opposite corner shows the picture where it
  // lies on the page, not mirrored off to the side.
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  const int32_t w = Span(r.left, r.right), h = Span(r.top, r.bottom);
  if (SwfBitmapShape* shape = entry->swf_shape()) {
    // The shape is shared by all objects showing this entry, so position, scale and the defined
    // flag are set anew right before each placement.
    shape->translate_x = Twips(r.left, x_origin) - 2;
    shape->translate_y = Twips(r.top, y_origin) - 2;
    shape->scale_x = Scale16(w, entry->swf_width);
    shape->scale_y = Scale16(h, entry->swf_height);
    // Left undefined for the first user, so that its placement brings the definition along; later
    // users refer to the one already written.
    shape->SetDefined(first_user == 0);
    return swf_place_and_remove(timeline, *shape, depth, swf_object_frames(*this, movie, first_frame, false));
  }
  const auto& shapes = entry->gif_frame_shapes();
  const GifStream* stream = entry->gif();
  if (shapes.empty() || !stream || stream->images.size() != shapes.size()) return 1;
  // Also protects the subtraction below, which would wrap around if the end came before the start.
  if (start_ms >= end_ms) return 1;

  const FrameClock clock(movie, first_frame);
  const uint64_t start = start_ms, duration = end_ms - start_ms;
  const int32_t scale_x = Scale16(w, entry->swf_width), scale_y = Scale16(h, entry->swf_height);
  auto position = [&](SwfBitmapShape& shape, const GifImage& image) {
    // The picture's offset in the GIF screen is scaled with the object.
    shape.translate_x = static_cast<int32_t>(Twips(r.left, x_origin) +
                                             int64_t(image.left) * 20 * w / std::max<uint32_t>(1, entry->swf_width) - 2);
    shape.translate_y = static_cast<int32_t>(Twips(r.top, y_origin) +
                                             int64_t(image.top) * 20 * h / std::max<uint32_t>(1, entry->swf_height) - 2);
    shape.scale_x = scale_x;
    shape.scale_y = scale_y;
  };

  // The first user writes the definitions of all pictures where it starts,
  // which is no later than any other object of this file shows one of them.
  const int64_t first_v = clock.frame_of(start);
  if (clock.past_limit(first_v)) return 1;
  for (auto& shape : shapes) {
    if (first_user) {
      shape->SetDefined(false);
      // With the not-placed flag on, AddObject contributes the definition alone; the flag is
      // cleared again so that the loop below can place the shape.
      shape->SetNotPlaced(true);
      timeline.GetFrame(static_cast<int32_t>(first_v)).AddObject(*shape);
      shape->SetNotPlaced(false);
    }
  }

  // With background index 0 the first picture stays on screen as a base and the others are laid
  // over it, much as compose_frame leaves earlier pixels standing under transparent ones.
  const bool has_base = stream->background_index == 0;
  SwfBitmapShape* base = nullptr;
  int32_t base_depth = 0;
  SwfBitmapShape* previous = nullptr;  // the picture shown last, unless it is the base
  int32_t previous_depth = 0;
  int64_t last_v = -1;
  int placements = 0;
  uint64_t m = 0;
  bool stop = false;
  // One round is one pass through the GIF; m is the time used so far, and passes repeat until it
  // reaches the object's duration.
  for (int round = 0; m < duration && !stop; ++round) {
    for (size_t k = 0; k < shapes.size() && m < duration; ++k) {
      SwfBitmapShape& shape = *shapes[k];
      const GifImage& image = stream->images[k];
      const bool is_base = has_base && k == 0;
      int64_t v = clock.frame_of(start + m);
      // Two placements never share a frame: a picture due in a frame already taken moves to the
      // next one.
      if (v <= last_v) v = last_v + 1;
      // The base is placed once, in the first round. In later rounds its turn still takes up time
      // and removes the picture above it, leaving the base visible alone.
      const bool place = !(is_base && round > 0);
      if (clock.past_limit(v) || (place && depth + placements > kLastImageDepth)) {
        stop = true;
        break;
      }
      m += uint64_t(image.delay) * 10 + 10;
      // A picture too short to reach the next frame is stretched to it. At speed 1, from the movie
      // start, a delay of 3 gives 40 ms, still frame 0, so m moves on to 100.
      if (clock.frame_of(start + m) == v) m = clock.time_of(v + 1) - start;
      SwfFrame& frame = timeline.GetFrame(static_cast<int32_t>(v));
      if (previous) {
        // The shape's depth is mutable state, so it is set back to the depth this picture was
        // placed at before the removal is recorded.
        previous->SetDepth(previous_depth);
        frame.RemoveObject(*previous);
        previous = nullptr;
      }
      if (!place) continue;
      position(shape, image);
      shape.SetDefined(true);
      // Each placement takes a fresh depth, counted up from the object's own.
      shape.SetDepth(depth + placements);
      frame.AddObject(shape);
      last_v = v;
      if (is_base) {
        base = &shape;
        base_depth = depth + placements;
      } else {
        previous = &shape;
        previous_depth = depth + placements;
      }
      ++placements;
    }
  }
  if (placements == 0) return 1;
  int64_t end_v = clock.frame_of(end_ms);
  // The last picture stays for at least one frame, even if the object ends in the frame where it
  // was placed.
  if (end_v <= last_v) end_v = last_v + 1;
  // Beyond the frame limit no removal is written, but the depths already used must still be
  // reported so that the next object does not reuse them.
  if (clock.past_limit(end_v)) return 1 + placements;
  SwfFrame& end_frame = timeline.GetFrame(static_cast<int32_t>(end_v));
  if (previous) {
    previous->SetDepth(previous_depth);
    end_frame.RemoveObject(*previous);
  }
  if (base) {
    base->SetDepth(base_depth);
    end_frame.RemoveObject(*base);
  }
  // A GIF with a base and two more pictures, shown for two full rounds, makes 1 + 2 * 2 = 5
  // placements and returns 6. Starting at depth 10 it fills 10 to 14.
  return 1 + placements;
}

// ---- drawing ------------------------------------------------------------------------

namespace {

// Resampled copies larger than this are not kept: such a picture is
// stretched from the drawing picture instead (a zoomed view of a large
// picture would otherwise hold gigabytes).
constexpr int64_t kMaxScaledPixels = int64_t(1) << 24;

// A bottom-up DIB section as a top-down image of its own.
QImage image_from_dib(const Bitmap& dib) {
  if (dib.width <= 0 || dib.height <= 0) return {};
  const bool alpha = dib.bits == 32;
  QImage out(dib.width, dib.height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_BGR888);
  if (out.isNull()) return {};
  // Rows are copied one by one at their pixel length, since the padding at the end of a row may
  // differ between the DIB and the QImage.
  const size_t row = size_t(dib.width) * (alpha ? 4 : 3);
  if (dib.pixels.size() < size_t(dib.stride) * dib.height || size_t(dib.stride) < row) return {};
  for (int y = 0; y < dib.height; ++y) std::memcpy(out.scanLine(y), dib.top_row(y), row);
  return out;
}

}  // namespace

QImage gif_frame_to_dib(const GifStream& stream, int index) {
  if (index < 0 || size_t(index) >= stream.images.size()) return {};
  const GifImage& image = stream.images[size_t(index)];
  const GifColorMap* map = stream.color_map(image);
  if (!map || map->empty() || image.width == 0 || image.height == 0) return {};
  if (image.pixels.size() < size_t(image.width) * image.height) return {};
  QImage out(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  const int entries = map->count();
  for (int y = 0; y < image.height; ++y) {
    auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    const uint8_t* src = image.pixels.data() + size_t(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      const int i = src[x];
      // Tested before the map bound, so a transparent index lying past the end of the colour map
      // still gives a transparent pixel rather than black.
      if (i == image.transparent_index) {
        dst[x] = 0;
      } else if (i < entries) {
        const uint8_t* c = map->rgb.data() + size_t(i) * 3;
        // Packed as alpha, red, green, blue: the colour 255, 128, 0 becomes 0xFFFF8000. With full
        // alpha the premultiplied value equals the plain one.
        dst[x] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      } else {
        dst[x] = 0xFF000000u;
      }
    }
  }
  return out;
}

bool gif_compose_frame(QImage& dest, int left, int top, const QImage& frame, bool opaque_only) {
  auto is32 = [](const QImage& i) {
    return i.format() == QImage::Format_ARGB32_Premultiplied || i.format() == QImage::Format_ARGB32;
  };
  if (dest.isNull() || frame.isNull() || !is32(dest) || !is32(frame)) return false;
  // The sums are made in 64 bits so that a large offset cannot overflow and pass the test. The row
  // copies below have no bounds checks of their own.
  if (left < 0 || top < 0 || int64_t(left) + frame.width() > dest.width() ||
      int64_t(top) + frame.height() > dest.height())
    return false;
  for (int y = 0; y < frame.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(frame.constScanLine(y));
    auto* dst = reinterpret_cast<uint32_t*>(dest.scanLine(top + y)) + left;
    if (!opaque_only) {
      // A plain copy also carries transparent pixels over, erasing what dest showed there.
      std::memcpy(dst, src, size_t(frame.width()) * 4);
      continue;
    }
    for (int x = 0; x < frame.width(); ++x)
      if (src[x] >> 24) dst[x] = src[x];
  }
  return true;
}

std::pair<int, int> image_cache_entry::size() const {
  if (const GifStream* stream = gif()) return {stream->width, stream->height};
  // JPEG bytes have no EncodedFrame header, so the size recorded by the SWF preparation is used;
  // reading a header from them would give nonsense.
  if (swf_ready && !swf_lossless && !image_data.empty()) return {int(swf_width), int(swf_height)};
  if (image_data.size() >= sizeof(EncodedFrame)) {
    EncodedFrame header;
    std::memcpy(&header, image_data.data(), sizeof header);
    return {header.width, header.height};
  }
  return {0, 0};
}

void image_cache_entry::forget_bitmaps() {
  bitmap_.reset();
  scaled_.reset();
}

void image_cache_entry::make_bitmap() {
  // An existing picture is kept without checking it against the data, which is why forget_bitmaps
  // must follow a change.
  if (bitmap_) return;
  if (!image_data.empty()) {
    // The SWF preparation may have left JPEG bytes in an export's copy.
    std::unique_ptr<Bitmap> dib = swf_ready && !swf_lossless
                                      ? jpeg_decode_to_dib(image_data.data(), image_data.size())
                                      : lossless_to_dib(image_data.data(), image_data.size());
    QImage picture = dib ? image_from_dib(*dib) : QImage();
    if (!picture.isNull()) bitmap_ = std::make_unique<QImage>(std::move(picture));
    return;
  }
  const GifStream* stream = gif();
  if (!stream || stream->width == 0 || stream->height == 0) return;
  QImage screen(stream->width, stream->height, QImage::Format_ARGB32_Premultiplied);
  if (screen.isNull()) return;
  // A new QImage has undefined contents, and picture 0 need not cover the whole screen.
  screen.fill(0);
  // Must be stored before compose_frame runs, as that method draws into bitmap_ and does nothing
  // without it.
  bitmap_ = std::make_unique<QImage>(std::move(screen));
  gif_frame = 0;
  compose_frame(0);
}

void image_cache_entry::compose_frame(int frame) {
  const GifStream* stream = gif();
  if (!stream || frame < 0 || size_t(frame) >= stream->images.size()) return;
  const QImage picture = gif_frame_to_dib(*stream, frame);
  const GifImage& image = stream->images[size_t(frame)];
  // The screen is not cleared first, so pixels outside this picture, and with background index 0
  // those under its transparent ones, keep what was composed before.
  if (bitmap_) gif_compose_frame(*bitmap_, image.left, image.top, picture, stream->background_index == 0);
}

int image_cache_entry::frame_count() const {
  const GifStream* stream = gif();
  return stream ? static_cast<int>(stream->images.size()) : 1;
}

int image_cache_entry::frame_index() const { return gif() ? gif_frame : 0; }

uint32_t image_cache_entry::frame_duration() {
  const GifStream* stream = gif();
  if (!stream || stream->images.empty()) return 0;
  // An index outside the GIF falls back to the first picture, so the lookup below stays in range.
  if (gif_frame < 0 || size_t(gif_frame) >= stream->images.size()) gif_frame = 0;
  return uint32_t(stream->images[size_t(gif_frame)].delay) * 10 + 10;
}

bool image_cache_entry::next_frame() {
  const GifStream* stream = gif();
  if (!stream) return false;
  const int count = static_cast<int>(stream->images.size());
  if (count <= 1) return true;
  // A missing drawing picture is built here with gif_frame set to 0, so the step then leads to
  // picture 1.
  make_bitmap();
  gif_frame = (gif_frame + 1 >= count || gif_frame < 0) ? 0 : gif_frame + 1;
  compose_frame(gif_frame);
  return true;
}

bool image_cache_entry::set_frame(int n) {
  const GifStream* stream = gif();
  if (!stream) return false;
  const int count = static_cast<int>(stream->images.size());
  if (count <= 1) return true;
  make_bitmap();
  // Wraps in both directions, as % keeps the sign of n in C++: with 4 pictures, -1 becomes 3 and 9
  // becomes 1.
  gif_frame = ((n % count) + count) % count;
  compose_frame(gif_frame);
  return true;
}

bool image_cache_entry::set_frame_at_time(uint32_t t) {
  const GifStream* stream = gif();
  if (!stream || stream->images.size() <= 1) return false;
  uint64_t total = 0;
  for (const GifImage& image : stream->images) total += uint64_t(image.delay) * 10 + 10;
  // The total cannot be zero, because every picture adds at least 10 ms. With delays 9 and 4 the
  // pictures last 100 and 50 ms; t = 260 leaves 110 of 150, and the running sum first exceeds that
  // at picture 1.
  const uint64_t r = t % total;
  uint64_t sum = 0;
  int chosen = 0;
  for (size_t i = 0; i < stream->images.size(); ++i) {
    sum += uint64_t(stream->images[i].delay) * 10 + 10;
    if (sum > r) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  // Has to come before the comparison: building the picture resets gif_frame to 0, and comparing
  // with the old index could skip a composition that is still needed.
  make_bitmap();
  if (chosen == gif_frame) return true;
  gif_frame = chosen;
  compose_frame(chosen);
  return true;
}

void image_cache_entry::draw(QPainter& dc, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  make_bitmap();
  if (!bitmap_) return;
  const QImage* source = bitmap_.get();
  // At its own size a picture needs no resampling, and a GIF changes from picture to picture, so
  // in both cases the cached copy is dropped.
  if ((w == bitmap_->width() && h == bitmap_->height()) || image_data.empty()) {
    scaled_.reset();
  } else if (!bitmap_->hasAlphaChannel() || scaled_) {
    // Pictures without alpha are resampled smoothly, once per size.
    if (!scaled_ || scaled_->width() != w || scaled_->height() != h) {
      // The outdated copy goes before the size test, so if the new size is too large or resampling
      // fails, bitmap_ is stretched instead of a copy of the wrong size.
      scaled_.reset();
      if (int64_t(w) * h <= kMaxScaledPixels) {
        Owned<ImageSurface> picture(lossless_decode(image_data.data(), image_data.size()));
        Owned<ImageSurface> resized(picture ? surface_resize_smooth(picture.get(), w, h) : nullptr);
        std::unique_ptr<Bitmap> dib = resized ? surface_to_dib(resized.get()) : nullptr;
        QImage scaled = dib ? image_from_dib(*dib) : QImage();
        if (!scaled.isNull()) scaled_ = std::make_unique<QImage>(std::move(scaled));
      }
    }
    if (scaled_) source = scaled_.get();
  }
  dc.save();
  // Hint and composition mode are set between save and restore, so the caller's painter settings
  // are unchanged afterwards.
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
  dc.drawImage(QRect(x, y, w, h), *source, source->rect());
  dc.restore();
}

void image_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) {
  if (!dc) return;
  if (quality == 0) {
    const platform::Rect view{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                       view_coord(y_off, y2, zoom)};
    draw_xor_outline(*dc, view, [](QPainter& p, const platform::Rect& r) {
      const platform::Rect n = r.normalized();
      p.drawRect(platform::to_outline_qrect(n));
    });
    return;
  }
  if (!entry || !entry->has_picture()) return;
  // The GIF picture is chosen right before drawing because other objects may share the entry.
  // Outside the object's time span, whose end counts as inside, the picture selected last is
  // shown.
  if (start_ms <= time_ms && time_ms <= end_ms) entry->set_frame_at_time(time_ms - start_ms);
  // A rectangle dragged past its opposite corner shows the picture where it
  // lies, as the movie does.
  const double f = zoom * 0.01;
  // Converting a double beyond the int range is undefined in C++, so the value is clamped first.
  auto whole = [](double v) { return static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9))); };
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  // Width and height come from the object's own size, not from rounded view edges, so they do not
  // vary as the view scrolls. From x1 = 10 to x2 = 21 at zoom 150 the width is 16.5, cut to 16.
  entry->draw(*dc, r.left, r.top, whole(f * std::fabs(double(x2) - x1)), whole(f * std::fabs(double(y2) - y1)));
}
