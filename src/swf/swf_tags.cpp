/*
 * Builds a movie from tags collected frame by frame and saves it. Saving moves the tags of the
 * timeline's frames into a movie, closes each frame with a ShowFrame, lays the whole file out in
 * one stream and only then writes it, compressed if wanted. Tags with fields write them to a body
 * stream first, as the header in front needs the length. A movie with too many frames is first cut
 * into sprites that play one after another, driven by small scripts. The movie owns the tags while
 * its lists hold plain pointers, so one tag can appear in several places.
 */
#include "swf/swf_tags.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/safe_file.h"
#include "swf/swf_actions.h"
#include "swf/swf_compress.h"
#include "swf/swf_shapes.h"

void SwfShowFrame::Write(SwfStream& stream) { stream.WriteTagHeader(kSwfShowFrame, 0, nullptr); }

void SwfRemoveObject::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(character_id_);
  body.WriteUI16(depth_);
  stream.WriteTagHeader(kSwfRemoveObject, body.TotalSize(), &body);
}

void SwfRemoveObject2::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(depth_);
  stream.WriteTagHeader(kSwfRemoveObject2, body.TotalSize(), &body);
}

void SwfSetBackgroundColor::Write(SwfStream& stream) {
  SwfStream body;
  color_.Write(body);
  stream.WriteTagHeader(kSwfSetBackgroundColor, body.TotalSize(), &body);
}

SwfPlaceObject2::SwfPlaceObject2(bool hasClipDepth, bool hasRatio, bool hasCharacter, bool move, int32_t depth,
                                 uint16_t characterId, std::unique_ptr<SwfMatrix> matrix,
                                 std::unique_ptr<SwfCxformWithAlpha> cxform, uint16_t ratio,
                                 std::optional<std::string> name, uint16_t clipDepth)
    : has_clip_depth_(hasClipDepth),
      has_ratio_(hasRatio),
      has_character_(hasCharacter),
      move_(move),
      depth_(depth),
      character_id_(characterId),
      matrix_(std::move(matrix)),
      cxform_(std::move(cxform)),
      ratio_(ratio),
      name_(std::move(name)),
      clip_depth_(clipDepth) {}

std::unique_ptr<SwfPlaceObject2> SwfPlaceObject2::Place(int32_t depth, uint16_t characterId,
                                                        std::unique_ptr<SwfMatrix> matrix,
                                                        std::unique_ptr<SwfCxformWithAlpha> cxform) {
  return std::make_unique<SwfPlaceObject2>(false, false, true, false, depth, characterId, std::move(matrix),
                                           std::move(cxform), 0, std::nullopt, 0);
}

void SwfPlaceObject2::Write(SwfStream& stream) {
  SwfStream body;
  // The eight flags fill exactly one byte, so the integers after it are aligned. A plain placement
  // with a matrix gives 00000110. The optional fields must follow in this order, each one only if
  // its flag is set.
  body.WriteBits(0, 1);  // no clip actions
  body.WriteBits(has_clip_depth_, 1);
  body.WriteBits(name_.has_value(), 1);
  body.WriteBits(has_ratio_, 1);
  body.WriteBits(cxform_ != nullptr, 1);
  body.WriteBits(matrix_ != nullptr, 1);
  body.WriteBits(has_character_, 1);
  body.WriteBits(move_, 1);
  body.WriteUI16(static_cast<uint32_t>(depth_));
  if (has_character_) body.WriteUI16(character_id_);
  if (matrix_) matrix_->Write(body);
  if (cxform_) cxform_->Write(body);
  if (has_ratio_) body.WriteUI16(ratio_);
  if (name_) SwfWriteString(body, *name_, true);
  if (has_clip_depth_) body.WriteUI16(clip_depth_);
  stream.WriteTagHeader(kSwfPlaceObject2, body.TotalSize(), &body);
}

// ---- frames and the timeline ------------------------------------------------------

void SwfFrame::AddObject(SwfPlaceable& object) { object.AddToFrame(*this, timeline_); }

void SwfFrame::RemoveObject(SwfPlaceable& object) { object.RemoveFromFrame(*this, timeline_); }

void SwfFrame::AddTag(std::unique_ptr<SwfTag> tag) {
  if (tag) tags_.push_back(std::move(tag));
}

void SwfFrame::AddBackgroundColor(uint32_t colorref) {
  AddTag(std::make_unique<SwfSetBackgroundColor>(
      SwfColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF)));
}

void SwfFrame::AddDoAction(SwfActionSource& source) {
  auto action = std::make_unique<SwfDoAction>();
  source.AddToDoAction(*action);
  AddTag(std::move(action));
}

SwfFrame& SwfTimeline::GetFrame(int32_t n) {
  if (n < 0 || n > kMaxFrames) throw SwfError("frame number out of range: " + std::to_string(n));
  // The count covers the highest frame asked for. The vector holds spare frames beyond it, which
  // are not saved; as frames live behind pointers, references handed out earlier survive its
  // growth.
  if (frame_count_ < n + 1) frame_count_ = n + 1;
  if (static_cast<size_t>(n) >= frames_.size()) {
    const size_t old = frames_.size();
    frames_.resize(static_cast<size_t>(n) + 8);
    for (size_t i = old; i < frames_.size(); ++i) frames_[i] = std::make_unique<SwfFrame>(this);
  }
  return *frames_[n];
}

bool SwfTimeline::SaveToFile(const std::filesystem::path& path, bool compress,
                             const std::function<bool()>& cancelled) {
  SwfMovie movie;
  // Frames below the highest one that nobody asked for are saved too, as empty frames, which keeps
  // the timing.
  for (int32_t i = 0; i < frame_count_; ++i) {
    for (auto& tag : frames_[i]->TakeTags()) movie.AddTag(std::move(tag));
    movie.AddTag(std::make_unique<SwfShowFrame>());
  }
  movie.version = version;
  movie.SetVariant(long_movie);
  bool ok = movie.SaveToFile(path, stage_width, stage_height, frame_rate, compress, cancelled);
  error_ = movie.error();
  uncompressed_reason_ = movie.uncompressed_reason();
  // The tags went to the movie, so the frames are dropped even after a failed save, and references
  // from GetFrame end here.
  frames_.clear();
  frame_count_ = 0;
  return ok;
}

// ---- the movie ------------------------------------------------------------------

void SwfMovie::AddTag(std::unique_ptr<SwfTag> tag) {
  if (!tag) return;
  if (tag->IsShowFrame()) ++show_frames_;
  tags_.push_back(Own(std::move(tag)));
}

bool SwfMovie::SaveToFile(const std::filesystem::path& path, int32_t width, int32_t height, int32_t rate,
                          bool compress, const std::function<bool()>& cancelled) {
  error_.clear();
  uncompressed_reason_.clear();
  platform::SafeFileWriter out;
  if (!out.open(path)) {
    error_ = out.error();
    return false;
  }
  SwfStream stream;
  try {
    Write(stream, width, height, rate);
  } catch (const SwfError& e) {
    // Write resets the ids only when it reaches its end, so a throw needs this for the next file
    // to start at 1.
    ResetCharacterIds();
    error_ = e.what();
    out.abandon();
    return false;
  }
  auto write_failed = [&] {
    // The error text is taken before abandon, which may change errno; EIO stands in when errno was
    // not set.
    error_ = std::strerror(errno ? errno : EIO);
    out.abandon();
    return false;
  };
  if (compress) {
    errno = 0;
    switch (WriteCwsTo(stream, out.file(), &uncompressed_reason_, cancelled)) {
      case CwsWrite::kWritten: break;
      case CwsWrite::kCancelled:
        uncompressed_reason_.clear();
        error_ = "cancelled";
        out.abandon();
        return false;
      case CwsWrite::kWriteFailed: return write_failed();
      // The plain form needs the stream's chunks still listed. Flushing before the cut keeps
      // buffered bytes from reaching the file after it.
      case CwsWrite::kNotCompressible:
        // start again with the plain form
        if (std::fflush(out.file()) != 0 || ::ftruncate(::fileno(out.file()), 0) != 0) return write_failed();
        // Truncating does not move the file position; without this the plain form would begin
        // behind a gap of zeros.
        std::rewind(out.file());
        compress = false;
        break;
    }
  }
  errno = 0;
  if (!compress && !stream.WriteTo(out.file())) return write_failed();
  if (!out.commit()) {
    error_ = out.error();
    return false;
  }
  return true;
}

void SwfMovie::Write(SwfStream& stream, int32_t width, int32_t height, int32_t rate) {
  // Splitting comes before the header because it changes show_frames_, which the header states and
  // the limit below tests.
  if (show_frames_ >= kSplitFrames) {
    if (variant_ == 1)
      SplitVideoMovie();
    else
      SplitBitmapMovie();
  }
  if (show_frames_ > 0xFFFF) throw SwfError("more than 65535 frames in the main timeline");
  // The header: its size depends only on the stage rectangle, so it is
  // written first and its length field filled in at the end.
  const uint32_t start = stream.Count();
  stream.WriteUI8('F');
  stream.WriteUI8('W');
  stream.WriteUI8('S');
  stream.WriteUI8(version);
  stream.WriteUI32(0);
  SwfRect(0, 0, width, height).Write(stream);
  stream.WriteUI8(0);
  stream.WriteUI8(static_cast<uint32_t>(rate));
  stream.WriteUI16(show_frames_);
  for (SwfTag* tag : tags_) tag->Write(stream);
  stream.WriteTagHeader(kSwfEnd, 0, nullptr);
  // TotalSize includes chunks that are not in the buffer yet, as the field must give the length of
  // the finished file.
  stream.PatchUI32(start + 4, stream.TotalSize());
  ResetCharacterIds();
}

// ---- long movies -------------------------------------------------------------------

void SwfDefineSprite::AddTag(SwfTag* tag) {
  if (tag->IsShowFrame()) ++frame_count_;
  tags_.push_back(tag);
}

namespace {
int32_t PlacementDepth(const SwfTag* tag) {
  switch (tag->GetTagCode()) {
    case kSwfPlaceObject2:
      return static_cast<const SwfPlaceObject2*>(tag)->depth();
    case kSwfRemoveObject:
      return static_cast<const SwfRemoveObject*>(tag)->depth();
    case kSwfRemoveObject2:
      return static_cast<const SwfRemoveObject2*>(tag)->depth();
    default:
      return 0xFFFF;
  }
}

// The name goes first because SetVariable takes the value off the stack and then the name below
// it.
std::unique_ptr<SwfActionPushList> PushPair(const std::string& name, int32_t value) {
  auto push = std::make_unique<SwfActionPushList>();
  push->Add(std::make_unique<SwfActionPush>(name));
  push->Add(std::make_unique<SwfActionPush>(value));
  return push;
}

void SetVariable(SwfDoAction& action, const std::string& name, int32_t value) {
  action.Add(PushPair(name, value));
  action.Add(std::make_unique<SwfActionSetVariable>());
}
}  // namespace

// Completes a clip so that it can play on its own. The placements carried over from earlier clips
// rebuild the stage at its start; the walk then works out the list for the next clip. If depth 5
// gets a character and three moves, the character placement and the third move are carried; a
// removal at depth 5 drops both.
void SwfDefineSprite::FinishClip(std::vector<SwfTag*>& carried, bool last, SwfMovie& owner) {
  tags_.insert(tags_.begin(), carried.begin(), carried.end());
  carried.clear();
  for (SwfTag* tag : tags_) {
    const uint16_t code = tag->GetTagCode();
    if (code == kSwfPlaceObject || code == kSwfPlaceObject2) {
      // Rebuilding the stage needs, per depth, only the last character
      // placement and the latest move, so the list cannot grow clip by clip.
      const int32_t d = PlacementDepth(tag);
      const bool moveOnly = code == kSwfPlaceObject2 && !static_cast<const SwfPlaceObject2*>(tag)->has_character();
      // A bare move replaces only an earlier bare move, since it still needs the character; a
      // placement with a character replaces everything at its depth.
      std::erase_if(carried, [&](SwfTag* t) {
        if (PlacementDepth(t) != d) return false;
        const bool tMove = t->GetTagCode() == kSwfPlaceObject2 && !static_cast<const SwfPlaceObject2*>(t)->has_character();
        return !moveOnly || tMove;
      });
      carried.push_back(tag);
    } else if (code == kSwfRemoveObject || code == kSwfRemoveObject2) {
      const int32_t d = PlacementDepth(tag);
      if (d != 0xFFFF) std::erase_if(carried, [&](SwfTag* t) { return PlacementDepth(t) == d; });
    }
  }
  auto script = std::make_unique<SwfDoAction>();
  if (last) {
    script->Add(std::make_unique<SwfActionStop>());
  } else {
    // The main timeline waits on this clip's frame, so the clip tells its parent to play on, which
    // brings in the next clip.
    script->Add(std::make_unique<SwfActionSetTarget>("../"));
    script->Add(std::make_unique<SwfActionPlay>());
  }
  SwfTag* raw = owner.Own(std::move(script));
  // base() points one past the ShowFrame found, so prev gives the ShowFrame itself. The script
  // goes in front of it and thus runs with the last frame.
  auto lastShow = std::find_if(tags_.rbegin(), tags_.rend(), [](SwfTag* t) { return t->IsShowFrame(); });
  tags_.insert(lastShow == tags_.rend() ? tags_.end() : std::prev(lastShow.base()), raw);
}

void SwfDefineSprite::Write(SwfStream& stream) {
  // A sprite is a tag stream of its own, with a frame count and an End tag; chunks of the inner
  // tags move along with the body.
  SwfStream body;
  body.WriteUI16(id_);
  body.WriteUI16(frame_count_);
  for (SwfTag* tag : tags_) tag->Write(body);
  body.WriteTagHeader(kSwfEnd, 0, nullptr);
  stream.WriteTagHeader(kSwfDefineSprite, body.TotalSize(), &body);
}

SwfTag* SwfMovie::FindVideoPlacement() const {
  bool seen = false;
  uint16_t stream = 0;
  for (SwfTag* tag : tags_) {
    // Only placements after a video frame count, and the latest video frame decides which
    // character is looked for.
    if (tag->GetTagCode() == kSwfVideoFrame) {
      stream = tag->GetCharacterId();
      seen = true;
    } else if (seen && tag->GetTagCode() == kSwfPlaceObject2 && tag->GetCharacterId() == stream) {
      return tag;
    }
  }
  return nullptr;
}

void SwfMovie::SplitBitmapMovie() { Split(); }

void SwfMovie::SplitVideoMovie() {
  if (!FindVideoPlacement()) return;
  Split();
}

// Moves the frames after the first script into clips of F frames and leaves one main frame per
// clip. With 4100 frames, all after that script, F is 102: 40 full clips hold 4080 frames and a
// last one holds 20, so clipnum is 41 and total 4100.
void SwfMovie::Split() {
  const uint32_t F = show_frames_ / 40;
  // Without a frame script nothing can tell the player that the movie was
  // split; such a movie is written as it is.
  if (F == 0 || std::none_of(tags_.begin(), tags_.end(), [](SwfTag* t) { return t->GetTagCode() == kSwfDoAction; }))
    return;
  uint32_t i = 0, k = 0;
  SwfDoAction* first = nullptr;
  SwfTag* streamHead = nullptr;
  std::vector<SwfTag*> carried;
  SwfDefineSprite* clip = Own(std::make_unique<SwfDefineSprite>());
  // One stop script serves all clips: it holds the main timeline on a clip's frame until the clip
  // plays it on.
  SwfDoAction* clipStop = Own(std::make_unique<SwfDoAction>());
  clipStop->Add(std::make_unique<SwfActionStop>());
  show_frames_ = 0;

  auto clipName = [&](const std::string& n) {
    clip_names_.push_back(n);
    return n;
  };
  auto endClip = [&](std::vector<SwfTag*>& out, bool last) {
    // The definition must come before its placement. The removal clears the previous clip, or "cc"
    // the first time, from the shared depth. k is raised last, so names run from c0.
    clip->FinishClip(carried, last, *this);
    out.push_back(clip);
    out.push_back(Own(std::make_unique<SwfRemoveObject2>(kClipDepth)));
    out.push_back(Own(std::make_unique<SwfPlaceObject2>(false, false, true, false, kClipDepth, clip->GetCharacterId(),
                                                        nullptr, nullptr, 0, clipName("c" + std::to_string(k)), 0)));
    out.push_back(clipStop);
    out.push_back(Own(std::make_unique<SwfShowFrame>()));
    ++show_frames_;
    ++k;
  };

  std::vector<SwfTag*> result;
  result.reserve(tags_.size() / 2);
  for (size_t n = 0; n < tags_.size(); ++n) {
    SwfTag* t = tags_[n];
    const uint16_t code = t->GetTagCode();
    if (code == kSwfDoAction && !first) {
      first = static_cast<SwfDoAction*>(t);
      // The variables are added behind the script's own actions. clipnum and total follow only
      // when the end is known, which works because nothing is written until the split is done.
      SetVariable(*first, "islarg", 1);
      SetVariable(*first, "framenum", static_cast<int32_t>(F));
      // "cc" names an empty clip of its own; defining it keeps the
      // placement from referring to a character that does not exist.
      result.push_back(clip);
      result.push_back(Own(std::make_unique<SwfPlaceObject2>(false, false, true, false, kClipDepth,
                                                             clip->GetCharacterId(), nullptr, nullptr, 0,
                                                             clipName("cc"), 0)));
      result.push_back(Own(std::make_unique<SwfShowFrame>()));
      ++show_frames_;
      clip = Own(std::make_unique<SwfDefineSprite>());
      result.push_back(t);
      continue;
    }
    // Tags that control picture, sound and scripts go into the clips; the others, definitions
    // among them, stay in the main timeline. They still come before the clip that uses them,
    // because a clip is added only when it is complete.
    const bool moves = first && (code == kSwfEnd || code == kSwfShowFrame || code == kSwfPlaceObject ||
                                 code == kSwfRemoveObject || code == kSwfDoAction || code == kSwfStartSound ||
                                 code == kSwfSoundStreamHead || code == kSwfSoundStreamBlock ||
                                 code == kSwfPlaceObject2 || code == kSwfRemoveObject2 || code == kSwfFrameLabel);
    if (!moves) {
      // Tags before the first frame script stay in the main timeline too,
      // rather than vanish into the clip that is never written.
      if (t->IsShowFrame()) ++show_frames_;
      result.push_back(t);
      continue;
    }
    // A sprite has its own sound stream, so the latest head is repeated at the start of each
    // following clip.
    if (code == kSwfSoundStreamHead) streamHead = t;
    clip->AddTag(t);
    if (!t->IsShowFrame()) continue;
    if (++i < F) continue;
    i = 0;
    const bool last = n + 1 == tags_.size();
    if (last) {
      SetVariable(*first, "clipnum", static_cast<int32_t>(k + 1));
      SetVariable(*first, "total", static_cast<int32_t>(F * (k + 1)));
    }
    endClip(result, last);
    clip = Own(std::make_unique<SwfDefineSprite>());
    if (streamHead) clip->AddTag(streamHead);
  }
  // The remainder forms a shorter last clip. When i is 0 the loop has already closed the last clip
  // and set both variables.
  if (i > 0) {
    SetVariable(*first, "clipnum", static_cast<int32_t>(k + 1));
    SetVariable(*first, "total", static_cast<int32_t>(F * k + i));
    endClip(result, true);
  }
  tags_ = std::move(result);
}
