// The whole-movie operations that need no differencing: split, merge,
// resize, export preparation, and the joining of merged narration.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/button_object.h"
#include "items/sound_file_cut.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"

namespace {

// Splits, joins and scales whole movies and prepares them for export by moving or rewriting
// frames, track points, stop flags and objects together. Frames hold only changed rectangles, so
// code that needs a full picture takes a blank surface from compose_surface and draws the frames
// on it in time order with movie_compose_frame. Split uses this for the key picture of its later
// part, and resize for the screen it scales. Where the frame lists and the track are locked
// together, the frame lists come first. Scaled coordinates pass through trunc_i32, which cuts
// toward zero, limits to the 32-bit range and turns NaN into 0.
int32_t trunc_i32(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Cuts a rectangle of a surface into a new surface of the same format.
ImageSurface* cut_surface(const ImageSurface* from, int x, int y, int w, int h) {
  // There is no size check here: the caller passes a rectangle of at least one pixel that lies
  // inside the source, as the clamps in resize ensure.
  ImageSurface* part = surface_alloc(w, h, from->bits, from->palette_entries, from->red_mask, from->green_mask,
                                     from->blue_mask);
  if (!part) return nullptr;
  std::memcpy(part->palette(), from->palette(), from->palette_bytes());
  surface_blit(part, 0, 0, from, x, y, w, h);
  return part;
}

void report(ProgressSink* p, int pos) {
  if (p) p->SetPos(pos);
}

// Truncation keeps the sign, and a width of 0 stays 0.
void scale_font(LogFont& f, double sx, double sy) {
  f.width = trunc_i32(f.width * sx);
  f.height = trunc_i32(f.height * sy);
}

// movie_compose_surface over frame lists the caller holds.
ImageSurface* compose_surface(const FrameList& frames, const platform::Rect& capture) {
  // The first entry that decodes supplies only depth, palette and masks; none of its pixels are
  // drawn. The result has the size of the capture area and is zeroed, because parts no frame has
  // covered yet would otherwise hold random memory. Null means that no entry decodes or the
  // allocation failed.
  const int w = capture.right - capture.left;
  const int h = capture.bottom - capture.top;
  for (const auto& f : frames) {
    for (int i = 0; i < f->entries(); ++i) {
      if (!f->images[i] || f->entry_kind[i] != ENTRY_ENCODED) continue;
      Owned<ImageSurface> sample(lossless_decode(f->images[i], f->sizes[i]));
      if (!sample) continue;
      ImageSurface* s = surface_alloc(w, h, sample->bits, sample->palette_entries, sample->red_mask,
                                      sample->green_mask, sample->blue_mask);
      if (!s) return nullptr;
      std::memcpy(s->palette(), sample->palette(), sample->palette_bytes());
      std::memset(s->pixels(), 0, s->pixel_bytes());
      return s;
    }
  }
  return nullptr;
}

}  // namespace

// Takes the frame lock itself; code that already holds it calls compose_surface instead.
ImageSurface* movie_compose_surface(const vistrel& movie) {
  ConstFrameLock lists(&movie.frame_lists);
  return compose_surface(lists->frames, movie.capture_rect);
}

// Draws the entries in their stored order over what the surface shows. The caller holds the frame
// lock and passes every earlier frame first. A null surface is accepted, which delete_time_range
// relies on, and entries that do not decode or have another depth are skipped.
void movie_compose_frame(ImageSurface* surface, const rect_item& frame, const platform::Rect& capture) {
  if (!surface) return;
  for (int i = 0; i < frame.count; ++i) {
    if (!frame.images[i] || frame.entry_kind[i] != ENTRY_ENCODED) continue;
    Owned<ImageSurface> part(lossless_decode(frame.images[i], frame.sizes[i]));
    if (!part || part->bits != surface->bits) continue;
    // Rectangles are in movie coordinates while the surface starts at the capture corner: with the
    // capture's left at 50, an entry at 80 is drawn at 30.
    surface_blit(surface, frame.rects[i].left - capture.left, frame.rects[i].top - capture.top, part.get(), 0, 0,
                 part->width, part->height);
  }
}

// Builds one frame that shows the whole capture area as all frames strictly before the given time
// leave it. Null is returned for a movie without frames or decodable pictures, or when encoding or
// cloning fails.
std::unique_ptr<rect_item> keyframe_at(const vistrel& movie, uint32_t time) {
  ConstFrameLock lists(&movie.frame_lists);
  const FrameList& frames = lists->frames;
  if (frames.empty()) return nullptr;
  Owned<ImageSurface> screen(compose_surface(frames, movie.capture_rect));
  if (!screen) return nullptr;  // no frame has a picture to take the format from
  for (const auto& f : frames) {
    // Stopping at the first later frame depends on the list being in time order.
    if (f->time_ms >= time) break;
    movie_compose_frame(screen.get(), *f, movie.capture_rect);
  }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(screen.get(), &length, kMethodLzo);
  if (!encoded) return nullptr;
  // The clone carries over the first frame's remaining fields; its pictures, count, time and
  // rectangle are replaced below.
  auto key = frames.front()->clone();
  if (!key) {
    surface_free(encoded);
    return nullptr;
  }
  key->release_images();
  key->disabled_count = kFrameActive;
  key->count = 1;
  key->time_ms = time;
  key->entry_kind[0] = ENTRY_ENCODED;
  key->rects[0] = movie.capture_rect;
  key->set_image(0, encoded, length);
  return key;
}

// Moves one side of the cut into a new movie and keeps the other here: with before set, the new
// movie gets the earlier part. The cut must lie strictly between start and end, otherwise null is
// returned and nothing changes.
std::unique_ptr<vistrel> vistrel::split(uint32_t t, bool before) {
  if (t <= start_ms || t >= end_ms) return nullptr;
  std::unique_ptr<vistrel> m(new (std::nothrow) vistrel);
  if (!m) return nullptr;
  copy_header_to(*m);
  if (before) {
    m->start_ms = start_ms;
    m->end_ms = t;
    start_ms = t;
  } else {
    m->start_ms = t;
    m->end_ms = end_ms;
    end_ms = t;
  }
  // A frame exactly at t goes into the key picture, so that the later part
  // never holds two frames of one time.
  std::unique_ptr<rect_item> key = keyframe_at(*this, t + 1);
  // The key was built for t + 1 only to include a frame at t, so its time is set back to the cut.
  // It has to be made before the frames are parted, since it needs the earlier ones.
  if (key) key->time_ms = t;
  {
    FrameLock lists(&frame_lists);
    FrameLock taken(&m->frame_lists);
    FrameList& frames = lists->frames;
    // Whichever movie keeps the part after the cut, this names its list, so that the key goes to
    // the right side.
    FrameList& later = before ? frames : taken->frames;
    for (auto it = frames.begin(); it != frames.end();) {
      // The next position is taken first because splice moves the node into the other list, where
      // stepping on from it would leave this one.
      auto next = std::next(it);
      const bool take = before ? (*it)->time_ms < t : (*it)->time_ms >= t;
      if (take) taken->frames.splice(taken->frames.end(), frames, it);
      it = next;
    }
    if (key) {
      // A frame at exactly t is already drawn into the key. Without a key it stays, and the later
      // part starts from its own first frame.
      if (!later.empty() && later.front()->time_ms == t) later.pop_front();
      later.push_front(std::move(key));
    }
  }
  for (auto it = stop_flags.begin(); it != stop_flags.end();) {
    auto next = std::next(it);
    if (before ? *it < t : *it >= t) m->stop_flags.splice(m->stop_flags.end(), stop_flags, it);
    it = next;
  }
  m->track.split(&track, t, before ? 1 : 0);
  {
    // Opening a project takes its start from the first track point, which
    // would pull every later time of the part after t earlier: that part's
    // track starts at t, with the pointer where it was then.
    TrackLock earlier(before ? &m->track.record : &track.record);
    TrackLock later(before ? &track.record : &m->track.record);
    // Nothing is added when the later track already has a point at t or when the earlier one has
    // no position to carry over.
    if (!earlier->points.empty() && (later->points.empty() || later->points.front().time_ms > t)) {
      track_point p = earlier->points.back();
      p.time_ms = t;
      // Copying a click or key unchanged would make it happen a second time at the start of the
      // later part, so it becomes a plain move.
      p.kind = p.kind == TRACK_HIDDEN ? TRACK_HIDDEN : TRACK_MOVE;
      later->points.push_front(p);
    }
  }
  m->objects.split(folder, objects, t, before);
  // The click sounds follow the track points to their side.
  make_mouse_sounds();
  m->make_mouse_sounds();
  return m;
}

// Appends a copy of the other movie, which stays unchanged. The alignment is a cell of a 3 x 3
// grid: the remainder by 3 picks left, centre or right and the quotient top, middle or bottom, so
// 5 means right and middle. The result is 0 in every case.
int vistrel::merge(const vistrel& other, int alignment) {
  if (&other == this) return 0;  // appending a movie to itself would never end
  alignment = std::clamp(alignment, 0, 8);
  // Offsets of this movie and of the other, per axis.
  auto place = [](int32_t a0, int32_t a1, int32_t b0, int32_t b1, int k, int32_t* this_off, int32_t* other_off) {
    // The larger canvas is moved to 0 and the smaller one placed inside it. For widths 640 here
    // and 800 there, centred and both starting at 0, this movie moves by 80 and the other by 0.
    const int32_t wa = a1 - a0, wb = b1 - b0;
    if (wa < wb) {
      *other_off = -b0;
      *this_off = k == 0 ? -a0 : k == 1 ? -a0 + (wb - wa) / 2 : wb - a1;
    } else {
      *this_off = -a0;
      *other_off = k == 0 ? -b0 : k == 1 ? (wa - wb) / 2 - b0 : wa - b1;
    }
    return std::max(wa, wb);
  };
  int32_t ax = 0, bx = 0, ay = 0, by = 0;
  const int32_t width = place(canvas_rect.left, canvas_rect.right, other.canvas_rect.left, other.canvas_rect.right,
                              alignment % 3, &ax, &bx);
  const int32_t height = place(canvas_rect.top, canvas_rect.bottom, other.canvas_rect.top,
                               other.canvas_rect.bottom, alignment / 3, &ay, &by);
  canvas_rect = {0, 0, width, height};
  const platform::Rect c = capture_rect, oc = other.capture_rect;
  // The new capture area is the bounding box of both areas after their shifts.
  capture_rect = {std::min(c.left + ax, oc.left + bx), std::min(c.top + ay, oc.top + by),
                  std::max(c.right + ax, oc.right + bx), std::max(c.bottom + ay, oc.bottom + by)};

  const uint32_t duration = other.end_ms >= other.start_ms ? other.end_ms - other.start_ms
                                                            : other.start_ms - other.end_ms;
  const uint32_t old_end = end_ms;
  // With an old end of 10000 and the other movie starting at 4000 the shift is 6200, so its first
  // moment lands at 10200. A start of 15000 makes the shift wrap, and adding it to 15000 wraps
  // back to the same 10200.
  const uint32_t shift = old_end + 200 - other.start_ms;  // unsigned arithmetic wraps as intended
  // The appended content ends 200 ms after the old end plus its length.
  end_ms = old_end + 200 + duration;

  {
    FrameLock lists(&frame_lists);
    ConstFrameLock others(&other.frame_lists);  // another movie: merging into itself was refused
    for (auto& f : lists->frames)
      for (int i = 0; i < f->entries(); ++i) f->rects[i].offset(ax, ay);
    for (const auto& f : others->frames) {
      auto copy = f->clone();
      if (!copy) continue;
      copy->time_ms += shift;
      for (int i = 0; i < copy->entries(); ++i) copy->rects[i].offset(bx, by);
      // Appending at the end keeps the list in time order, because the shifted times start after
      // the old end.
      lists->frames.push_back(std::move(copy));
    }
  }

  {
    TrackLock held(&track.record);
    ConstTrackLock others(&other.track.record);
    track_record& t = *held;
    const track_record& o = *others;
    // Maps each cursor index of the other movie to one in this table. An equal entry is reused and
    // a new one appended while there is room; with a full table the index stays -1 and its points
    // fall back to entry 0.
    int map[kMaxCursors];
    for (int i = 0; i < o.cursor_count && i < kMaxCursors; ++i) {
      map[i] = -1;
      for (int j = 0; j < t.cursor_count && j < kMaxCursors; ++j)
        if (t.cursors[j].equals(o.cursors[i])) map[i] = j;
      if (map[i] < 0 && t.cursor_count < kMaxCursors) {
        t.cursors[t.cursor_count] = o.cursors[i];
        t.cursors[t.cursor_count].owns = 0;
        map[i] = t.cursor_count++;
      }
    }
    for (auto& p : t.points) {
      p.x = static_cast<int16_t>(p.x + ax);
      p.y = static_cast<int16_t>(p.y + ay);
    }
    for (track_point p : o.points) {
      p.time_ms += shift;
      p.x = static_cast<int16_t>(p.x + bx);
      p.y = static_cast<int16_t>(p.y + by);
      // The index is checked before map is read, since map is filled only up to the other movie's
      // cursor count.
      p.cursor = static_cast<uint8_t>(p.cursor < o.cursor_count && p.cursor < kMaxCursors && map[p.cursor] >= 0
                                          ? map[p.cursor]
                                          : 0);
      t.points.push_back(p);
    }
  }

  for (const auto& e : other.objects.images()) objects.images().push_back(e->clone());
  // The existing objects are shifted before the copies are appended, so the copies get only their
  // own offset.
  for (auto& o : objects.objects()) {
    o->offset(ax, ay);
    o->outline.left += ax;
    o->outline.top += ay;
  }
  for (const auto& o : other.objects.objects()) {
    auto* sound = dynamic_cast<const sound_object*>(o.get());
    if (sound && sound->generated) continue;  // made again from the merged track below
    ObjectPtr copy = o->clone();
    if (!copy) continue;
    copy->start_ms += shift;
    copy->end_ms += shift;
    copy->offset(bx, by);
    copy->outline.left += bx;
    copy->outline.top += by;
    objects.append_object(std::move(copy));
  }
  objects.relink();
  for (uint32_t s : other.stop_flags) stop_flags.push_back(s + shift);
  // Needs the merged track, so it runs after the points have been appended.
  make_mouse_sounds();
  return 0;
}

// Scales the given movie in place so that its capture area becomes W by H. It returns 1 on success
// or when the size already fits, and 0 for an empty size or a cancel. A cancel can leave some
// frames scaled and others not, so that movie must be discarded.
int vistrel::resize(vistrel& movie, int W, int H, bool smooth, ProgressSink* progress) {
  const int cw = movie.capture_rect.right - movie.capture_rect.left;
  const int ch = movie.capture_rect.bottom - movie.capture_rect.top;
  if (cw <= 0 || ch <= 0 || W <= 0 || H <= 0) return 0;
  const double sx = static_cast<double>(W) / cw, sy = static_cast<double>(H) / ch;
  const platform::Rect old = movie.capture_rect;
  auto scale_rect = [&](platform::Rect& r) {
    r = {trunc_i32(r.left * sx), trunc_i32(r.top * sy), trunc_i32(r.right * sx), trunc_i32(r.bottom * sy)};
  };
  FrameLock lists(&movie.frame_lists);
  if (progress) progress->SetRange(static_cast<int32_t>(lists->frames.size()));
  if (cw == W && ch == H) {
    if (progress) progress->Complete();
    return 1;
  }
  // Without a decodable picture the screen is null and the frame loop changes nothing, but the
  // areas, track and objects are still scaled.
  Owned<ImageSurface> screen(compose_surface(lists->frames, movie.capture_rect));
  platform::Rect scaled = movie.capture_rect;
  scale_rect(scaled);
  const int nx = scaled.left, ny = scaled.top;
  int index = 0;
  // Every frame's new pictures are made first, so a cancel leaves no frame
  // half rebuilt; the clone being resized is then dropped by the caller.
  for (auto& f : lists->frames) {
    if (progress && progress->IsCancelled()) return 0;
    report(progress, index++);
    if (!screen || f->count == 0) continue;
    // The full screen is scaled and each entry cut from it, so pixels at an entry's edge blend
    // with their real neighbours. This frame's rectangles must still be unscaled here.
    movie_compose_frame(screen.get(), *f, old);
    Owned<ImageSurface> big(smooth ? surface_resize_smooth(screen.get(), W, H)
                                   : surface_resize_nearest(screen.get(), W, H));
    if (!big) continue;
    for (int i = 0; i < f->count; ++i) {
      const platform::Rect r = f->rects[i];
      // Each entry starts one pixel early and is two wider, to cover what truncation would lose.
      // At half size with the capture at 0, a rectangle from 101 to 201 becomes 49 to 101 around
      // the exact 50.5 to 100.5. Since x stays below W, at least one pixel of width is left.
      const int x = std::clamp(trunc_i32(sx * r.left - nx - 1), 0, W - 1);
      const int y = std::clamp(trunc_i32(sy * r.top - ny - 1), 0, H - 1);
      const int w = std::clamp(trunc_i32(sx * (r.right - r.left) + 2), 1, W - x);
      const int h = std::clamp(trunc_i32(sy * (r.bottom - r.top) + 2), 1, H - y);
      Owned<ImageSurface> part(cut_surface(big.get(), x, y, w, h));
      if (!part) continue;
      uint32_t length = 0;
      EncodedFrame* encoded = lossless_encode(part.get(), &length, kMethodZlib9);
      if (!encoded) continue;
      f->set_image(i, encoded, length);
      f->entry_kind[i] = ENTRY_ENCODED;
      f->rects[i] = {nx + x, ny + y, nx + x + w, ny + y + h};
    }
  }
  movie.capture_rect = scaled;
  scale_rect(movie.canvas_rect);
  // Positions left of or above the origin stay negative.
  {
    TrackLock track(&movie.track.record);
    for (auto& p : track->points) {
      // The limit comes before the cast, because a larger value would wrap to the other side of
      // the movie.
      p.x = static_cast<int16_t>(std::clamp(trunc_i32(p.x * sx), -32768, 32767));
      p.y = static_cast<int16_t>(std::clamp(trunc_i32(p.y * sy), -32768, 32767));
    }
  }
  for (auto& o : movie.objects.objects()) {
    o->x1 = trunc_i32(o->x1 * sx);
    o->x2 = trunc_i32(o->x2 * sx);
    o->y1 = trunc_i32(o->y1 * sy);
    o->y2 = trunc_i32(o->y2 * sy);
    o->outline.left = trunc_i32(o->outline.left * sx);
    o->outline.top = trunc_i32(o->outline.top * sy);
    // A note's tip lies in fields of its own, which the scaling of the corners above does not
    // reach.
    if (auto* note = dynamic_cast<note_object*>(o.get())) {
      note->tip_x = trunc_i32(note->tip_x * sx);
      note->tip_y = trunc_i32(note->tip_y * sy);
      scale_font(note->font, sx, sy);
      note->cache_zoom = 0;
    } else if (auto* text = dynamic_cast<text_object*>(o.get())) {
      scale_font(text->font, sx, sy);
      text->cache_zoom = 0;
    } else if (auto* button = dynamic_cast<button_object*>(o.get())) {
      scale_font(button->font, sx, sy);
    }
  }
  if (progress) progress->Complete();
  return 1;
}

// Re-encodes the pictures that are not yet in the form SWF export needs. The result tells whether
// at least one was converted, so 0 also comes back when all were ready. A picture that fails at
// some step keeps its old data and the loop goes on.
int vistrel::export_ready(ProgressSink* progress) {
  FrameLock lists(&frame_lists);
  FrameList& frames = lists->frames;
  if (progress) progress->SetRange(static_cast<int32_t>(frames.size()));
  int converted = 0, passed = 0;
  for (auto& f : frames) {
    if (!f->check_bug()) continue;  // emptied by the check
    for (int i = 0; i < f->count; ++i) {
      if (f->entry_kind[i] != ENTRY_ENCODED || lossless_is_swf_ready(f->images[i], f->sizes[i], 1)) continue;
      ImageSurface* surface = lossless_decode(f->images[i], f->sizes[i]);
      if (!surface) continue;
      ImageSurface* converted_surface = surface;
      if (!surface_convert_for_swf(&converted_surface, nullptr, 1, true)) {
        surface_free(surface);
        continue;
      }
      // After a successful conversion converted_surface names a separate surface, so the original
      // is freed here and the new one once it is encoded.
      surface_free(surface);
      uint32_t length = 0;
      EncodedFrame* encoded = lossless_encode(converted_surface, &length, kMethodZlib9);
      surface_free(converted_surface);
      if (!encoded) continue;
      f->set_image(i, encoded, length);
      ++converted;
    }
    if (!f->check_bug()) platform::show_message("export_ready 1", platform::MB_OK);
    report(progress, passed++);
  }
  if (progress) progress->Complete();
  return converted > 0 ? 1 : 0;
}

// Takes the first two locked sounds in list order, writes both into one new file in the movie's
// folder, points the earlier sound at it and removes the later one.
void join_merged_sound_tracks(vistrel& movie, uint32_t offset_ms) {
  (void)offset_ms;  // the later sound's own start says where it belongs
  try {
    sound_object* first[2] = {};
    int found = 0;
    for (auto& o : movie.objects.objects()) {
      auto* s = dynamic_cast<sound_object*>(o.get());
      if (!s || !s->locked) continue;
      first[found++] = s;
      if (found == 2) break;
    }
    if (found < 2) return;
    // Equal starts keep the one that comes first in the list.
    sound_object* kept = first[0]->start_ms <= first[1]->start_ms ? first[0] : first[1];
    sound_object* later = kept == first[0] ? first[1] : first[0];
    // The lock is cleared before the checks, so even when the join fails only the earlier sound
    // remains locked.
    later->locked = 0;
    if (!is_plain_file_name(kept->wav_name) || !is_plain_file_name(later->wav_name)) return;
    const std::filesystem::path folder(movie.folder);
    std::vector<uint8_t> image1, image2;
    if (!platform::read_file_bytes(folder / kept->wav_name, &image1) ||
        !platform::read_file_bytes(folder / later->wav_name, &image2))
      return;
    const snd_wav_info_t a = snd_get_wav_info(kept->wav_name, image1.data(), image1.size());
    const snd_wav_info_t b = snd_get_wav_info(later->wav_name, image2.data(), image2.size());
    // The samples are joined without conversion, so rate, width and channels must match. The name
    // needs at least four characters, or the subtraction below would wrap.
    if (a.channels == 0 || a.rate != b.rate || a.width != b.width || a.channels != b.channels ||
        kept->wav_name.size() <= 3)
      return;
    const std::string stem = kept->wav_name.substr(0, kept->wav_name.size() - 4);
    const std::string joined = derived_wav_name(folder, stem + ".wav", "m");
    // The gap runs from start to start, not from the end of the first sound: starts of 2000 and
    // 9000 give 7000. An earlier or equal start gives 0.
    const uint32_t gap = later->start_ms > kept->start_ms ? later->start_ms - kept->start_ms : 0;
    if (!snd_write_wav_joined(folder / joined, a, b, image1, image2, gap)) return;
    // The sounds change only once the joined file is written; until then both still refer to their
    // own files.
    kept->wav_name = joined;
    movie.objects.remove_object(later);
  } catch (...) {
    // a join that cannot be made leaves both sounds
  }
}
