#pragma once
// Checking the pictures of many recorded frames at once, as opening a
// project does: every frame is decoded on its own (on all processors the
// program may use, taken in frame order), and the frames are let go in
// order as they pass: once a frame and every frame before it were checked,
// a damaged one is emptied and its messages collected, exactly as check_bug
// would have done frame by frame.
#include <cstddef>
#include <functional>
#include <vector>

#include "movie/rect_item.h"

// Checks `frames` (none may change meanwhile); empties the damaged ones and
// appends what check_bug would have shown for them to `messages`, in order.
// `passed` (may be empty) is called each time more leading frames have
// passed, with how many: those are final (emptied when damaged) and are no
// longer touched by the check. Its calls come one at a time, from any of the
// checking threads, with growing counts. Returns the number of damaged frames.
int check_frames(const std::vector<rect_item*>& frames, std::vector<rect_item::message>* messages,
                 const std::function<void(size_t passed)>& passed = {});

// Called on a checking thread before each frame's check, with its index
// (tests hold the check back there). Null: none.
void set_frame_check_hook(void (*hook)(size_t index));

// The processors this process may run on (at least 1).
unsigned usable_processors();
