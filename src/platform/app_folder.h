#pragma once
// The program folder (the folder of the executable) and the user's data
// folder. Data files named with backslashes ("mouse\arrow.dat") are looked
// up with '/' separators, the user's copy first, then the program folder's.
#include <filesystem>
#include <string_view>

namespace platform {

// The executable's folder, or the folder set by set_app_folder().
std::filesystem::path GetAppFolder();
// Tests and tools point the program folder elsewhere.
void set_app_folder(const std::filesystem::path& folder);

// $XDG_DATA_HOME/Belmaric/<product> (or ~/.local/share/...).
std::filesystem::path user_data_folder();

// "mouse\arrow.dat" -> "mouse/arrow.dat".
std::filesystem::path data_relative_path(std::string_view name);

// The existing file for a data-file name: the user's copy first, then the
// program folder's. Empty when neither exists.
std::filesystem::path find_data_file(std::string_view name);

// Where the program writes a data file: the user's copy when there is one
// (it is the one read), else the program folder when it is writable, else
// the user's data folder (created on demand).
std::filesystem::path writable_data_file(std::string_view name);

}  // namespace platform
