#pragma once
// The file work of the movie commands (split, merge, narration, compress),
// without widgets: which files a command touches and under what names.
// Sound file names come from project files, so only plain names of the
// project's own folder are ever joined to it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class vistrel;

// The sample projects of the Help menu's Samples submenu, under the
// program folder, by command (364 to 367).
inline constexpr const char* kSampleProjects[] = {"samples/GameMine/GameMine.zqe", "samples/record/record.zqe",
                                                  "samples/Mask/Mask.zqe", "samples/Alpha/Alpha.zqe"};

// Deletes the MP3 copies the exports made of the movie's sounds (the
// sound's name with ".mp3" for its last four characters); missing ones are
// no matter.
void DeleteMp3Companions(const vistrel& movie);

// The narration's file name in the folder: "<name>.wav", else "<name>1.wav",
// "<name>2.wav", ... the first that is not there.
std::string NarrationFileName(const std::filesystem::path& folder, const std::string& name);

// After a split saved the cut part into its own folder: the cut part's
// sound files come from `from_folder` into it; a file the remaining movie
// still plays is copied, any other is moved (its source goes only after a
// complete copy). The number of files that could not be copied.
int MoveSplitSounds(const vistrel& cut, const vistrel& remaining, const std::string& from_folder);

// Before merging `other` into a movie kept in `to_folder`: the sound files
// of `other` (read from its own folder) are copied into `to_folder`. A file
// of that name already there with other bytes is never overwritten: the
// copy takes the first free name ("<stem>1.wav", "<stem>2.wav", ...) and
// the objects of `other` are renamed to it. The number of files that could
// not be copied.
int CopyMergedSounds(vistrel& other, const std::string& to_folder);

// Renames every reference of the movie (its sound objects, in groups too,
// and its recorded sound) from one sound file name to another.
void RenameSoundFile(vistrel& movie, const std::string& from, const std::string& to);

// The message after "Compress movie": `done` (the movie was made smaller)
// fills the first format with the sizes before and after, else the second
// with the size before; sizes in KB (bytes / 1024, "%.2f").
std::string CompressDoneText(bool done, uint64_t size_before, uint64_t size_after, const std::string& done_format,
                             const std::string& not_done_format);

// "Save as..." of a split: where the cut part goes, from the path the
// dialog left (folder + name): the folder is the path itself, the name its
// last part.
struct SplitTarget {
  std::string folder, name;
};
SplitTarget SplitSaveTarget(const std::string& path);
