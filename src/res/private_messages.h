#pragma once
// The program's private window messages: one number each, posted between
// threads and windows of the program and, for the hand-over of a second
// instance, between processes.
#include <cstdint>

#include "hook/tarnhook.h"

enum PrivateMessage : uint32_t {
  kMsgAddinFront = 1825, kMsgProgressRefresh = 1943, kMsgTray = 1944, kMsgCaptureDone = 1945,
  kMsgHookMouse = 1947, kMsgInput1 = 1948, kMsgJobDone = 1949, kMsgHookKey = 1950, kMsgInput4 = 1951,
  kMsgColourAlpha = 1953, kMsgPlayState = 1954, kMsgCompressDone = 1955, kMsgIgnored = 1956,
  kMsgOpenFile = 1958, kMsgEndPresentation = 1959, kMsgBeginPresentation = 1960, kMsgAviDone = 2014,
};
static_assert(kMsgHookMouse == WM_HOOK_MOUSE_EVENT && kMsgHookKey == WM_HOOK_KEY_EVENT);
