/*
 * Moves, copies and renames the sound files that belong to movies when these are split, merged or
 * narrated, and builds the text shown after compressing. Split and merge share one copying helper
 * that refuses a taken name, and both go on after a failed file and return the number of failures.
 * Merging also changes the other movie in memory, so that its references match the names its files
 * received.
 */
#include "mainframe/movie_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

#include "items/group_object.h"
#include "items/sound_object.h"
#include "mainframe/project_files.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p) {
  std::error_code ec;
  // Looks at the link itself, so a link whose target is missing still counts as a taken name.
  return fs::exists(fs::symlink_status(p, ec));
}

// Same length and the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  char ba[65536], bb[65536];
  while (same) {
    const size_t na = std::fread(ba, 1, sizeof ba, fa), nb = std::fread(bb, 1, sizeof bb, fb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) same = false;
    // A short block marks the end of the file. With 100000 bytes the first round compares 65536
    // and the second 34464, then the loop ends.
    if (na < sizeof ba) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

// Copies through a hidden part file, so a copy cut short never leaves a
// damaged file under the real name; never replaces an existing target.
bool CopyNew(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    platform::log_line("Sound file not found: " + source.string());
    return false;
  }
  // For "tone.wav" this is ".tone.wav.part". It lies in the target's own folder, so the final
  // rename does not have to cross file systems.
  const fs::path part = target.parent_path() / ("." + target.filename().string() + ".part");
  fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
  // Renaming can replace an existing file without an error, so the target is checked after the
  // copy, right before the rename.
  if (!ec && Exists(target)) ec = std::make_error_code(std::errc::file_exists);
  if (!ec) fs::rename(part, target, ec);
  if (ec) {
    platform::log_line("Sound file not copied: " + source.string() + ": " + ec.message());
    std::error_code ignored;
    fs::remove(part, ignored);
    return false;
  }
  return true;
}

}  // namespace

void DeleteMp3Companions(const vistrel& movie) {
  for (const std::string& name : MovieSoundFiles(movie)) {
    std::error_code ec;
    // Swaps a four-character extension: "tone.wav" leads to "tone.mp3". The error code is ignored,
    // so a missing copy does not stop the loop.
    fs::remove(fs::path(movie.folder) / (name.substr(0, name.size() - 4) + ".mp3"), ec);
  }
}

std::string NarrationFileName(const fs::path& folder, const std::string& name) {
  std::string file = name + ".wav";
  // The name is only looked up, not reserved: asking again before the file is created gives the
  // same name.
  for (int n = 1; Exists(folder / file); ++n) file = name + std::to_string(n) + ".wav";
  return file;
}

int MoveSplitSounds(const vistrel& cut, const vistrel& remaining, const std::string& from_folder) {
  const std::vector<std::string> still_used = MovieSoundFiles(remaining);
  int failures = 0;
  for (const std::string& name : MovieSoundFiles(cut)) {
    const fs::path source = fs::path(from_folder) / name, target = fs::path(cut.folder) / name;
    // When both folders are the same there is nothing to copy, and going on to the removal could
    // delete the only file.
    if (SameFile(source, target)) continue;
    if (!CopyNew(source, target)) {
      ++failures;
      continue;
    }
    if (std::find(still_used.begin(), still_used.end(), name) != still_used.end()) continue;
    std::error_code ec;
    // A source that cannot be removed stays behind and is not counted as a failure, since the cut
    // part has its copy.
    fs::remove(source, ec);
  }
  return failures;
}

void RenameSoundFile(vistrel& movie, const std::string& from, const std::string& to) {
  // Groups can hold groups, so the visitor calls itself; it is a std::function because a plain
  // lambda has no name to call itself by.
  std::function<void(timeline_object&)> visit = [&](timeline_object& o) {
    if (auto* sound = dynamic_cast<sound_object*>(&o); sound && sound->wav_name == from) sound->wav_name = to;
    if (auto* group = dynamic_cast<group_object*>(&o))
      for (const ObjectPtr& child : group->children) visit(*child);
  };
  for (const ObjectPtr& o : movie.objects.objects()) visit(*o);
  if (movie.sound_file_name() == from) movie.set_sound_file(to);
}

int CopyMergedSounds(vistrel& other, const std::string& to_folder) {
  int failures = 0;
  // Taken once before the loop, because renaming changes the references in the movie. The list
  // also serves below as the names that must not be reused.
  const std::vector<std::string> names = MovieSoundFiles(other);
  for (const std::string& name : names) {
    const fs::path source = fs::path(other.folder) / name;
    fs::path target = fs::path(to_folder) / name;
    if (SameFile(source, target)) continue;
    if (Exists(target)) {
      // Equal bytes mean the sound is already there under the right name, so the references can
      // stay as they are.
      if (SameBytes(source, target)) continue;
      // Another sound of the same name: the copy takes a free name, also
      // free among the other movie's own names.
      const std::string stem = name.substr(0, name.size() - 4), ext = name.substr(name.size() - 4);
      std::string free_name;
      // If "beat.wav" is taken and the other movie has its own "beat1.wav", the copy becomes
      // "beat2.wav". Using "beat1.wav" would make two different sounds share one name in the
      // references.
      for (int n = 1;; ++n) {
        free_name = stem + std::to_string(n) + ext;
        if (!Exists(fs::path(to_folder) / free_name) &&
            std::find(names.begin(), names.end(), free_name) == names.end())
          break;
      }
      target = fs::path(to_folder) / free_name;
      if (!CopyNew(source, target)) {
        ++failures;
        continue;
      }
      // Renamed only after the copy succeeded; after a failure the objects keep their old name.
      RenameSoundFile(other, name, free_name);
      continue;
    }
    if (!CopyNew(source, target)) ++failures;
  }
  return failures;
}

namespace {

// True when the format takes exactly `count` floating-point numbers and
// nothing else: a translation edited by the user is not trusted with
// printf.
bool TakesDoubles(const std::string& format, int count) {
  // "%.2f of %5.1f" counts as two, and "%%" is skipped as plain text. "%s", "%ld", "%*f" or a lone
  // "%" at the end makes the whole format unfit, and the caller then uses its built-in English
  // text.
  int found = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0123456789.", format[i])) ++i;
    if (i >= format.size() || !std::strchr("fFeEgG", format[i])) return false;
    ++found;
  }
  return found == count;
}

}  // namespace

std::string CompressDoneText(bool done, uint64_t size_before, uint64_t size_after, const std::string& done_format,
                             const std::string& not_done_format) {
  char text[1024];
  if (done) {
    const std::string& f =
        TakesDoubles(done_format, 2) ? done_format : "Movie size before compress: %.2fKB\nCurrent movie size: %.2fKB";
    // Dividing by 1024.0 gives the doubles the format expects: 1536 bytes print as 1.50. Text
    // longer than the buffer is cut off.
    std::snprintf(text, sizeof text, f.c_str(), size_before / 1024.0, size_after / 1024.0);
  } else {
    const std::string& f = TakesDoubles(not_done_format, 1)
                               ? not_done_format
                               : "Movie cannot be further compressed.\nCurrent movie size: %.2fKB";
    std::snprintf(text, sizeof text, f.c_str(), size_before / 1024.0);
  }
  return text;
}

SplitTarget SplitSaveTarget(const std::string& path) {
  // A trailing slash leaves an empty last part, so "out/cut/" is first shortened to "out/cut",
  // which gives the name "cut". The loop stops at a bare root, whose name stays empty.
  fs::path p(path);
  while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return {p.string(), p.filename().string()};
}
