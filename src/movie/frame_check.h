#pragma once
// Checking the pictures of many recorded frames at once, as opening a
// project does: every frame is decoded on its own (on all processors the
// program may use), and then the damaged ones are emptied and their messages
// collected in frame order, exactly as check_bug would have done frame by
// frame.
#include <vector>

#include "movie/rect_item.h"

// Checks `frames` (none may change meanwhile); empties the damaged ones and
// appends what check_bug would have shown for them to `messages`, in order.
// Returns the number of damaged frames.
int check_frames(const std::vector<rect_item*>& frames, std::vector<rect_item::message>* messages);

// The processors this process may run on (at least 1).
unsigned usable_processors();
