/* A stand-in for the hook library that counts what the recorder calls, for
   the binding's tests. Built twice: complete, and without RnRemoveHook. */
#include "hook/tarnhook.h"

static int install_result = 1;
static int installs, removes;
static unsigned long last_target;
static HookInputInfo info;

RN_EXPORT int RnInstallHook(unsigned long target_window) {
  ++installs;
  last_target = target_window;
  return install_result;
}
#ifndef FAKE_WITHOUT_REMOVE
RN_EXPORT int RnRemoveHook(void) {
  ++removes;
  return 0;
}
#endif
RN_EXPORT HookInputInfo* RnGetInputInfo(void) { return &info; }

RN_EXPORT void fake_set_install_result(int r) { install_result = r; }
RN_EXPORT int fake_installs(void) { return installs; }
RN_EXPORT int fake_removes(void) { return removes; }
RN_EXPORT unsigned long fake_last_target(void) { return last_target; }
