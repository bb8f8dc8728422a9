#pragma once
// The few system colours the editor's own drawing uses, as COLORREF values
// (0x00BBGGRR): the usual desktop defaults, fixed so that pictures and the
// colour arithmetic built on them are the same on every machine.
#include <cstdint>

inline constexpr uint32_t kAppWorkspaceColour = 0xABABAB;  // behind the pages
inline constexpr uint32_t kButtonFaceColour = 0xF0F0F0;    // bars and rulers
