#pragma once
// Project folders and the files around a project, as the file commands use
// them: a project lives in a folder of its own (folder/name.mvq) with its
// sound files beside it. No widgets.
#include <filesystem>
#include <string>
#include <vector>

class vistrel;

// The folder a new or saved-as project goes into: the root and the name
// joined ("/home/ann" + "demo" -> "/home/ann/demo"; an empty root gives the
// name, an empty name the root and a separator).
std::string ProjectFolderText(const std::string& root, const std::string& name);

// The folder the Open dialog starts in after `chosen` was opened: its
// folder, one level up when that folder is named like the project
// ("/work/demo/demo.mvq" -> "/work/"). Ends with a separator.
std::string RememberedOpenFolder(const std::string& chosen);

// True when both name the same existing file ("./", symbolic links and
// case as the file system sees them).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The sound files the movie plays, as plain file names of its folder: the
// files of its sound objects (in groups too) and its recorded sound track,
// each once. A stored name that is not a plain file name is left out.
std::vector<std::string> MovieSoundFiles(const vistrel& movie);

// Copies each sound file of the movie from `from_folder` into the movie's
// folder, replacing a file of that name there; with `move` the source goes
// only after its copy is complete. A file is never copied onto itself.
// Returns the number of files that could not be copied.
int CopySoundFiles(const vistrel& movie, const std::string& from_folder, bool move);

// Closing a recording that was never saved, without saving: deletes what
// the recording wrote (its project file, its sound files and their MP3
// copies, the files its object store lists for a discard), then its folder
// when nothing else is left in it. Other files of the folder stay.
void DiscardRecording(vistrel& movie);
