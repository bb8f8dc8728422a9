// The whole-movie operations that re-derive changed rectangles with the
// capture's differencing: shrinking frames and cutting a span of time.
// Each comparison has its own differencing state, so these never touch the
// values a running capture works with.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/frame_codec.h"
#include "imaging/frame_diff.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"

namespace {

// Rebuilds frame pictures by comparing composed screens: shrinking splits a frame's large
// rectangles where two separate parts changed, and cutting a span replaces the first frame after
// it with what differs across the cut. Both draw frames in time order onto a composite, look for
// differences with find_changes and copy them out with cut_surface. New pictures are encoded
// before old ones are released, so a failed encoding leaves a frame's entries as they were.
// movie_compose_surface locks the frame lists itself and is therefore called before the lock is
// taken for the changes.
struct piece {
  platform::Rect rect;
  Owned<ImageSurface> pixels;
  int64_t area() const { return int64_t(rect.right - rect.left) * (rect.bottom - rect.top); }
};

// Returns a new surface that the caller owns, or null for an empty size or a failed allocation.
// The pixels are zeroed first so that whatever the blit leaves unwritten has a fixed value.
ImageSurface* cut_surface(const ImageSurface* from, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  ImageSurface* part = surface_alloc(w, h, from->bits, from->palette_entries, from->red_mask, from->green_mask,
                                     from->blue_mask);
  if (!part) return nullptr;
  std::memcpy(part->palette(), from->palette(), from->palette_bytes());
  std::memset(part->pixels(), 0, part->pixel_bytes());
  surface_blit(part, 0, 0, from, x, y, w, h);
  return part;
}

// Up to two rectangles (in `area`'s coordinates) where a and b differ; both
// show `area` and have its size.
int find_changes(const ImageSurface* a, const ImageSurface* b, const platform::Rect& area, int split_gap,
                 platform::Rect out[2]) {
  // A mismatch in depth, size or pitch gives -1, which rederive treats as no split and
  // delete_time_range clamps to no changes.
  if (a->bits != b->bits || a->width != b->width || a->height != b->height || a->pitch != b->pitch) return -1;
  frame_diff_state state;
  state.split_gap = split_gap;
  prepare_frame_compare(state, area);
  compare_frame_buffers(state, a->pixels(), b->pixels(), a->bits, a->width, a->height, a->pitch);
  int n = 0;
  for (int i = 0; i < state.changed_count && i < 2; ++i) {
    // kept inside the compared area whatever the differencing grew
    const platform::Rect c = state.changed_rect[i].intersected(area);
    // Empty intersections are dropped, so the result can be lower than changed_count while out
    // stays packed from index 0.
    if (!c.empty()) out[n++] = c;
  }
  return n;
}

// New entries for frame F against the screen before it, or false when any
// step failed (F is then left as it was).
bool rederive(rect_item& frame, const ImageSurface* composite, const platform::Rect& capture) {
  // Only entries above 4096 pixels are candidates for splitting: 64 x 64 goes to small at once, 65
  // x 64 to big. All work is done on decoded copies, which is what lets a failure leave the frame
  // alone.
  std::vector<piece> big, small;
  for (int i = 0; i < frame.count; ++i) {
    piece p{frame.rects[i], Owned<ImageSurface>(lossless_decode(frame.images[i], frame.sizes[i]))};
    if (!p.pixels || frame.entry_kind[i] != ENTRY_ENCODED) return false;
    (p.area() > 4096 ? big : small).push_back(std::move(p));
  }
  // Each round tries every candidate once, and the parts of a split become candidates of the next
  // round, until nothing splits or the entry limit is reached.
  for (int round = 0; !big.empty() && round < 64; ++round) {
    std::vector<piece> pieces;
    size_t walked = 0;
    for (; walked < big.size();) {
      piece& item = big[walked++];
      bool split = false;
      // The size is tested again because parts of an earlier split enter big whatever their area;
      // the small ones drop through to small here.
      if (item.area() >= 4097 && item.pixels->bits == composite->bits) {
        const int w = item.rect.right - item.rect.left, h = item.rect.bottom - item.rect.top;
        Owned<ImageSurface> under(
            cut_surface(composite, item.rect.left - capture.left, item.rect.top - capture.top, w, h));
        platform::Rect found[2];
        // Only a split into exactly two rectangles counts. A single smaller rectangle does not
        // shrink the entry, and a part equal to the whole item is refused because it would come
        // back unchanged in the next round.
        if (under && under->pitch == item.pixels->pitch &&
            find_changes(under.get(), item.pixels.get(), item.rect, 16, found) == 2 &&
            !(found[0] == item.rect) && !(found[1] == item.rect)) {
          for (const platform::Rect& r : found) {
            Owned<ImageSurface> part(cut_surface(item.pixels.get(), r.left - item.rect.left, r.top - item.rect.top,
                                                 r.right - r.left, r.bottom - r.top));
            if (!part) return false;
            pieces.push_back({r, std::move(part)});
          }
          split = true;
        }
      }
      if (!split) small.push_back(std::move(item));
      // The sum is the entry count if work stopped now. A split raises it by one, so a frame that
      // starts with two entries ends with seven at most.
      if (pieces.size() + (big.size() - walked) + small.size() > 6) break;
    }
    std::vector<piece> next;
    for (size_t i = walked; i < big.size(); ++i) next.push_back(std::move(big[i]));
    for (auto& p : pieces) next.push_back(std::move(p));
    big = std::move(next);
    if (small.size() + big.size() > 6) {
      for (auto& p : big) small.push_back(std::move(p));
      big.clear();
    }
  }
  for (auto& p : big) small.push_back(std::move(p));
  if (small.size() > static_cast<size_t>(kMaxFrameEntries)) return false;
  // Everything is encoded before the frame is touched; if one piece fails, the finished ones are
  // freed here, since no frame owns them yet.
  std::vector<std::pair<EncodedFrame*, uint32_t>> encoded;
  for (auto& p : small) {
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(p.pixels.get(), &length, kMethodZlib9);
    if (!e) {
      for (auto& done : encoded) surface_free(done.first);
      return false;
    }
    encoded.emplace_back(e, length);
  }
  frame.release_images();
  frame.count = static_cast<uint8_t>(small.size());
  for (size_t i = 0; i < small.size(); ++i) {
    frame.rects[i] = small[i].rect;
    frame.entry_kind[i] = ENTRY_ENCODED;
    frame.set_image(static_cast<int>(i), encoded[i].first, encoded[i].second);
  }
  return true;
}

}  // namespace

// Returns 1 when all frames were walked. It returns 0 if some frame already has more than two
// entries, if there is no first picture to start from, or after a cancel, which keeps the frames
// rebuilt so far.
int vistrel::compress(ProgressSink* progress) {
  {
    ConstFrameLock lists(&frame_lists);
    for (const auto& f : lists->frames)
      if (f->count > 2) return 0;
    if (lists->frames.empty() || lists->frames.front()->count == 0) return 0;
  }
  Owned<ImageSurface> composite(movie_compose_surface(*this));
  if (!composite) return 0;
  FrameLock lists(&frame_lists);
  FrameList& frames = lists->frames;
  if (progress) progress->SetRange(static_cast<int32_t>(frames.size()));
  int index = 0;
  for (auto& f : frames) {
    // Frames are rebuilt one at a time, so a cancel leaves whole frames. A
    // frame that cannot be rebuilt stays as it was; the others still shrink.
    if (progress && progress->IsCancelled()) return 0;
    if (progress) progress->SetPos(index);
    // The first frame has no screen before it to compare with, so it is only composed.
    if (index++ > 0 && f->count > 0) rederive(*f, composite.get(), capture_rect);
    // This has to follow rederive: composed earlier, the frame would be compared with a screen
    // that already shows it.
    movie_compose_frame(composite.get(), *f, capture_rect);
  }
  if (progress) progress->Complete();
  return 1;
}

// The times from and to count from the movie's start, while F and T are on the clock of the stored
// times; both ends belong to the span. With start 1000, from 2000 and to 5000, items at 3000 to
// 6000 go and a frame at 6500 moves to 3500.
void vistrel::delete_time_range(uint32_t from, uint32_t to, const std::vector<const rect_item*>& at_range,
                                const std::vector<const rect_item*>& after_range) {
  if (to < from) return;
  const uint32_t S = start_ms, span = to - from;
  const uint32_t F = S + from, T = S + to;
  // Comparing lengths keeps the unsigned subtraction from wrapping; a span longer than the movie
  // leaves it with length 0.
  end_ms = end_ms - start_ms >= span ? end_ms - span : start_ms;

  // The screen just before the span and the screen at the first frame after
  // it, both composed from the movie itself: the coverage lists only say
  // that there is a frame inside the span and one after it.
  Owned<ImageSurface> before_cut, after_cut;
  bool from_beginning = true;
  const bool rebuild = !at_range.empty() && !after_range.empty();
  if (rebuild) {
    before_cut.reset(movie_compose_surface(*this));
    after_cut.reset(movie_compose_surface(*this));
  }
  // Held to the end: the track's lock, taken below, comes after it.
  FrameLock lists(&frame_lists);
  FrameList& frames = lists->frames;
  if (rebuild) {
    bool first_after_seen = false;
    for (const auto& f : frames) {
      if (f->time_ms < F) {
        from_beginning = false;
        movie_compose_frame(before_cut.get(), *f, capture_rect);
      }
      // after_cut also takes in the frames about to be deleted and the first one past T, then the
      // walk stops at the second one past T.
      if (f->time_ms > T) {
        if (first_after_seen) break;
        first_after_seen = true;
      }
      movie_compose_frame(after_cut.get(), *f, capture_rect);
    }
  }

  // The pointer stays valid through the loop because only frames inside the span are erased.
  rect_item* first_after = nullptr;
  for (auto it = frames.begin(); it != frames.end();) {
    if ((*it)->time_ms >= F && (*it)->time_ms <= T) {
      it = frames.erase(it);
      continue;
    }
    if ((*it)->time_ms > T) {
      (*it)->time_ms -= span;
      if (!first_after) first_after = it->get();
    }
    ++it;
  }

  if (rebuild && first_after && before_cut && after_cut) {
    const platform::Rect area = capture_rect;
    platform::Rect found[2];
    int n = 0;
    // With no frame before the span there is no earlier screen to build on, so the whole capture
    // area becomes one picture.
    if (from_beginning) {
      found[0] = area;
      n = 1;
    } else {
      n = std::max(0, find_changes(before_cut.get(), after_cut.get(), area, 64, found));
    }
    std::vector<std::pair<EncodedFrame*, uint32_t>> encoded;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      Owned<ImageSurface> part(cut_surface(after_cut.get(), found[i].left - area.left, found[i].top - area.top,
                                           found[i].right - found[i].left, found[i].bottom - found[i].top));
      uint32_t length = 0;
      EncodedFrame* e = part ? lossless_encode(part.get(), &length, kMethodZlib9) : nullptr;
      if (!e) ok = false;
      else encoded.emplace_back(e, length);
    }
    // All rectangles are replaced or none: after a failed encoding, or when no difference was
    // found, the frame keeps its old entries.
    if (ok && !encoded.empty()) {
      first_after->release_images();
      first_after->disabled_count = kFrameActive;
      first_after->count = static_cast<uint8_t>(encoded.size());
      for (size_t i = 0; i < encoded.size(); ++i) {
        first_after->rects[i] = found[i];
        first_after->entry_kind[i] = ENTRY_ENCODED;
        first_after->set_image(static_cast<int>(i), encoded[i].first, encoded[i].second);
      }
    } else {
      for (auto& e : encoded) surface_free(e.first);
    }
  }

  for (auto it = stop_flags.begin(); it != stop_flags.end();) {
    if (*it >= F && *it <= T) {
      it = stop_flags.erase(it);
      continue;
    }
    if (*it > T) *it -= span;
    ++it;
  }
  for (auto& e : events) {
    if (e->kind != EVENT_ACTIONS) continue;
    for (auto& a : e->actions) {
      if (a->kind != ACTION_GOTO_FRAME) continue;
      // Targets count tenths of a second from the movie's start. Cutting 2000 to 5000 turns target
      // 70 into 40, moves 30, which lay inside the span, to 20, and leaves 10 alone.
      const int64_t at = int64_t(a->number) * 100;
      if (at >= to)
        a->number = std::max<int32_t>(0, a->number - static_cast<int32_t>(span / 100));
      else if (at >= from)
        a->number = static_cast<int32_t>(from / 100);
    }
  }
  for (auto it = events.begin(); it != events.end();) {
    if ((*it)->time_ms >= F && (*it)->time_ms <= T) {
      it = events.erase(it);
      continue;
    }
    if ((*it)->time_ms > T) (*it)->time_ms -= span;
    ++it;
  }
  {
    TrackLock t(&track.record);
    for (auto it = t->points.begin(); it != t->points.end();) {
      if (it->time_ms >= F && it->time_ms <= T) {
        it = t->points.erase(it);
        continue;
      }
      if (it->time_ms > T) it->time_ms -= span;
      ++it;
    }
  }
  objects.delete_time_range(folder, from, to, S);
  // This comes last because the click sounds follow the track points, which have just moved.
  make_mouse_sounds();
}
