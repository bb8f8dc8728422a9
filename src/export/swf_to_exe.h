#pragma once
// Turning an SWF movie into a self-playing Windows program: the movie
// player of the program folder ("swf_player.exe"), unchanged, with the movie
// record added as its resource "SWF" 110 (language 1033).
//
// Record (little-endian): UI32 option flags (bit 0 full screen, bit 1 show
// menu, bit 2 play automatically, bit 3 loop, bit 4 100%), UI8 n = caption
// bytes + 2, the caption (UTF-8), two zero bytes, then the whole SWF file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Profile;
}

// The five playback options; the defaults are those of a first use.
struct Swf2ExeOptions {
  int full_screen = 0;
  int show_menu = 1;
  int play = 1;
  int loop = 1;
  int hundred_percent = 1;
};

// "swf2exe_fullscreen", "swf2exe_showmenu", "swf2exe_play", "swf2exe_loop"
// and "swf2exe_100" of "config"; a missing value keeps the member's.
void LoadSwf2ExeProfile(const platform::Profile& profile, Swf2ExeOptions* options);
void SaveSwf2ExeProfile(platform::Profile& profile, const Swf2ExeOptions& options);

uint32_t Swf2ExeFlags(const Swf2ExeOptions& options);

// The length byte leaves room for 253 caption bytes.
constexpr size_t kMaxExeCaptionBytes = 253;
// The caption cut to at most 253 bytes at a character boundary.
std::string LimitExeCaption(std::string_view utf8);

// The record; none for a caption longer than 253 bytes.
std::optional<std::vector<uint8_t>> MakeExeMovieRecord(uint32_t flags, std::string_view caption,
                                                       const std::vector<uint8_t>& swf);

// The movie player data file of the program folder; empty when missing.
std::filesystem::path ExePlayerFile();

// Writes `exe`: the player with the movie record of `swf`. An existing file
// under `exe` is replaced only when `may_replace` (asked after the inputs
// were checked) says yes, and only when the new one is complete; never when
// it is the SWF file itself. The SWF is only read. Every failure says why in
// a message box (a declined replacement says nothing) and leaves no file
// behind. `player` empty: the program folder's.
bool ConvertSwfToExe(const std::filesystem::path& swf, const std::filesystem::path& exe, std::string_view caption,
                     const Swf2ExeOptions& options, const std::filesystem::path& player = {},
                     const std::function<bool(const std::filesystem::path&)>& may_replace = {});
