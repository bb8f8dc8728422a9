#pragma once
// Sounds at the clicks and key presses of a movie's mouse track.
//
// Two ways exist side by side. The mouse sheet's sound page names one file
// for each of click, double click and key press in the mouse track; the
// movie then makes its generated sound objects from them. The mouse sound
// dialog places sound objects marked SOUND_CLICK / SOUND_KEY itself.
//
// The sound page's lists live in two files the program writes into the
// user's copy of its folder (read first, the program folder's copy behind
// it): "sound\ops.dat", the custom sound files (i32 count, then per file a
// u32 length and the full path's bytes), and "sound\ssc.dat", the schemes
// (i32 count, then per scheme name, click, double-click and key sound, each
// a u32 length and bytes). Sounds of a scheme are plain file names.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

class vistrel;
class timeline_object;

struct SoundScheme {
  std::string click, double_click, key, name;
  bool operator==(const SoundScheme&) const = default;
};

inline constexpr uint32_t kMaxSoundListString = 4096;

std::vector<uint8_t> write_custom_sounds(const std::vector<std::string>& paths);
std::vector<uint8_t> write_sound_schemes(const std::vector<SoundScheme>& schemes);
// Read what is sound: counts are bounded by the bytes there, strings by
// kMaxSoundListString and the bytes left. A custom path must be absolute
// with no "." or ".." step; a scheme's sounds must be plain file names or
// empty (other entries are skipped). Reading stops where the data ends
// early; `complete` (may be null) tells whether it all was read.
std::vector<std::string> read_custom_sounds(std::span<const uint8_t> bytes, bool* complete = nullptr);
std::vector<SoundScheme> read_sound_schemes(std::span<const uint8_t> bytes, bool* complete = nullptr);

struct SoundLists {
  std::vector<std::string> custom_paths;
  std::vector<SoundScheme> schemes;
};
// Both files, the user's copy first; missing files give empty lists.
SoundLists LoadSoundLists();
// Writes both into the user's copy; false when one could not be written.
bool SaveSoundLists(const SoundLists& lists);

// The "*.wav" files of the program's "sound" folder (and of the user's),
// sorted by name, each once.
std::vector<std::string> ProgramSoundFiles();

// The sound page's list of sound files: "Mute" (no sound), the program's
// sounds, then the custom files by their file names.
struct SoundChoice {
  std::string text;
  int data = -1;  // -1 a program sound, else the index into the custom paths
};
class SoundChoiceList {
 public:
  SoundChoiceList(std::string mute_text, const std::vector<std::string>& program_sounds,
                  const std::vector<std::string>& custom_paths);
  const std::vector<SoundChoice>& items() const { return items_; }
  const std::vector<std::string>& custom_paths() const { return custom_; }
  // The item whose text is the name exactly (from item 1 on); 0 for an
  // empty name or one not listed.
  int Find(const std::string& name) const;
  // The item a track's stored sound name stands for: the listed name
  // itself, or the listed sound whose copy in the project folder it is
  // (named as CopyIntoProject names copies, "<stem><n><ext>", with the
  // same bytes). 0 for an empty name or one that is neither.
  int FindStored(const std::string& stored, const std::filesystem::path& project_folder) const;
  // The file of a listed name: the program's sound (user's copy first) or
  // the custom path whose file name is the name. Empty when not listed.
  std::filesystem::path Resolve(const std::string& name) const;
  // A file chosen by the author: the item of that file name when one is
  // listed (letter case ignored, as the author sees the list), else a new
  // custom item. Returns the item's index; *added tells whether it is new.
  int AddCustom(const std::filesystem::path& file, bool* added);

 private:
  std::vector<SoundChoice> items_;
  std::vector<std::string> custom_;
};

// Removes objects from a movie. The editing view supplies one that lets
// its selection, tips and undo steps go of them; the default destroys them.
class ObjectRemover {
 public:
  virtual ~ObjectRemover() = default;
  virtual void RemoveObjects(vistrel& movie, const std::function<bool(const timeline_object&)>& doomed);
};

// The movie's generated click and key sounds made again from the track,
// the old ones removed through `remover`.
void RemakeMouseSounds(vistrel& movie, ObjectRemover& remover);

// Whether anything of the movie other than its generated sounds uses the
// file name: a sound object (in groups too), a track sound name, the
// narration. The track names of `skip_event` (0 click, 1 double click, 2
// key; -1 none) is not counted.
bool ProjectFileInUse(const vistrel& movie, const std::string& name, int skip_event = -1);

// Copies a sound into the project folder and returns the name to store:
// the file's own name when that is free or holds the same bytes, else the
// first free or identical "<stem><n><ext>". An existing file is never
// overwritten. Empty when the source is missing or cannot be copied.
std::string CopyIntoProject(const std::filesystem::path& source, const std::filesystem::path& project_folder,
                            const std::string& name);

// The sound page's OK: for click, double click and key press whose chosen
// name differs from the track's, the old copy is deleted when it is a plain
// file name that nothing uses any more, the chosen file is copied in (a
// failed copy keeps the chosen name), and the track takes the name. Then
// the generated sounds are made again.
void ApplyTrackSounds(vistrel& movie, const std::string (&chosen)[3], const SoundChoiceList& sounds,
                      ObjectRemover& remover);

// The mouse sound dialog's state: 0 no sound, 1 the default sound, 2 a
// custom file (a name in the project folder).
struct MouseSoundChoice {
  int click = 0, key = 0;
  std::string click_file, key_file;
  bool operator==(const MouseSoundChoice&) const = default;
};
inline constexpr const char* kDefaultClickSound = "defclick.wav";
inline constexpr const char* kDefaultKeySound = "defkey.wav";
// From the movie's marked sound objects; a later object wins.
MouseSoundChoice ReadMouseSoundChoice(const vistrel& movie);
// Replaces every marked sound object by one at each click, double click
// (click choice) and key press (key choice) of the track. The default
// sounds are copied from the program folder first.
void ApplyMouseSoundChoice(vistrel& movie, const MouseSoundChoice& choice, ObjectRemover& remover);
