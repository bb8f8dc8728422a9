/*
 * Builds a button tag from the display objects that show its states. The first AddToFrame adds
 * those objects to the frame, makes one record per object with state and depth worked out from its
 * position in objects_, and moves the condition record into the tag. Later calls only place the
 * finished button, so actions must be added before the first one to be part of the definition.
 */
#include "swf/swf_buttons.h"

void SwfButtonRecord::Write(SwfStream& stream) const {
  // Four zero bits and the four state flags fill one byte ahead of the 16-bit fields.
  stream.WriteBits(0, 4);
  stream.WriteBits(hit, 1);
  stream.WriteBits(down, 1);
  stream.WriteBits(over, 1);
  stream.WriteBits(up, 1);
  stream.WriteUI16(character_id);
  stream.WriteUI16(depth);
  matrix.Write(stream);
  cxform.Write(stream);
}

void SwfDefineButton2::Write(SwfStream& stream) {
  SwfStream records;
  for (const auto& r : records_) r->Write(records);
  records.WriteUI8(0);
  SwfStream body;
  body.WriteUI16(id_);
  body.WriteUI8(flags_);
  // The offset counts from its own field; 0 says there are no actions.
  const uint32_t offset = actions_.empty() ? 0 : records.TotalSize() + 2;
  if (offset > 0xFFFF) throw SwfError("button records longer than 65535 bytes");
  body.WriteUI16(offset);
  body.Append(records);
  for (size_t i = 0; i < actions_.size(); ++i) actions_[i]->Write(body, i + 1 == actions_.size());
  stream.WriteTagHeader(kSwfDefineButton2, body.TotalSize(), &body);
}

SwfButton::SwfButton(SwfPlaceable* up, SwfPlaceable* over, SwfPlaceable* down, SwfPlaceable* hit)
    : objects_{up, over, down, hit}, cond_(std::make_unique<SwfButtonCondAction>()) {}

SwfButton::SwfButton(SwfPlaceable* up1, SwfPlaceable* up2, SwfPlaceable* over1, SwfPlaceable* over2,
                     SwfPlaceable* down1, SwfPlaceable* down2, SwfPlaceable* hit1, SwfPlaceable* hit2)
    : objects_{up1, up2, over1, over2, down1, down2, hit1, hit2}, cond_(std::make_unique<SwfButtonCondAction>()) {}

SwfButton::SwfButton(SwfPlaceable* const* up, SwfPlaceable* const* over, SwfPlaceable* const* down, int n)
    : per_state_(n), cond_(std::make_unique<SwfButtonCondAction>()) {
  if (n < 1 || n > kMaxPerState) throw SwfError("a button state holds 1 to 8 objects");
  // The up objects go in again as the hit state, so the list holds 4 * n entries grouped by state.
  for (SwfPlaceable* const* state : {up, over, down, up})
    for (int i = 0; i < n; ++i) objects_.push_back(state[i]);
}

void SwfButton::AddAction(SwfActionSource& source, int kind) {
  cond_->SetCondition(kind);
  source.AddToList(cond_->list());
}

// Objects of a state lie next to each other: with three per state index 7 gives 2 (down), and in
// the eight-object form index 5 also gives 2.
int SwfButton::StateOf(int i) const {
  if (per_state_ > 0) return i / per_state_;
  return objects_.size() == 4 ? i : i / 2;
}

int SwfButton::DepthOf(int i) const {
  // n objects of a state get the depths n down to 1, so none of them
  // replaces another (for five objects: 5, 4, 3, 2, 1).
  if (per_state_ > 0) return per_state_ - (i % per_state_);
  return objects_.size() == 4 ? 1 : i % 2;
}

void SwfButton::AddToFrame(SwfFrame& frame, SwfTimeline* timeline) {
  if (!defined_) {
    for (SwfPlaceable* object : objects_) {
      // The flag must be set before AddToFrame, as the objects are to appear through the button's
      // records and not on their own.
      object->SetNotPlaced(true);
      object->AddToFrame(frame, timeline);
    }
    auto tag = std::make_unique<SwfDefineButton2>(0);
    character_id_ = tag->GetCharacterId();
    for (size_t i = 0; i < objects_.size(); ++i) {
      auto record = std::make_unique<SwfButtonRecord>();
      const int state = StateOf(static_cast<int>(i));
      record->up = state == 0;
      record->over = state == 1;
      record->down = state == 2;
      record->hit = state == 3;
      // An object that is itself a button gets its id only in AddToFrame, so the loop above has to
      // finish first.
      record->character_id = objects_[i]->character_id();
      record->depth = static_cast<uint16_t>(DepthOf(static_cast<int>(i)));
      auto m = objects_[i]->BuildMatrix();
      // Objects without a transform of their own show untransformed.
      if (m) record->matrix = *m;
      tag->AddRecord(std::move(record));
    }
    // The record goes in even if no action was added. The tag takes ownership, and the fresh
    // record keeps cond_action() and AddAction from reaching a null pointer.
    tag->AddCondAction(std::move(cond_));
    cond_ = std::make_unique<SwfButtonCondAction>();
    frame.AddTag(std::move(tag));
    defined_ = true;
  }
  Place(frame, timeline);
}
