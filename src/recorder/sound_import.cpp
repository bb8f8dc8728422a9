/*
 * Brings sound files into a project folder, finds free names for new recordings and looks up a
 * movie's synchronised sound. An import is first made under a scratch name inside the folder, by
 * copying or by decoding an MP3; settle then compares it with the files already using the wanted
 * names, and either drops it for an equal one or renames it to the first free name. Because the
 * scratch file is in the same folder, that last step is a rename and not a second copy. Failures
 * come back as translated text in the result.
 */
#include "recorder/sound_import.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "app/translation.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "swf/mp3_codec.h"

namespace fs = std::filesystem;

namespace {

// symlink_status looks at the link itself, so a dangling link still counts as a taken name.
bool exists_quietly(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto size = fs::file_size(a, ec);
  // Both sizes go through the same ec, so it is tested after each call; unequal sizes settle the
  // matter without opening a file.
  if (ec || size != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  char ba[65536], bb[65536];
  // A short read ends the loop; files of exactly 65536 bytes take a second pass that reads 0 bytes
  // from both.
  while (fa && fb) {
    fa.read(ba, sizeof ba);
    fb.read(bb, sizeof bb);
    if (fa.gcount() != fb.gcount() || !std::equal(ba, ba + fa.gcount(), bb)) return false;
  }
  // Both must have stopped at the end of the file; a read that failed for another reason counts as
  // different.
  return fa.eof() && fb.eof();
}

// `made` lies in folder under a name nobody uses. Among wanted, stem1.ext,
// stem2.ext, ... up to the first free one, a file with the same bytes is
// taken instead (and `made` goes); else `made` takes the free name.
fs::path settle(const fs::path& made, const fs::path& folder, const fs::path& wanted, bool* reused,
                std::string* error) {
  std::error_code ec;
  const std::string stem = wanted.stem().string(), ext = wanted.extension().string();
  fs::path candidate = folder / wanted;
  // With a.wav and a1.wav taken by other sounds, the loop ends on a2.wav; had a1.wav held the same
  // bytes, it would be returned and `made` removed.
  for (unsigned n = 1; exists_quietly(candidate); ++n) {
    if (same_bytes(made, candidate)) {
      fs::remove(made, ec);
      *reused = true;
      return candidate;
    }
    candidate = folder / (stem + std::to_string(n) + ext);
  }
  *reused = false;
  fs::rename(made, candidate, ec);
  if (ec) {
    *error = FormatTranslated("The file %s could not be written: %s", candidate.string().c_str(), ec.message().c_str());
    // The message is built before this call because remove overwrites ec.
    fs::remove(made, ec);
    return {};
  }
  return candidate;
}

// A name in folder for a file being made, never one in use.
fs::path scratch_name(const fs::path& folder, const fs::path& name) {
  // The number goes before the last extension: .a.wav.part, then .a.wav1.part.
  return FirstFreeName(folder, "." + name.filename().string() + ".part");
}

std::string lower_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

fs::path FirstFreeName(const fs::path& folder, const fs::path& name) {
  fs::path candidate = folder / name;
  const std::string stem = name.stem().string(), ext = name.extension().string();
  for (unsigned n = 1; exists_quietly(candidate); ++n) candidate = folder / (stem + std::to_string(n) + ext);
  return candidate;
}

fs::path FirstFreeRecordPath(const fs::path& folder) {
  // Past rec9998 the count goes on, so no recording is ever overwritten.
  fs::path candidate;
  for (unsigned n = 0;; ++n) {
    candidate = folder / ("rec" + std::to_string(n) + ".wav");
    if (!exists_quietly(candidate)) return candidate;
  }
}

SoundImport ImportSoundFile(const fs::path& chosen, const fs::path& folder) {
  SoundImport result;
  std::error_code ec;
  if (!fs::is_regular_file(chosen, ec)) {
    result.error = FormatTranslated("The file %s cannot be read.", chosen.string().c_str());
    return result;
  }
  fs::path in_folder;
  bool copied = false;
  // A bare file name has an empty parent path, which stands for the current directory.
  if (same_file(chosen.parent_path().empty() ? fs::path(".") : chosen.parent_path(), folder)) {
    in_folder = folder / chosen.filename();
  } else {
    const fs::path scratch = scratch_name(folder, chosen.filename());
    if (!fs::copy_file(chosen, scratch, fs::copy_options::none, ec)) {
      result.error = FormatTranslated("The file %s could not be copied into %s: %s", chosen.string().c_str(),
                                      folder.string().c_str(), ec.message().c_str());
      fs::remove(scratch, ec);
      return result;
    }
    bool reused = false;
    in_folder = settle(scratch, folder, chosen.filename(), &reused, &result.error);
    if (in_folder.empty()) return result;
    // Only a copy made by this call may be removed if decoding fails; a reused file was there
    // before and stays.
    copied = !reused;
  }
  if (lower_extension(in_folder) == ".mp3") {
    fs::path wav_name = in_folder.filename();
    wav_name.replace_extension(".wav");
    const fs::path scratch = scratch_name(folder, wav_name);
    if (!DecodeMp3ToWav(in_folder, scratch)) {
      fs::remove(scratch, ec);
      if (copied) fs::remove(in_folder, ec);
      result.error = FormatTranslated("The MP3 file %s could not be decoded.", chosen.string().c_str());
      return result;
    }
    bool reused = false;
    result.wav = settle(scratch, folder, wav_name, &reused, &result.error);
    if (result.wav.empty()) {
      if (copied) fs::remove(in_folder, ec);
      return result;
    }
  } else {
    result.wav = in_folder;
  }
  result.ok = true;
  return result;
}

sound_object* FindSynchronizedSound(vistrel* movie, const timeline_object* except) {
  if (!movie) return nullptr;
  for (const ObjectPtr& o : movie->objects.objects())
    if (o->type() == OBJ_SOUND && o->locked == 1 && o.get() != except) return static_cast<sound_object*>(o.get());
  return nullptr;
}
