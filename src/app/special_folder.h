#pragma once
// The user's special folders by the system's folder ids.
#include <filesystem>

// Folder ids of the system's special-folder query that the program asks for.
enum SpecialFolderId : int {
  kCsidlDesktop = 0x00,
  kCsidlPersonal = 0x05,  // the documents folder
  kCsidlMyMusic = 0x0D,
  kCsidlMyVideo = 0x0E,
  kCsidlDesktopDirectory = 0x10,
  kCsidlAppData = 0x1A,
  kCsidlLocalAppData = 0x1C,
  kCsidlMyPictures = 0x27,
};

// The folder for the id (created when create is set). When the id is
// unknown, or the folder does not exist and cannot or may not be created,
// "config"/"default_dir" of the profile (default: the program folder).
std::filesystem::path GetSpecialFolder(int folder_id, bool create);
