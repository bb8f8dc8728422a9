#pragma once
// The program-wide pointers by which commands reach the active editing view,
// the timeline's time ruler strip, the object tree and the main frame. Set
// and cleared only on the user-interface thread; null while the object does
// not exist.
#include "editor/ui/frame_services.h"
#include "editor/ui/view_commands.h"

inline ViewCommands* g_active_view = nullptr;
inline TimeStripCommands* g_time_strip = nullptr;
inline ObjectTreeCommands* g_object_tree = nullptr;
inline FrameServices* g_main_frame = nullptr;
