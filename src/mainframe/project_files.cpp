/*
 * Works out where a project's folder lies and carries its sound files along when it is saved
 * elsewhere or thrown away. MovieSoundFiles is the shared source of names: CopySoundFiles and
 * DiscardRecording touch just the sounds it returns, so its filter on names decides what can be
 * copied or deleted. File system errors are taken as error codes, not exceptions, and one failing
 * file does not stop the rest.
 */
#include "mainframe/project_files.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "items/group_object.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"

namespace fs = std::filesystem;

std::string ProjectFolderText(const std::string& root, const std::string& name) {
  if (root.empty()) return name;
  if (root.back() == '/') return root + name;
  return root + "/" + name;
}

std::string RememberedOpenFolder(const std::string& chosen) {
  const fs::path path(chosen);
  std::string folder = path.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string stem = path.stem().string();
  // The root is one character here, where a drive's root is three.
  constexpr size_t kRoot = 1;
  // For "/work/demo/demo.mvq" the folder is "/work/demo/" and the stem "demo"; the last part
  // matches, so the result is "/work/". For "/demo.mvq" the folder is just "/", which has no level
  // above it, and stays.
  if (folder.size() > kRoot && folder.size() > stem.size() + kRoot) {
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    const size_t slash = trimmed.rfind('/');
    if (slash != std::string::npos && trimmed.substr(slash + 1) == stem) folder = trimmed.substr(0, slash + 1);
  }
  return folder;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const bool same = fs::equivalent(a, b, ec);
  // A comparison that fails, as with a missing file, counts as different, so a target that does
  // not exist yet never blocks a copy.
  return !ec && same;
}

std::vector<std::string> MovieSoundFiles(const vistrel& movie) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& name) {
    // Shorter names cannot be "x.wav"; a name with a folder in it could
    // reach outside the project.
    if (name.size() < 5) return;
    if (!is_plain_file_name(name)) {
      platform::log_line("Sound file name outside the project folder skipped: " + name);
      return;
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  // A std::function, because the lambda has to call itself for groups inside groups.
  std::function<void(const timeline_object&)> visit = [&](const timeline_object& o) {
    if (auto* sound = dynamic_cast<const sound_object*>(&o)) add(sound->wav_name);
    if (auto* group = dynamic_cast<const group_object*>(&o))
      for (const ObjectPtr& child : group->children) visit(*child);
  };
  for (const ObjectPtr& o : movie.objects.objects()) visit(*o);
  add(movie.sound_file_name());
  return names;
}

int CopySoundFiles(const vistrel& movie, const std::string& from_folder, bool move) {
  int failures = 0;
  for (const std::string& name : MovieSoundFiles(movie)) {
    const fs::path source = fs::path(from_folder) / name, target = fs::path(movie.folder) / name;
    // Needed above all with `move`: the source would be the target too, and deleting it after the
    // copy would lose the sound.
    if (SameFile(source, target)) continue;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
      platform::log_line("Sound file not found: " + source.string());
      ++failures;
      continue;
    }
    // A copy cut short must not leave a damaged file under the real name.
    const fs::path part = fs::path(movie.folder) / ("." + name + ".part");
    fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
    // The part file lies in the target folder, so the rename stays in one directory and replaces
    // an older file in one step.
    if (!ec) fs::rename(part, target, ec);
    if (ec) {
      platform::log_line("Sound file not copied: " + source.string() + ": " + ec.message());
      std::error_code ignored;
      fs::remove(part, ignored);
      ++failures;
      continue;
    }
    // Reached only after the rename succeeded; a source that can't be deleted is not counted as a
    // failure.
    if (move) fs::remove(source, ec);
  }
  return failures;
}

void DiscardRecording(vistrel& movie) {
  std::vector<fs::path> own = {movie.project_path()};
  for (const std::string& name : MovieSoundFiles(movie)) {
    own.push_back(fs::path(movie.folder) / name);
    // MovieSoundFiles gives no name under five characters, so cutting four leaves at least one:
    // "take1.wav" gives "take1.mp3".
    own.push_back(fs::path(movie.folder) / (name.substr(0, name.size() - 4) + ".mp3"));
  }
  for (const fs::path& file : own) {
    std::error_code ec;
    // remove() takes a symbolic link itself, never what it points at.
    if (fs::is_regular_file(fs::symlink_status(file, ec)) || fs::is_symlink(fs::symlink_status(file, ec)))
      fs::remove(file, ec);
  }
  movie.objects.delete_discard_files();
  std::error_code ec;
  // Tested last, once the deletions above could have emptied the folder. A folder reached through
  // a symbolic link is left alone.
  if (!movie.folder.empty() && fs::is_directory(fs::symlink_status(movie.folder, ec)) &&
      fs::is_empty(movie.folder, ec) && !ec)
    fs::remove(movie.folder, ec);
}
