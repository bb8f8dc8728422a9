#pragma once
/* The input-hook library libtarnhook.so: reports button releases and key
   presses of every client of the X display to one window of the recorder.
   The recorder loads it at run time (dlopen) and finds these names with
   dlsym; nothing here needs linking against the library.

   Each report reaches the target window as a ClientMessage of type
   RN_MESSAGE_ATOM, format 32, carrying the message number, wParam and
   lParam in data.l[0..2] (32-bit values). */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Message numbers posted to the target window. */
#define WM_HOOK_MOUSE_EVENT 1947u /* wParam: event kind (10 or 11), lParam: event tick */
#define WM_HOOK_KEY_EVENT 1950u   /* wParam: cursor id, lParam: tick of the key press */

/* Event kinds of WM_HOOK_MOUSE_EVENT and HookInputInfo.event_kind. */
#define RN_KIND_HIDDEN 4u     /* stored instead of the kind while the cursor is hidden; never posted */
#define RN_KIND_NONCLIENT 10u /* left or right button released over a window frame */
#define RN_KIND_CLIENT 11u    /* left or right button released anywhere else */

#define RN_MESSAGE_ATOM "_TARNHOOK_MESSAGE"

/* The input state of the last mouse event. Written by the library's own
   thread, so a reader takes a snapshot with rn_read_input_info; fields of
   two events may mix, as the recorder accepts. */
typedef struct HookInputInfo {
  uint32_t event_cursor;    /* cursor id (see cursor_id.h) at the event; 0 = unknown */
  int32_t event_x;          /* root-window position of the pointer at the event */
  int32_t event_y;
  uint32_t event_tick;      /* tick of the event, on the recording clock's base */
  uint32_t event_kind;      /* 10, 11, or 4 when the cursor was hidden */
  uint32_t event_count;     /* mouse events seen while the library is loaded */
  uint32_t last_event_tick; /* tick of the event before the last one */
} HookInputInfo;

static inline HookInputInfo rn_read_input_info(const HookInputInfo* p) {
  HookInputInfo s;
  s.event_cursor = __atomic_load_n(&p->event_cursor, __ATOMIC_RELAXED);
  s.event_x = __atomic_load_n(&p->event_x, __ATOMIC_RELAXED);
  s.event_y = __atomic_load_n(&p->event_y, __ATOMIC_RELAXED);
  s.event_tick = __atomic_load_n(&p->event_tick, __ATOMIC_RELAXED);
  s.event_kind = __atomic_load_n(&p->event_kind, __ATOMIC_RELAXED);
  s.event_count = __atomic_load_n(&p->event_count, __ATOMIC_RELAXED);
  s.last_event_tick = __atomic_load_n(&p->last_event_tick, __ATOMIC_RELAXED);
  return s;
}

#define RN_EXPORT __attribute__((visibility("default")))

/* Exports. The target is an X window id on the display named by $DISPLAY. */
RN_EXPORT int RnInstallHook(unsigned long target_window); /* 1 when hooked, else 0 */
RN_EXPORT int RnRemoveHook(void);                         /* 0 */
RN_EXPORT HookInputInfo* RnGetInputInfo(void);
RN_EXPORT int RnGetWnd(void);             /* 0 */
RN_EXPORT int RnGetCursor(void);          /* 0 */
RN_EXPORT int RnGetCriticalSection(void); /* 0 */

/* Key presses that are not reported: the recorder's own hot keys. Each
   value packs a key code (bits 0-7), the modifier mask that must be down
   (bits 8-15) and lock masks that may be down as well (bits 16-23). At most
   RN_MAX_SKIPPED_KEYS are kept; a new call replaces the list. Optional: a
   library without it reports every key. */
#define RN_MAX_SKIPPED_KEYS 8
RN_EXPORT void RnSetSkippedKeys(const uint32_t* keys, int count);

typedef int (*RnInstallHookFn)(unsigned long);
typedef void (*RnSetSkippedKeysFn)(const uint32_t*, int);
typedef int (*RnRemoveHookFn)(void);
typedef HookInputInfo* (*RnGetInputInfoFn)(void);

#ifdef __cplusplus
}
#endif
