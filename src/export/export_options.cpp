/*
 * Converts export settings between the profile and the dialog structs, replacing many unusable
 * numbers on the way in, and answers what a dialog must know before an export starts. The
 * compressor list is built by opening each candidate codec and trying frame sizes on it. Palette
 * entries are matched to files or built-in tables by position, and output paths are tested by
 * creating a file. The functions keep no state between calls; their effects land in the profile,
 * the current palette and the disk.
 */
#include "export/export_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "imaging/palette.h"
#include "items/group_object.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "platform/video/video_compressor.h"

namespace fs = std::filesystem;
namespace video = platform::video;

namespace {

constexpr const char* kConfig = "config";

int ZeroOrOne(int value) { return value != 0 ? 1 : 0; }

void CollectSounds(const ObjectList& objects, std::vector<const sound_object*>& out);

// Walks groups depth first, so a sound inside a group within a group is found too. The collected
// pointers are borrowed from the movie and last only as long as its objects do.
void CollectSound(const timeline_object* object, std::vector<const sound_object*>& out) {
  if (!object) return;
  if (object->type() == OBJ_SOUND) out.push_back(static_cast<const sound_object*>(object));
  if (object->type() == OBJ_GROUP)
    for (const ObjectPtr& child : static_cast<const group_object*>(object)->children) CollectSound(child.get(), out);
}

void CollectSounds(const ObjectList& objects, std::vector<const sound_object*>& out) {
  for (const ObjectPtr& o : objects) CollectSound(o.get(), out);
}

// Only asks for an output format and starts nothing, unlike Begins.
bool Takes(video::VideoCompressor& compressor, int width, int height) {
  const video::FrameFormat input = video::FrameFormat::rgb24(width, height);
  return compressor.output_format(input).has_value();
}

// Accepted, given an output format, and started.
bool Begins(video::VideoCompressor& compressor, int width, int height) {
  const video::FrameFormat input = video::FrameFormat::rgb24(width, height);
  if (!compressor.output_format(input)) return false;
  if (!compressor.begin(input, 10, 10000)) return false;
  // Pairs with the successful begin, so the same compressor can be tried again with another size.
  compressor.end();
  return true;
}

}  // namespace

void LoadExportSwfProfile(const platform::Profile& profile, ExportSwfDlgData& data) {
  // These two are not read from the profile, so each load switches both back on.
  data.export_mouse = data.export_sound = 1;
  // Any nonzero value counts as 1, so a stored 5 reads as 1.
  data.graphics_quality = ZeroOrOne(profile.get_int(kConfig, "swf_quality", 1));
  data.palette = profile.get_int(kConfig, "swf_pal", 0);
  // Keeps the index inside the palette list: -1 and 8 both become entry 0.
  if (data.palette < 0 || data.palette >= kPaletteChoices) data.palette = 0;
  data.smooth = ZeroOrOne(profile.get_int(kConfig, "swf_smooth", 1));
  data.compressor = profile.get_int(kConfig, "swf_ver", 0);
  if (data.compressor != 0 && data.compressor != 1) data.compressor = 0;
  data.compress = ZeroOrOne(profile.get_int(kConfig, "swf_zip", 0));
  // Stricter than ZeroOrOne: only a stored 1 puts the bar at the top, and a stored 5 reads as 0.
  data.bar_top = profile.get_int(kConfig, "swf_top", 0) == 1 ? 1 : 0;
}

void SaveExportSwfProfile(platform::Profile& profile, const ExportSwfDlgData& data) {
  profile.write_int(kConfig, "swf_quality", data.graphics_quality);
  profile.write_int(kConfig, "swf_smooth", data.smooth);
  profile.write_int(kConfig, "swf_zip", ZeroOrOne(data.compress));
  profile.write_int(kConfig, "swf_top", data.bar_top == 1 ? 1 : 0);
  // Applies the same rule as loading, so a value other than 1 is stored as 0.
  profile.write_int(kConfig, "swf_ver", data.compressor == 1 ? 1 : 0);
}

void LoadExportGifProfile(const platform::Profile& profile, ExportGifDlgData& data) {
  data.palette = profile.get_int(kConfig, "gif_pal", 0);
  if (data.palette < 0 || data.palette >= kPaletteChoices) data.palette = 0;
  data.pointer = ZeroOrOne(profile.get_int(kConfig, "gif_cursor", 1));
}

// When the compressor cannot be opened, `choice` is left untouched; when it opens but takes no
// size, the limits are set to 0 before false is returned.
bool probe_compressor_sizes(uint32_t type, uint32_t handler, AviCompressorChoice* choice) {
  std::unique_ptr<video::VideoCompressor> compressor = video::open_compressor(type, handler);
  if (!compressor) return false;
  static constexpr int kSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  int width = 0, height = 0;
  // Every size is tried even after a refusal. A codec that takes 640 x 480 and 1024 x 768 but not
  // 800 x 600 still ends with 1024 x 768.
  for (const auto& size : kSizes)
    if (Takes(*compressor, size[0], size[1])) {
      width = std::max(width, size[0]);
      height = std::max(height, size[1]);
    }
  choice->largest_width = width;
  choice->largest_height = height;
  choice->width_multiple_of_4 = choice->height_multiple_of_4 = 0;
  if (width == 0 || height == 0) return false;
  // Each trial breaks one dimension only: 64 divides by 4 and 49 does not, so a refusal is put
  // down to the height. The next trial, 65 x 48, does the same for the width.
  choice->height_multiple_of_4 = Begins(*compressor, 64, 49) ? 0 : 1;
  choice->width_multiple_of_4 = Begins(*compressor, 65, 48) ? 0 : 1;
  return true;
}

std::vector<AviCompressorChoice> AviCompressorChoices() {
  std::vector<AviCompressorChoice> list;
  AviCompressorChoice rgb;
  rgb.description = "Uncompressed RGB";
  // This entry skips the probe, so its limits are written by hand to equal the largest probe size.
  rgb.type = rgb.handler = video::kNoCompressor;
  rgb.largest_width = 1280;
  rgb.largest_height = 1024;
  list.push_back(rgb);
  for (const video::CompressorInfo& info : video::installed_compressors()) {
    std::string name = info.short_name;
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Checked before probing, so a compressor with this name is never opened here.
    if (name.find("tscc") != std::string::npos) continue;
    AviCompressorChoice choice;
    choice.description = info.description;
    choice.type = info.type;
    choice.handler = info.handler;
    if (probe_compressor_sizes(info.type, info.handler, &choice)) list.push_back(choice);
  }
  return list;
}

void LoadExportAviProfile(const platform::Profile& profile, ExportAviDlgData& data) {
  // A stored 150 becomes 100 and a stored -5 becomes 0; a missing key gives 100.
  data.quality = std::clamp(profile.get_int(kConfig, "avi_quality", 100), 0, 100);
  data.pointer = ZeroOrOne(profile.get_int(kConfig, "avi_cursor", 1));
  data.sound = ZeroOrOne(profile.get_int(kConfig, "avi_audio", 1));
  data.selection = profile.get_int(kConfig, "avi_sel", 0);
}

void SaveExportAviProfile(platform::Profile& profile, const ExportAviDlgData& data) {
  profile.write_int(kConfig, "avi_sel", data.selection);
  profile.write_int(kConfig, "avi_quality", data.quality);
  profile.write_int(kConfig, "avi_cursor", data.pointer);
  profile.write_int(kConfig, "avi_audio", data.sound);
}

const char* PaletteChoiceText(int index) {
  // The order is shared with kFiles in SelectPaletteChoice, so an entry moved here must move there
  // as well.
  static constexpr const char* kTexts[kPaletteChoices] = {
      "Windows standard", "Windows XP", "Windows XP Olive green", "Windows XP Silver",
      "System (Windows)", "System (Mac OS)", "Grayscale", "Custom..."};
  return index >= 0 && index < kPaletteChoices ? kTexts[index] : "";
}

bool SelectPaletteChoice(int index, const fs::path& app_folder) {
  // The null entries are 4 and 5, the built-in tables, and 7, the custom choice.
  static constexpr const char* kFiles[kPaletteChoices] = {
      "windows_standard.act", "windows_xp.act", "windows_xp_olive_green.act", "windows_xp_silver.act",
      nullptr, nullptr, "grayscale.act", nullptr};
  // Entries 4 and 5 must be handled before the null test below, which would refuse them.
  if (index == 4) return palette_select("windows") != nullptr;
  if (index == 5) return palette_select("mac") != nullptr;
  if (index < 0 || index >= kPaletteChoices || !kFiles[index]) return false;
  // A missing file leaves the current palette as it is.
  return palette_load((app_folder / "images" / kFiles[index]).string()) != 0;
}

OutputFile CheckOutputFile(const fs::path& path) {
  if (path.empty()) return OutputFile::kBad;
  std::error_code ec;
  // The error code overload does not throw when the path cannot be examined; the type in the
  // result decides what happens next.
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::directory) return OutputFile::kBad;
  if (fs::exists(status)) return OutputFile::kExists;
  // Made and removed again; never one that is there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // EEXIST is still possible here: a file may have appeared since the status call, or the path is
  // a symbolic link whose target is missing, which fs::status reports as not found.
  if (fd < 0) return errno == EEXIST ? OutputFile::kExists : OutputFile::kBad;
  ::close(fd);
  ::unlink(path.c_str());
  return OutputFile::kNew;
}

int DeleteCachedMp3(const vistrel& movie) {
  // With an empty folder the names below would resolve against the current directory.
  if (movie.folder.empty()) return 0;
  std::vector<const sound_object*> sounds;
  CollectSounds(movie.objects.objects(), sounds);
  int deleted = 0;
  const fs::path folder(movie.folder);
  for (const sound_object* sound : sounds) {
    // Only plain names of the project folder: a stored "../x.wav" reaches nothing.
    if (!is_plain_file_name(sound->wav_name)) continue;
    const fs::path wav = folder / sound->wav_name;
    std::string ext = wav.extension().string();
    // Lower case lets "A.WAV" pass the extension test; the path itself keeps its spelling.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::error_code ec;
    if (ext != ".wav" || !fs::is_regular_file(wav, ec)) continue;
    fs::path mp3 = wav;
    mp3.replace_extension(".mp3");
    // fs::remove returns false when there was nothing to delete or it failed, so two sound objects
    // sharing "a.wav" count "a.mp3" once.
    if (fs::remove(mp3, ec)) ++deleted;
  }
  return deleted;
}
