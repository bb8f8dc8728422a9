#include "export/swf_frame_script.h"

#include <cmath>
#include <vector>

#include "items/event_object.h"
#include "items/event_swf.h"
#include "movie/shown_frames.h"
#include "movie/vistrel.h"
#include "swf/playbar.h"
#include "swf/swf_tags.h"

int64_t SwfFrameIndex(uint32_t time_ms, uint32_t start_ms, double speed_factor) {
  const uint32_t delta = time_ms - start_ms;
  return movie_frame_at(delta, speed_factor);
}

namespace {

void PushAndSet(SwfActionList& list, const char* name, int32_t value) {
  auto push = std::make_unique<SwfActionPushList>();
  push->Add(std::make_unique<SwfActionPush>(name));
  push->Add(std::make_unique<SwfActionPush>(value));
  list.Add(std::move(push));
  list.Add(std::make_unique<SwfActionSetVariable>());
}

}  // namespace

void SwfStageVarsSource::AddToList(SwfActionList& list) {
  const vistrel& movie = *movie_;
  PushAndSet(list, "width", movie.canvas_rect.right - movie.canvas_rect.left);
  PushAndSet(list, "height", movie.canvas_rect.bottom - movie.canvas_rect.top);
  PushAndSet(list, "loaded", static_cast<int32_t>(movie.preload_percent));
  PushAndSet(list, "islarg", 0);
  // A flag before the movie's start has no frame; it is left out here as
  // it is from the frames.
  // So is one past the longest movie, as the frames leave it out.
  std::vector<int32_t> frames;
  for (uint32_t time : movie.stop_flags) {
    if (time < movie.start_ms) continue;
    const int64_t frame = frame_offset_ + SwfFrameIndex(time, movie.start_ms, speed_factor_);
    if (frame <= SwfTimeline::kMaxFrames) frames.push_back(static_cast<int32_t>(frame + 1));
  }
  if (frames.empty()) return;
  // The player pops the count and the values: pushing the flags from the
  // last to the first gives an array in list order.
  auto push = std::make_unique<SwfActionPushList>();
  push->Add(std::make_unique<SwfActionPush>("_stag"));
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) push->Add(std::make_unique<SwfActionPush>(*it));
  push->Add(std::make_unique<SwfActionPush>(static_cast<int32_t>(frames.size())));
  push->Add(std::make_unique<SwfActionPush>("Array"));
  list.Add(std::move(push));
  list.Add(std::make_unique<SwfActionNewObject>());
  list.Add(std::make_unique<SwfActionDefineLocal>());
}

void SwfPlayBar::AddToFrame(SwfFrame& frame, SwfTimeline*) {
  const int32_t width = movie_->canvas_rect.right - movie_->canvas_rect.left;
  const int32_t height = movie_->canvas_rect.bottom - movie_->canvas_rect.top;
  auto bar = std::make_unique<SwfPlayBarTag>(width, height, kind_);
  // The markers count the frames that the copied bar tags show, so that the
  // header's frame count is that of the ShowFrame tags written (our bars
  // show none in the main timeline).
  const int shown = bar->shown_frames();
  frame.AddTag(std::move(bar));
  for (int i = 0; i < shown; ++i) frame.AddTag(std::make_unique<SwfRawFrameMarker>());
}

int PlaceStagePlayBar(int, int, SwfTimeline& timeline, const vistrel* movie) {
  const int kind = movie->control_bar_kind;
  if (kind == 0) return 1;
  const platform::Rect& canvas = movie->canvas_rect;
  timeline.stage_width = (canvas.right - canvas.left) * 20;
  timeline.stage_height = (PlayBarHeight(kind) + canvas.bottom - canvas.top) * 20;
  SwfPlayBar bar(kind, movie);
  timeline.GetFrame(0).AddObject(bar);
  return 0;
}

namespace {

// Runs the sources of one event into one action list, so that the branch
// lengths of IF and ELSE stay inside it.
class EventActionsSource final : public SwfActionSource {
 public:
  EventActionsSource(const ActionList& actions, double play_speed) : actions_(actions), speed_(play_speed) {}
  void AddToList(SwfActionList& list) override { add_event_actions(actions_, speed_, list); }

 private:
  const ActionList& actions_;
  double speed_;
};

}  // namespace

int AddEventActions(const event_object& event, SwfFrame& frame, double play_speed) {
  EventActionsSource source(event.actions, play_speed);
  auto action = std::make_unique<SwfDoAction>();
  source.AddToDoAction(*action);
  if (!action->list().empty()) frame.AddTag(std::move(action));
  return 1;
}
