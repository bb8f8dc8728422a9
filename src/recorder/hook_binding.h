#pragma once
// The recorder's binding of the input-hook library for the time of a
// recording. The library is loaded from the program folder by absolute path
// only, so no library of that name elsewhere (current folder, library path)
// can stand in for it.
#include <filesystem>
#include <string>
#include <vector>

#include "hook/tarnhook.h"

// Loads GetAppFolder()/"libtarnhook.so" and installs the hooks for `window`
// (an X window id, see HookMessageReceiver). 6 when hooked; 1 the library
// could not be loaded; 2 it lacks RnInstallHook or RnRemoveHook; 3 the
// installation failed (the library stays bound until UnloadHookLibrary).
// A binding left from an earlier call is released first. Thread-safe.
int LoadHookLibrary(unsigned long window);

// The key presses the hook leaves out (the recording hot keys, packed as
// RnSetSkippedKeys takes them), handed to the library at each load.
// Thread-safe.
void SetHookSkippedKeys(std::vector<uint32_t> keys);

// Removes the hooks and frees the library, and with it the input record
// (hook_input_info() becomes null: the record lived in the library).
// Thread-safe.
void UnloadHookLibrary();

// The Windows build skipped the hooks on 64-bit systems; here the hooks
// always work.
bool IsNative64BitSystem();

// The library's input record, or null while nothing is bound or after
// clear_hook_input_info() (the capture thread clears it after its loop, and
// mouse reports are then ignored).
const HookInputInfo* hook_input_info();
void clear_hook_input_info();
// A snapshot of the record; false while there is none. Unlike reading
// through hook_input_info(), this cannot race with the library being freed
// on another thread. Thread-safe.
bool read_hook_input_info(HookInputInfo* out);

// The absolute path the library is loaded from, and the message the capture
// engine shows when LoadHookLibrary does not return 6.
std::filesystem::path hook_library_path();
std::string hook_library_error_text();
