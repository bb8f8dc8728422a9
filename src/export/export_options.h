#pragma once
// The values the export dialogs exchange with the export commands, how they
// are kept in the profile (section "config"), and the checks the dialogs
// make before an export starts. No widgets.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class vistrel;
namespace platform {
class Profile;
}

// The compressors the "Export SWF" dialog offers.
inline constexpr int kSwfCompressorStandard = 0;     // bitmap blocks
inline constexpr int kSwfCompressorScreenVideo = 1;  // one Screen Video stream

// "Export SWF".
struct ExportSwfDlgData {
  std::string path;
  int graphics_quality = 1;  // 1 high, 0 low
  int palette = 0;           // palette list entry, for the low quality
  int smooth = 1;            // smooth mouse track
  int compressor = kSwfCompressorStandard;  // "Standard" or "Screen video Bitstream"
  int compress = 0;          // "Compress Swf file"
  uint8_t low_sound = 0;     // 0 high, 1 low sound quality
  int auto_stop = 0;         // "Auto add stop flag"
  int bar_top = 0;           // control bar at the top
  int export_mouse = 1, export_sound = 1;
};
// Reads "swf_quality", "swf_pal", "swf_smooth", "swf_ver" (outside 0..1
// reads 0), "swf_zip" and "swf_top" into the values.
void LoadExportSwfProfile(const platform::Profile& profile, ExportSwfDlgData& data);
// Stores "swf_quality", "swf_smooth", "swf_zip", "swf_top" and "swf_ver".
void SaveExportSwfProfile(platform::Profile& profile, const ExportSwfDlgData& data);

// "Export GIF".
struct ExportGifDlgData {
  std::string path;
  int palette = 0;  // "gif_pal"
  int pointer = 1;  // "gif_cursor": "Export cursor"
};
void LoadExportGifProfile(const platform::Profile& profile, ExportGifDlgData& data);

// One entry of the "Export AVI" compressor list.
struct AviCompressorChoice {
  std::string description;
  uint32_t type = 0xFFFFFFFF, handler = 0xFFFFFFFF;
  int largest_width = 0, largest_height = 0;
  uint8_t width_multiple_of_4 = 0, height_multiple_of_4 = 0;
};
// "Uncompressed RGB" first, then each installed compressor that takes at
// least one of the probe sizes at 24 bits.
std::vector<AviCompressorChoice> AviCompressorChoices();
// The sizes the compressor takes: the largest width and height among 640 x
// 480, 800 x 600, 1024 x 768 and 1280 x 1024, and whether widths (65 x 48
// refused) or heights (64 x 49 refused) must be multiples of 4. False when
// it takes none.
bool probe_compressor_sizes(uint32_t type, uint32_t handler, AviCompressorChoice* choice);

// "Export AVI".
struct ExportAviDlgData {
  std::string path;
  int selection = 0;    // "avi_sel"
  int quality = 100;    // "avi_quality", percent
  int pointer = 1;      // "avi_cursor": "Export mouse action"
  int sound = 1;        // "avi_audio": "Export sound"
  AviCompressorChoice compressor;  // the chosen entry, after OK
};
void LoadExportAviProfile(const platform::Profile& profile, ExportAviDlgData& data);
void SaveExportAviProfile(platform::Profile& profile, const ExportAviDlgData& data);

// The palette list of the SWF and GIF dialogs.
inline constexpr int kPaletteChoices = 8;
inline constexpr int kCustomPaletteChoice = 7;
// The list's texts (to be translated), in order.
const char* PaletteChoiceText(int index);
// Makes entry `index` the current palette: a file of the program folder's
// "images", or a built-in table. False for "Custom..." (the colour-table
// editor does it) and for an index outside the list.
bool SelectPaletteChoice(int index, const std::filesystem::path& app_folder);

// The output check of the dialogs, made without emptying a file that is
// there: kExists asks before it is replaced (the export replaces it only
// once the new movie is complete); kBad is a path no file can be made at.
enum class OutputFile { kNew, kExists, kBad };
OutputFile CheckOutputFile(const std::filesystem::path& path);

// When the sound quality changes the MP3 copies of the movie's sounds are
// made again: deletes "<name>.mp3" beside each sound object's WAV file in
// the movie's folder, only when that WAV file is there (an MP3 that is the
// sound itself, or its only copy, stays). Returns the number deleted.
int DeleteCachedMp3(const vistrel& movie);
