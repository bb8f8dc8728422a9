/*
 * Opens mixer device 0, walks from a destination line to an optional source line, and keeps the
 * id, channel count and item count of one control there. Those numbers drive every later list read
 * and write, so the methods first check valid_, which is set only after the whole lookup has
 * succeeded. SelectSource searches the lines again to turn a source type into a list item by name.
 * GetValues and SetValues move the whole value list out and back.
 */
#include "recorder/mixer.h"

#include <vector>

using namespace platform::audio;

MixerLineControl::MixerLineControl(uint32_t destination_type, uint32_t source_type, uint32_t control_type)
    : destination_type_(destination_type), source_type_(source_type), control_type_(control_type) {
  // With no mixer device last_error_ still says MMSYSERR_NOERROR, so only valid() tells that the
  // lookup failed. The same holds for a mixer without destinations.
  if (mixer_device_count() == 0) return;
  last_error_ = mixer_open(0, &mixer_);
  if (last_error_ != MMSYSERR_NOERROR) {
    mixer_.reset();
    return;
  }
  MixerLine line;
  uint32_t destination = 0;
  if (!FindDestination(&line, &destination)) return;
  if (source_type_ != kNoSource) {
    if (line.connections == 0) return;
    for (uint32_t j = 0; j < line.connections; ++j) {
      MixerLine source;
      last_error_ = mixer_->source_line(destination, j, &source);
      if (last_error_ != MMSYSERR_NOERROR) return;
      line = source;
      if (source.component_type == source_type_) break;
    }
  }
  MixerControl control;
  last_error_ = mixer_->control_by_type(line.line_id, control_type_, &control);
  if (last_error_ != MMSYSERR_NOERROR) return;
  control_id_ = control.control_id;
  channels_ = line.channels;
  items_ = control.items;
  valid_ = true;
}

// The first destination of the wanted kind with at least two connections,
// else the last one read.
bool MixerLineControl::FindDestination(MixerLine* line, uint32_t* index) {
  const uint32_t n = mixer_->destination_count();
  if (n == 0) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // One line that cannot be read fails the whole search, even if an earlier one was read well;
    // line and index count only on true.
    last_error_ = mixer_->destination_line(i, line);
    if (last_error_ != MMSYSERR_NOERROR) return false;
    *index = i;
    if (line->component_type == destination_type_ && line->connections >= 2) break;
  }
  return true;
}

int MixerLineControl::SelectSource(uint32_t source_type, int32_t value, int32_t* previous) {
  if (!valid_) return 0;
  if (items_ == 0 || channels_ == 0 || items_ > 1024 || channels_ > 1024) {
    valid_ = false;
    return 0;
  }
  std::vector<int32_t> values;
  std::vector<std::string> texts;
  last_error_ = mixer_->list_values(control_id_, channels_, items_, &values);
  if (last_error_ != MMSYSERR_NOERROR) {
    // A failed value read turns the object off for good, while a failed text read below only fails
    // this call.
    valid_ = false;
    return 0;
  }
  last_error_ = mixer_->list_texts(control_id_, items_, &texts);
  if (last_error_ != MMSYSERR_NOERROR) return 0;
  // Both lists get their full size, so the indexing below stays in range even if a call filled in
  // less.
  values.resize(static_cast<size_t>(channels_) * items_);
  texts.resize(items_);

  MixerLine destination;
  uint32_t index = 0;
  if (!FindDestination(&destination, &index)) return 0;
  for (uint32_t j = 0; j < destination.connections; ++j) {
    MixerLine source;
    last_error_ = mixer_->source_line(index, j, &source);
    if (last_error_ != MMSYSERR_NOERROR) return 0;
    if (source.component_type != source_type) continue;
    for (uint32_t k = 0; k < items_; ++k) {
      // Items are matched by the source line's name. If no item bears it, the outer loop goes on
      // to the next source of the same type.
      if (source.name != texts[k]) continue;
      if (previous) *previous = values[k];
      // only the first channel's items are written; the rest go back as read
      for (uint32_t i = 0; i < items_; ++i) values[i] = 0;
      // With 2 channels and 3 items, k = 1 makes values 0 to 2 read 0, value, 0, while values 3 to
      // 5 stay as read.
      values[k] = value;
      last_error_ = mixer_->set_list_values(control_id_, channels_, items_, values);
      // a write that failed is a failure, so the caller tries its next choice
      return last_error_ == MMSYSERR_NOERROR ? 1 : 0;
    }
  }
  return 0;
}

bool MixerLineControl::GetValues(std::vector<int32_t>* values) {
  if (!valid_ || items_ == 0 || channels_ == 0 || items_ > 1024 || channels_ > 1024) return false;
  last_error_ = mixer_->list_values(control_id_, channels_, items_, values);
  if (last_error_ != MMSYSERR_NOERROR) return false;
  values->resize(static_cast<size_t>(channels_) * items_);
  return true;
}

bool MixerLineControl::SetValues(const std::vector<int32_t>& values) {
  // The list must have exactly channels x items entries, the size GetValues delivers; any other
  // size is refused before the mixer is called.
  if (!valid_ || values.size() != static_cast<size_t>(channels_) * items_) return false;
  last_error_ = mixer_->set_list_values(control_id_, channels_, items_, values);
  return last_error_ == MMSYSERR_NOERROR;
}
