#include "editor/frame_composer.h"

#include <algorithm>
#include <new>
#include <set>
#include <unordered_map>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "movie/shown_frames.h"
#include "movie/vistrel.h"
#include "swf/cover_rect_list.h"

namespace {

constexpr int kMaxSide = 9000;

uint32_t Opaque(uint32_t colorref) {
  return 0xFF000000u | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

platform::Rect Intersect(const platform::Rect& a, const platform::Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// A stored coordinate less the capture's, kept where adding a picture's
// size cannot overflow (projects are outside input).
int Offset(int32_t a, int32_t b) { return int(std::clamp<int64_t>(int64_t(a) - b, -(1 << 30), 1 << 30)); }

bool Empty(const platform::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Entries after a missing or unknown one are never painted.
bool Paintable(const rect_item& record, int slot) {
  return record.images[slot] && record.sizes[slot] &&
         (record.entry_kind[slot] == ENTRY_ENCODED || record.entry_kind[slot] == ENTRY_JPEG);
}

}  // namespace

bool FrameComposer::Size(const vistrel& movie) {
  Clear();
  const platform::Rect& capture = movie.capture_rect;
  const int64_t w = int64_t(capture.right) - capture.left, h = int64_t(capture.bottom) - capture.top;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  try {
    pixels_.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    pixels_ = {};
    return false;
  }
  movie_ = &movie;
  capture_ = capture;
  width_ = int(w);
  height_ = int(h);
  canvas_ = Opaque(movie.canvas_color);
  return true;
}

bool FrameComposer::ShowOpening(const vistrel& movie, const std::list<std::unique_ptr<rect_item>>& frames,
                                size_t readable) {
  if (!Size(movie)) return false;
  // No movie: nothing may lock or walk the list (its owner may hold it)
  // until Build, so no composition follows and nothing looks stale.
  movie_ = nullptr;
  Fill();
  bool first = true;
  size_t i = 0;
  for (auto it = frames.begin(); it != frames.end() && i < readable; ++it, ++i) {
    const rect_item& record = **it;
    const int64_t from = record_shown_from(record, first, movie.start_ms);
    first = false;
    if (from < 0 || record.is_switched_off()) continue;
    // Records are shown in list order: one shown later ends the opening.
    if (from > 0) break;
    Apply(record);
  }
  last_ = -1;
  return true;
}

bool FrameComposer::Build(const vistrel& movie, int checkpoint_spacing) {
  if (!Size(movie)) return false;
  const int spacing = std::max(1, checkpoint_spacing);

  signature_ = Signature(movie);
  ConstFrameLock lists(&movie.frame_lists);
  bool first = true;
  for (const auto& record : lists->frames) {
    const int64_t from = record_shown_from(*record, first, movie.start_ms);
    first = false;
    if (from < 0 || record->is_switched_off()) continue;
    frames_.push_back(record.get());
    // A list out of time order shows each record from the latest time any
    // record before it is shown.
    shown_from_.push_back(shown_from_.empty() ? from : std::max(from, shown_from_.back()));
  }

  // One walk over the frames with the pile of visible rectangles; a record
  // leaves the owners once its last visible piece is covered.
  CoverRectList pile;
  std::set<uint32_t> owners;
  std::unordered_map<const void*, uint32_t> index_of;
  for (size_t i = 0; i < frames_.size(); ++i) index_of[frames_[i]] = uint32_t(i);
  const platform::Rect area{0, 0, width_, height_};
  for (size_t i = 0; i < frames_.size(); ++i) {
    const rect_item& record = *frames_[i];
    for (int slot = 0; slot < std::min<int>(record.count, kFrameSlots); ++slot) {
      if (!Paintable(record, slot)) break;
      const platform::Rect r = EntryArea(record, slot);
      if (Empty(Intersect(r, area))) continue;
      pile.AddRect(Intersect(r, area), frames_[i]);
      owners.insert(uint32_t(i));
    }
    for (size_t pos = pile.GetCoveredHeadPosition(); pos;) {
      const void* gone = pile.GetNextCovered(pos);
      if (const auto at = index_of.find(gone); at != index_of.end()) owners.erase(at->second);
    }
    const int since = checkpoints_.empty() ? int(i) + 1 : int(i) - checkpoints_.back().frame;
    if (checkpoints_.empty() || since >= std::max<int>(spacing, int(owners.size()) / 2))
      checkpoints_.push_back(Checkpoint{int(i), std::vector<uint32_t>(owners.begin(), owners.end())});
  }
  Fill();
  last_ = -1;
  return true;
}

uint64_t FrameComposer::Signature(const vistrel& movie) {
  // FNV-1a over what decides which records show and what they paint.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  ConstFrameLock lists(&movie.frame_lists);
  mix(lists->frames.size());
  mix(movie.start_ms);
  for (const auto& r : lists->frames) {
    mix(reinterpret_cast<uintptr_t>(r.get()));
    mix(r->time_ms);
    mix(uint64_t(r->count) << 8 | r->disabled_count);
    mix(reinterpret_cast<uintptr_t>(r->images[0]));
  }
  return h;
}

bool FrameComposer::Stale() const { return movie_ && Signature(*movie_) != signature_; }

void FrameComposer::Clear() {
  movie_ = nullptr;
  pixels_ = {};
  frames_.clear();
  shown_from_.clear();
  checkpoints_.clear();
  width_ = height_ = 0;
  last_ = kNone;
}

const rect_item* FrameComposer::record(int index) const {
  return index >= 0 && index < frame_count() ? frames_[size_t(index)] : nullptr;
}

int FrameComposer::FrameAt(uint32_t ms) const {
  const auto after = std::upper_bound(shown_from_.begin(), shown_from_.end(), int64_t(ms));
  return int(after - shown_from_.begin()) - 1;
}

int FrameComposer::ComposeFrame(int index) {
  if (!ready()) return -1;
  index = std::clamp(index, -1, frame_count() - 1);
  if (index == last_) return index;
  ConstFrameLock lists(&movie_->frame_lists);
  if (index < 0) {
    Fill();
    return last_ = index;
  }
  // The checkpoint at or before the frame.
  const auto next = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), index,
                                     [](int i, const Checkpoint& c) { return i < c.frame; });
  const Checkpoint& from = *std::prev(next);
  const int restart_cost = int(from.owners.size()) + (index - from.frame);
  if (last_ >= 0 && index > last_ && index - last_ <= restart_cost) {
    // Forward within reach: the picture already holds the frames up to last_.
    for (int i = last_ + 1; i <= index; ++i) Apply(*frames_[size_t(i)]);
    return last_ = index;
  }
  // Seeking starts from the canvas colour, so that no pixel of a later
  // frame stays where the earlier frames paint nothing.
  Fill();
  for (uint32_t owner : from.owners) Apply(*frames_[owner]);
  for (int i = from.frame + 1; i <= index; ++i) Apply(*frames_[size_t(i)]);
  return last_ = index;
}

size_t FrameComposer::coverage_size() const {
  size_t n = 0;
  for (const Checkpoint& c : checkpoints_) n += c.owners.size();
  return n;
}

void FrameComposer::Fill() { std::fill(pixels_.begin(), pixels_.end(), canvas_); }

platform::Rect FrameComposer::EntryArea(const rect_item& record, int slot) const {
  const platform::Rect& r = record.rects[slot];
  platform::Rect a{Offset(r.left, capture_.left), Offset(r.top, capture_.top), Offset(r.right, capture_.left),
                   Offset(r.bottom, capture_.top)};
  // An encoded picture paints its own size from the corner, whatever the
  // rectangle says; its header tells the size without decoding.
  if (record.entry_kind[slot] == ENTRY_ENCODED && record.sizes[slot] >= sizeof(EncodedFrame)) {
    const auto* head = reinterpret_cast<const EncodedFrame*>(record.images[slot]);
    a.right = a.left + head->width;
    a.bottom = a.top + head->height;
  }
  return a;
}

void FrameComposer::Apply(const rect_item& record) {
  for (int slot = 0; slot < std::min<int>(record.count, kFrameSlots); ++slot) {
    if (!Paintable(record, slot)) return;
    const int x0 = Offset(record.rects[slot].left, capture_.left), y0 = Offset(record.rects[slot].top, capture_.top);
    // Pictures in the screen's usual forms are copied straight from the
    // decoder; any other form goes through a 24- or 32-bit bitmap first.
    if (record.entry_kind[slot] == ENTRY_ENCODED) {
      Owned<ImageSurface> s(lossless_decode(record.images[slot], record.sizes[slot]));
      if (!s) return;
      const bool bgrx = s->bits == 32 && s->red_mask == 0xFF0000 && s->green_mask == 0xFF00 && s->blue_mask == 0xFF;
      const bool bgr = s->bits == 24 && s->palette_entries == 0;
      if (bgrx || bgr) {
        Paint(x0, y0, s->width, s->height, bgrx ? 4 : 3, [&](int y) { return s->row(y); });
        continue;
      }
      std::unique_ptr<Bitmap> part = surface_to_dib(s.get());
      if (!part || !PaintBitmap(x0, y0, *part)) return;
    } else {
      std::unique_ptr<Bitmap> part = jpeg_decode_to_dib(record.images[slot], record.sizes[slot]);
      if (!part || !PaintBitmap(x0, y0, *part)) return;
    }
  }
}

bool FrameComposer::PaintBitmap(int x0, int y0, const Bitmap& part) {
  if (part.bits != 24 && part.bits != 32) return false;
  if (part.pixels.size() < size_t(part.stride) * size_t(part.height)) return false;
  Paint(x0, y0, part.width, part.height, part.bits / 8, [&](int y) { return part.top_row(y); });
  return true;
}

template <class Row>
void FrameComposer::Paint(int x0, int y0, int w, int h, int bytes, Row&& row) {
  const int left = std::max(0, x0), right = std::min(width_, x0 + w);
  const int top = std::max(0, y0), bottom = std::min(height_, y0 + h);
  for (int y = top; y < bottom; ++y) {
    const uint8_t* src = row(y - y0) + size_t(left - x0) * bytes;
    uint32_t* dst = pixels_.data() + size_t(y) * width_ + left;
    for (int x = left; x < right; ++x, src += bytes)
      *dst++ = 0xFF000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
  }
}

std::list<track_point>::const_iterator track_point_at(const std::list<track_point>& points, uint32_t time_ms) {
  if (points.empty()) return points.end();
  auto in_force = points.begin();
  for (auto it = points.begin(); it != points.end() && it->time_ms <= time_ms; ++it) in_force = it;
  return in_force;
}

PointerPlace pointer_place_at(const std::list<track_point>& points, uint32_t time_ms) {
  PointerPlace place;
  const auto a = track_point_at(points, time_ms);
  if (a == points.end()) return place;
  place.point = &*a;
  place.x = a->x, place.y = a->y;
  const auto b = std::next(a);
  if (b == points.end() || time_ms < a->time_ms) return place;
  if (b->time_ms <= a->time_ms) {
    place.x = b->x, place.y = b->y;
    return place;
  }
  const double f = std::min(1.0, double(time_ms - a->time_ms) / double(b->time_ms - a->time_ms));
  place.x = static_cast<int>(a->x + (double(b->x) - a->x) * f);
  place.y = static_cast<int>(a->y + (double(b->y) - a->y) * f);
  return place;
}
