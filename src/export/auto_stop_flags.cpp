/*
 * Walks the movie's object list, with CollectStopTime and CollectGroupStopTimes calling each other
 * to reach buttons in nested groups, then merges the times found into the movie's stop flags.
 */
#include "export/auto_stop_flags.h"

#include <algorithm>

#include "items/button_object.h"
#include "items/group_object.h"
#include "movie/vistrel.h"

bool ButtonHasPlayAction(const button_object& button) {
  for (const auto& action : button.click.actions)
    if (action && action->kind == ACTION_PLAY) return true;
  return false;
}

namespace {

// A null object or one of another type adds nothing; a group passes on its children's times, never
// its own.
void CollectStopTime(const timeline_object* object, std::vector<uint32_t>& times) {
  if (!object) return;
  if (object->type() == OBJ_BUTTON) {
    if (ButtonHasPlayAction(static_cast<const button_object&>(*object))) times.push_back(object->start_ms);
  } else if (object->type() == OBJ_GROUP) {
    CollectGroupStopTimes(static_cast<const group_object&>(*object), times);
  }
}

}  // namespace

void CollectGroupStopTimes(const group_object& group, std::vector<uint32_t>& times) {
  for (const ObjectPtr& child : group.children) CollectStopTime(child.get(), times);
}

void AddAutomaticStopFlags(vistrel& movie) {
  std::vector<uint32_t> times;
  for (const ObjectPtr& object : movie.objects.objects()) CollectStopTime(object.get(), times);
  times.insert(times.end(), movie.stop_flags.begin(), movie.stop_flags.end());
  // Buttons at 500 and 200 with an own flag at 300 give 200, 300, 500. Nothing removes duplicates,
  // so a second call would add the button times again.
  std::stable_sort(times.begin(), times.end());
  movie.stop_flags.assign(times.begin(), times.end());
}
