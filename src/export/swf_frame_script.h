#pragma once
// What the SWF writers put into a movie besides the recorded picture: the
// first frame's script (stage size, loading percentage, stop-flag frames),
// the control bar that makes the stage taller, and frame events as actions.
#include <cstdint>

#include "swf/swf_actions.h"
#include "swf/swf_shapes.h"

class vistrel;
class event_object;

// The first frame's script: width, height, loaded, islarg and, with stop
// flags, the "_stag" array of their one-based frames.
class SwfStageVarsSource final : public SwfActionSource {
 public:
  SwfStageVarsSource(const vistrel* movie, double speed_factor, int frame_offset)
      : movie_(movie), speed_factor_(speed_factor), frame_offset_(frame_offset) {}
  void AddToList(SwfActionList& list) override;

 private:
  const vistrel* movie_;
  double speed_factor_;
  int frame_offset_;
};

class SwfActionNewObject final : public SwfSimpleAction {
 public:
  SwfActionNewObject() : SwfSimpleAction(0x40) {}
};
class SwfActionDefineLocal final : public SwfSimpleAction {
 public:
  SwfActionDefineLocal() : SwfSimpleAction(0x3C) {}
};

// The control bar of a movie, placed into the first frame.
class SwfPlayBar final : public SwfPlaceable {
 public:
  SwfPlayBar(int kind, const vistrel* movie) : kind_(kind), movie_(movie) {}
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

 private:
  int kind_;
  const vistrel* movie_;
};

// SWF frame of a time: trunc((t - start) * speed_factor * 0.01), the
// difference taken as an unsigned 32-bit value.
int64_t SwfFrameIndex(uint32_t time_ms, uint32_t start_ms, double speed_factor);

// 1 when the movie has no control bar; else sets the stage, places the bar
// into frame 0 and returns 0.
int PlaceStagePlayBar(int canvas_left, int canvas_top, SwfTimeline& timeline, const vistrel* movie);

// Adds an action-list event to the frame as one DoAction (none when the
// event yields no action). Returns 1.
int AddEventActions(const event_object& event, SwfFrame& frame, double play_speed);
