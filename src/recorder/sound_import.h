#pragma once
// What the sound dialog does to the project folder, without a window: the
// name the next recording goes to, bringing an imported sound file into the
// folder (MP3 decoded to WAV), and the movie's synchronised sound.
#include <filesystem>
#include <string>

class sound_object;
class timeline_object;
class vistrel;

// The first of folder/rec0.wav, rec1.wav, ... that does not exist.
std::filesystem::path FirstFreeRecordPath(const std::filesystem::path& folder);

// The first name in folder that is free for a file called `name`: name
// itself, else stem1.ext, stem2.ext, ...
std::filesystem::path FirstFreeName(const std::filesystem::path& folder, const std::filesystem::path& name);

struct SoundImport {
  bool ok = false;
  std::filesystem::path wav;  // the WAV file in the project folder the sound plays
  std::string error;          // what went wrong, for the user, when not ok
};

// Brings `chosen` into the project folder: a file that already lies there is
// used in place; a file from elsewhere is copied under its own name, or the
// first free name when a different file has it (a file with the same bytes
// is used instead of a second copy). An MP3 is then decoded to a WAV file
// beside it, named the same way. Nothing in the folder is ever overwritten;
// on failure nothing that this call made is left behind.
SoundImport ImportSoundFile(const std::filesystem::path& chosen, const std::filesystem::path& folder);

// The movie's first sound object that streams with the frames, leaving out
// `except` (the sound being edited); null when there is none.
sound_object* FindSynchronizedSound(vistrel* movie, const timeline_object* except = nullptr);
