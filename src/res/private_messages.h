#pragma once
// The program's private window messages: fixed numbers, posted through
// platform::post_message and received as events of the same number. This
// table is the only place they are defined; the input-hook library's C
// header keeps its own two, checked against these below.
#include <cstdint>

#include "hook/tarnhook.h"

enum PrivateMessage : uint32_t {
  kMsgAddinFront = 1825,         // presentation add-in: bring the options page to the front
  kMsgProgressRefresh = 1943,    // worker: refresh the progress dialog
  kMsgTray = 1944,               // tray icon notification
  kMsgCaptureDone = 1945,        // capture-wait thread: capture finished
  kMsgHookMouse = 1947,          // input hook: mouse event (kind, tick)
  kMsgInput1 = 1948,             // input events of kind 1 to 4 are 1948 to 1951
  kMsgJobDone = 1949,            // worker: job done, the progress dialog closes
  kMsgHookKey = 1950,            // input hook: key press (cursor id, tick)
  kMsgInput4 = 1951,
  kMsgColourAlpha = 1953,        // colour pop-up: transparency (command, alpha)
  kMsgPlayState = 1954,          // preview playback: playing state changed
  kMsgCompressDone = 1955,       // compress worker: done (result, result)
  kMsgIgnored = 1956,            // accepted, no effect
  kMsgOpenFile = 1958,           // second instance: open the named file
  kMsgEndPresentation = 1959,    // second instance: end a presentation recording
  kMsgBeginPresentation = 1960,  // begin a presentation recording
  kMsgAviDone = 2014,            // AVI export worker: accepted, no effect
};

// The lowest and the highest number above.
inline constexpr uint32_t kFirstPrivateMessage = kMsgAddinFront;
inline constexpr uint32_t kLastPrivateMessage = kMsgAviDone;

static_assert(kMsgHookMouse == WM_HOOK_MOUSE_EVENT && kMsgHookKey == WM_HOOK_KEY_EVENT,
              "the input hook posts the private message numbers");
